#include "platform/device_list.h"

#include "platform/ascii_case.h"
#include "platform/udev_handle.h"

#include <libudev.h>

#include <algorithm>

namespace platform {

namespace {

std::optional<std::string> Attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    if (value == nullptr)
        return std::nullopt;
    std::string text = value;
    // sysfs values end with a line feed.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::optional<std::string> UsbInstanceId(udev_device* usb) {
    const auto vendor = Attribute(usb, "idVendor");
    const auto product = Attribute(usb, "idProduct");
    if (!vendor || !product)
        return std::nullopt;
    const auto serial = Attribute(usb, "serial");
    const char* name = udev_device_get_sysname(usb);
    return "USB\\VID_" + AsciiUpper(*vendor) + "&PID_" + AsciiUpper(*product) + "\\" +
           (serial && !serial->empty() ? *serial : std::string(name ? name : ""));
}

bool IsUsbDevice(udev_device* device) {
    const char* devtype = udev_device_get_devtype(device);
    return devtype != nullptr && std::string(devtype) == "usb_device";
}

std::optional<DeviceInfo> Describe(udev_device* device) {
    const char* subsystem = udev_device_get_subsystem(device);
    if (subsystem == nullptr)
        return std::nullopt;
    const std::string kind = subsystem;
    DeviceInfo info;
    if (kind == "usb") {
        // Interfaces and endpoints are parts of a device, not devices of their own.
        if (!IsUsbDevice(device))
            return std::nullopt;
        info.className = kind;
        info.instanceId = UsbInstanceId(device);
        info.friendlyName = Attribute(device, "product");
    } else {
        udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
        if (usb == nullptr)
            return std::nullopt;
        const char* node = udev_device_get_devnode(device);
        info.className = "Ports";
        info.instanceId = UsbInstanceId(usb);
        if (node != nullptr)
            info.portName = node;
        const auto product = Attribute(usb, "product");
        if (product && node != nullptr)
            info.friendlyName = *product + " (" + node + ")";
    }
    info.classHasDescription = info.className.has_value();
    return info;
}

} // namespace

namespace {

// The system paths of the devices one enumeration finds; false when the enumeration fails.
bool Scan(udev* context, const char* subsystem, udev_device* parent, std::vector<std::string>& paths) {
    udev_enumerate* enumerate = udev_enumerate_new(context);
    if (enumerate == nullptr)
        return false;
    bool ok = udev_enumerate_add_match_subsystem(enumerate, subsystem) >= 0 &&
              (parent == nullptr || udev_enumerate_add_match_parent(enumerate, parent) >= 0) &&
              udev_enumerate_scan_devices(enumerate) >= 0;
    if (ok) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            if (const char* path = udev_list_entry_get_name(entry))
                paths.emplace_back(path);
        }
    }
    udev_enumerate_unref(enumerate);
    return ok;
}

} // namespace

bool ListPresentDevices(std::vector<DeviceInfo>& devices) {
    devices.clear();
    UdevHandle context;
    if (!context)
        return false;
    std::vector<std::string> usbPaths;
    if (!Scan(context.get(), "usb", nullptr, usbPaths))
        return false;

    // Only the ports below a USB device can be the interface's; a desktop has dozens of other ttys, and
    // describing each of them would cost most of the tool's start-up.
    std::vector<std::pair<std::string, udev_device*>> found;
    for (const std::string& path : usbPaths) {
        if (udev_device* device = udev_device_new_from_syspath(context.get(), path.c_str()))
            found.emplace_back(path, device);
    }
    std::vector<std::string> portPaths;
    for (const auto& [path, device] : found) {
        if (IsUsbDevice(device))
            Scan(context.get(), "tty", device, portPaths);
    }
    // A hub's subtree holds the ports of every device behind it.
    std::sort(portPaths.begin(), portPaths.end());
    portPaths.erase(std::unique(portPaths.begin(), portPaths.end()), portPaths.end());
    for (const std::string& path : portPaths) {
        if (udev_device* device = udev_device_new_from_syspath(context.get(), path.c_str()))
            found.emplace_back(path, device);
    }

    // By path, a device comes before the ports below it, and the order does not change between two calls.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, device] : found) {
        if (auto info = Describe(device))
            devices.push_back(std::move(*info));
        udev_device_unref(device);
    }
    return true;
}

} // namespace platform
