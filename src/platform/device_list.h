#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What device discovery reads of one present device; a value the system cannot give is absent.
struct DeviceInfo {
    // "Ports" for a serial port, "usb" for a USB device.
    std::optional<std::string> className;
    // "USB\VID_xxxx&PID_yyyy\" + serial number (the device's own name when it has none); a port carries the
    // identifier of its USB device.
    std::optional<std::string> instanceId;
    bool classHasDescription = false;
    // The USB product string followed by " (" + device node + ")".
    std::optional<std::string> friendlyName;
    // The name the port is opened by, as the system knows it (the device node); never taken from what the
    // device reports about itself.
    std::optional<std::string> portName;
};

// The present USB devices and the serial ports on them, in a stable order (a device before its ports). False
// when the system's device list cannot be read.
bool ListPresentDevices(std::vector<DeviceInfo>& devices);

} // namespace platform
