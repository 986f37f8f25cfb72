#include "device/device_scan.h"

#include "device/device_identity.h"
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
                hardwareId = cut == std::string::npos ? std::string() : id.substr(0, cut);
            }
        }
        if (*device.className != kPortClass || !device.classHasDescription || !device.friendlyName)
            continue;
        // A port counts by its friendly name alone, whoever made the device. Its name is the one the system
        // gives the port: a product string holding parentheses (or another port's name) must not choose
        // which port the firmware goes to.
        if (HasPortMarker(*device.friendlyName) && device.portName && !device.portName->empty()) {
            result.found = 1;
            result.port = *device.portName;
            return result;
        }
    }
    return result;
}
