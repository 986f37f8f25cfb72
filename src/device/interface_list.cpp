#include "device/interface_list.h"

#include "device/device_identity.h"
#include "platform/ascii_case.h"

#include <algorithm>

namespace {

constexpr const char* kPortClass = "Ports";

bool IsPort(const platform::DeviceInfo& device) {
    return device.className && *device.className == kPortClass;
}

AttachedInterface Describe(const std::string& instanceId) {
    AttachedInterface item;
    item.instanceId = instanceId;
    ParseUsbIds(instanceId, item.vendorId, item.productId);
    const size_t cut = instanceId.rfind('\\');
    if (cut != std::string::npos)
        item.serial = instanceId.substr(cut + 1);
    return item;
}

// The product string of a port's friendly name: what comes before " (node)".
std::string ProductOf(const platform::DeviceInfo& port) {
    if (!port.friendlyName)
        return {};
    const std::string& name = *port.friendlyName;
    if (port.portName) {
        const std::string tail = " (" + *port.portName + ")";
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            return name.substr(0, name.size() - tail.size());
    }
    return name;
}

} // namespace

PortVerdict JudgePort(const platform::DeviceInfo& port) {
    if (!port.classHasDescription)
        return PortVerdict::NoClassDescription;
    if (!port.friendlyName)
        return PortVerdict::NoFriendlyName;
    // A port counts by its friendly name, whoever made the device, or by the interface's identity: with the
    // system's own driver for class-compliant devices it is a "USB Serial Device" like any other. Its name
    // is the one the system gives the port: a product string holding parentheses (or another port's name)
    // must not choose which port the firmware goes to.
    if (!HasPortMarker(*port.friendlyName) &&
        !(port.instanceId && IsInterfaceInstanceId(platform::AsciiUpper(*port.instanceId))))
        return PortVerdict::NoPortMarker;
    if (!port.portName || port.portName->empty())
        return PortVerdict::NoPortName;
    return PortVerdict::Accepted;
}

InterfaceList ListInterfaces(const std::vector<platform::DeviceInfo>& devices) {
    InterfaceList list;
    std::vector<std::string> portOwners;
    for (const platform::DeviceInfo& device : devices) {
        if (!IsPort(device))
            continue;
        const PortVerdict verdict = JudgePort(device);
        if (verdict != PortVerdict::Accepted) {
            list.rejected.push_back(
                {device.portName.value_or(""), device.friendlyName.value_or(""), verdict});
            continue;
        }
        AttachedInterface item = Describe(device.instanceId.value_or(""));
        item.port = *device.portName;
        item.product = ProductOf(device);
        item.driverBound = true;
        list.interfaces.push_back(std::move(item));
        portOwners.push_back(platform::AsciiUpper(device.instanceId.value_or("")));
    }
    // A device of the interface whose port is missing: its serial driver is not bound (yet).
    for (const platform::DeviceInfo& device : devices) {
        if (IsPort(device) || !device.instanceId)
            continue;
        const std::string id = platform::AsciiUpper(*device.instanceId);
        if (!IsInterfaceInstanceId(id) || std::ranges::find(portOwners, id) != portOwners.end())
            continue;
        AttachedInterface item = Describe(*device.instanceId);
        item.product = device.friendlyName.value_or("");
        list.interfaces.push_back(std::move(item));
    }
    return list;
}

std::string PortOfInstance(const std::vector<platform::DeviceInfo>& devices, const std::string& instanceId) {
    for (const platform::DeviceInfo& device : devices) {
        if (IsPort(device) && device.instanceId && platform::EqualNoCase(*device.instanceId, instanceId) &&
            JudgePort(device) == PortVerdict::Accepted)
            return *device.portName;
    }
    return {};
}
