#include "device/device_context.h"

#include "device/device_identity.h"
#include "device/device_scan.h"
#include "device/unzip.h"
#include "platform/device_list.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "settings/app_paths.h"
#include "settings/file_utils.h"
#include "settings/program_locations.h"

#include <vector>

namespace {

constexpr const char* kDefaultHardwareId = "USB\\VID_0483&PID_6666";

} // namespace

int CDeviceContext::FindDevicePort() {
    // The worker may copy the name at any moment (a reopening after a mode switch comes exactly while the
    // device re-enumerates): it is replaced once, never emptied first.
    std::vector<platform::DeviceInfo> devices;
    DeviceScanResult scan;
    if (platform::ListPresentDevices(devices))
        scan = ScanDeviceList(devices, m_strHardwareId);
    m_bDeviceSeen = scan.deviceSeen;
    SetComPort(scan.found == 1 ? scan.port : std::string());
    return scan.found;
}

int CDeviceContext::InstallDeviceDriver() {
    m_lastDriverInstall = platform::DriverInstall::Failed;
    // Another copy writing the program folder (an update, its own driver installation) is left alone; the
    // next device change tries again.
    platform::FolderLock folder;
    if (!folder.TryLock(m_strAppFolder))
        return 0;
    // An unpacked driver folder, even an incomplete one, is never unpacked again.
    if (!DirectoryExists(FixedPath(m_strAppFolder, kUnpackedDriver)) &&
        !UnzipToFolder(FixedPath(m_strAppFolder, kDriverArchive), FixedPath(m_strAppFolder, kDriverFolder)))
        return 0;
    if (!platform::PathExists(FixedPath(m_strAppFolder, kDriverInf)))
        return 0;
    // A device still being set up is left alone; the next device change tries again.
    if (!IsInstallQueueEmpty())
        return 0;
    if (m_strHardwareId.empty())
        m_strHardwareId = kDefaultHardwareId;
    std::string vendor;
    std::string product;
    if (!ParseUsbIds(m_strHardwareId, vendor, product))
        return 0;
    const platform::PortDriver driver{m_strHardwareId, vendor, product, FixedPath(m_strAppFolder, kDriverInf),
                                      m_bDriverCanAsk};
    m_lastDriverInstall = platform::InstallPortDriver(driver);
    return m_lastDriverInstall == platform::DriverInstall::Done ? 1 : 0;
}
