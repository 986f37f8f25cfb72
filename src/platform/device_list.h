#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What device discovery reads of one present device; a value the system cannot give is absent.
struct DeviceInfo {
    // "Ports" for a serial port; Linux: "usb" for a USB device; Windows: the name of the device's class.
    std::optional<std::string> className;
    // Linux: "USB\VID_xxxx&PID_yyyy\" + serial number (the device's own name when it has none); a port
    // carries the identifier of its USB device. Windows: the system's device instance identifier.
    std::optional<std::string> instanceId;
    bool classHasDescription = false;
    // Linux: the USB product string followed by " (" + device node + ")". Windows: the system's friendly
    // name, which the ports class installer writes as the driver's description followed by " (COMn)".
    std::optional<std::string> friendlyName;
    // The name the port is opened by, as the system knows it, never taken from what the device reports about
    // itself. Linux: the device node. Windows: the "PortName" value of the device's hardware key.
    std::optional<std::string> portName;
};

// Linux: the present USB devices and the serial ports on them, in a stable order (a device before its
// ports). Windows: the present devices that expose a device interface, of all classes, in SetupAPI's order.
// False when the system's device list cannot be read.
bool ListPresentDevices(std::vector<DeviceInfo>& devices);

} // namespace platform
