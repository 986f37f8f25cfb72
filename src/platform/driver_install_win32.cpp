#include "platform/driver_install.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <newdev.h>

namespace platform {

bool NoDeviceSetupPending() {
    // Asked without waiting: a device still being installed is left alone until the next device change.
    return CMP_WaitNoPendingInstallEvents(0) == WAIT_OBJECT_0;
}

bool InstallPortDriver(const PortDriver& driver) {
    const std::wstring hardwareId = Widen(driver.hardwareId);
    const std::wstring inf = Widen(driver.infPath);
    if (hardwareId.empty() || inf.empty())
        return false;
    BOOL rebootRequired = FALSE;
    SetLastError(0);
    if (UpdateDriverForPlugAndPlayDevicesW(nullptr, hardwareId.c_str(), inf.c_str(), INSTALLFLAG_FORCE,
                                           &rebootRequired))
        return true;
    // The update can report failure while the system says nothing went wrong; that counts as done.
    return GetLastError() == 0;
}

} // namespace platform
