/*
 * Hands both driver questions to the udev queue check and the USB binding; an install here ends as
 * Done or Failed, never NeedsAdministrator.
 */
#include "platform/driver_install.h"

#include "platform/udev_queue.h"
#include "platform/usb_driver_binding.h"

namespace platform {

bool NoDeviceSetupPending() {
    return IsUdevQueueEmpty();
}

DriverInstall InstallPortDriver(const PortDriver& driver) {
    return BindSerialDriverToUsbId(driver.vendor, driver.product) ? DriverInstall::Done
                                                                  : DriverInstall::Failed;
}

} // namespace platform
