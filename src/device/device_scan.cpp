/*
 * Picks the port to open in one pass, leaving identity to IsInterfaceInstanceId and the port's
 * fitness to JudgePort.
 */
#include "device/device_scan.h"

#include "device/device_identity.h"
#include "device/interface_list.h"
#include "platform/ascii_case.h"

namespace {

constexpr const char* kPortClass = "Ports";

} // namespace

DeviceScanResult ScanDeviceList(const std::vector<platform::DeviceInfo>& devices, std::string& hardwareId) {
    DeviceScanResult result;
    for (const platform::DeviceInfo& device : devices) {
        if (!device.className)
            continue;
        if (device.instanceId) {
            const std::string id = platform::AsciiUpper(*device.instanceId);
            if (IsInterfaceInstanceId(id)) {
                result.deviceSeen = 1;
                const size_t cut = id.rfind('\\');
                // Drops the last part: "USB\VID_0483&PID_6666\A1" becomes "USB\VID_0483&PID_6666",
                // the form the driver installation uses.
                hardwareId = cut == std::string::npos ? std::string() : id.substr(0, cut);
            }
        }
        if (*device.className != kPortClass || JudgePort(device) != PortVerdict::Accepted)
            continue;
        result.found = 1;
        // JudgePort accepts only a port whose name is present and not empty, so the dereference
        // needs no check.
        result.port = *device.portName;
        return result;
    }
    return result;
}
