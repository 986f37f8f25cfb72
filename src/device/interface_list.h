#pragma once

#include "platform/device_list.h"

#include <string>
#include <vector>

// Why discovery passes over a serial port; Accepted when it would take it.
enum class PortVerdict {
    Accepted,
    NoClassDescription,
    NoFriendlyName,
    NoPortMarker, // neither its name nor its identity is the interface's
    NoPortName,   // the system gives no node to open it by
};

// Discovery's decision on one "Ports" entry of the device list (one rule for the window's discovery and the
// command line's list).
PortVerdict JudgePort(const platform::DeviceInfo& port);

// One interface as the command line lists it.
struct AttachedInterface {
    std::string port;     // empty while no serial driver is bound
    std::string vendorId; // four lower-case hexadecimal digits, empty when unknown
    std::string productId;
    std::string serial;     // the last part of the instance identifier
    std::string product;    // the USB product string
    std::string instanceId; // as the system gives it, the key by which a device is followed
    bool driverBound = false;
};

struct RejectedPort {
    std::string port;
    std::string friendlyName;
    PortVerdict why = PortVerdict::NoPortMarker;
};

struct InterfaceList {
    std::vector<AttachedInterface> interfaces; // in the list's order: the first is the one discovery takes
    std::vector<RejectedPort> rejected;
};

// Every port discovery accepts, every USB device of the interface that has no port yet, and every other
// serial port below a USB device with the reason it was passed over.
InterfaceList ListInterfaces(const std::vector<platform::DeviceInfo>& devices);

// The port that the device with this instance identifier has now (it may have come back under another
// name after a mode switch); empty when it has none.
std::string PortOfInstance(const std::vector<platform::DeviceInfo>& devices, const std::string& instanceId);
