#pragma once

#include "device_record.h"
#include "device_script.h"

#include <string>
#include <vector>

namespace devsim {

// Runs a command inside a umockdev testbed that holds the simulated interface: the USB device 0483:6666 with
// the product string "VELMOR Virtual COM Port", serial port /dev/ttyACM0 below it played by the simulator,
// and the kernel's cdc_acm driver with its new_id file. The command sees the testbed's /sys and /dev through
// umockdev's preload library; everything else is the real system. Returns the command's exit status (127
// when it could not be started, 1 when the testbed could not be made) and what the device received.
int RunInTestbed(const DeviceScript& script, const std::vector<std::string>& command, DeviceRecord& record);

} // namespace devsim
