#pragma once

#include <string>

namespace platform {

// Whether no device is still being set up by the system (udev's queue on Linux, pending device installations
// on Windows); false also when that cannot be told.
bool NoDeviceSetupPending();

// What the port driver is installed for.
struct PortDriver {
    std::string hardwareId; // "USB\VID_0483&PID_6666"
    std::string vendor;     // four lower-case hexadecimal digits each, from the hardware identifier
    std::string product;
    std::string infPath; // the driver package's setup information file
    // Someone can answer what the system's installation may ask (a driver publisher it does not know yet);
    // without, such a question makes the installation fail instead of waiting for nobody.
    bool canAsk = true;
};

enum class DriverInstall {
    Done,               // the system accepted it
    Failed,             // refused, or nothing to install it for
    NeedsAdministrator, // only an elevated process may install drivers (Windows): nothing was tried
};

// Makes the device's serial port available. Linux lets the kernel's cdc_acm driver take the vendor and
// product (the package is not needed); Windows installs the package's driver for the hardware identifier,
// forced, as Plug and Play would.
DriverInstall InstallPortDriver(const PortDriver& driver);

} // namespace platform
