#pragma once

#include "device_record.h"
#include "device_script.h"

#include <string>
#include <vector>

namespace devsim {

// One simulated interface of a testbed: the USB device 0483:<productId> "VELMOR Virtual COM Port" with its
// serial number and its port /dev/ttyACM<n>, played by the simulator with the script.
struct TestbedDevice {
    DeviceScript script;
    std::string productId = "6666";
    // After a mode switch with a port reset the port goes away and comes back (a device that re-enumerates),
    // on the same line: after `renumberDelayMs`, as /dev/ttyACM<renumberNode> (n + 10 when negative).
    bool renumbers = false;
    int renumberDelayMs = 0;
    int renumberNode = -1;
    // The USB serial number; DEVSIM<n + 1, four digits> when empty.
    std::string serial;
};

// What else is plugged in, for discovery to pass over or report: serial adapters of another maker (a port
// without the interface's name), and interfaces whose serial driver is not bound (no port).
struct TestbedDecoys {
    int foreignPorts = 0;
    int unboundInterfaces = 0;
};

// Runs a command inside a umockdev testbed that holds the simulated interfaces (serial numbers DEVSIM0001,
// DEVSIM0002, ... unless chosen, on /dev/ttyACM0, /dev/ttyACM1, ...) and the decoys, and the kernel's cdc_acm
// driver with its new_id file. The command sees the testbed's /sys and /dev through umockdev's preload
// library; everything else is the real system. Returns the command's exit status (127 when it could not be
// started, 1 when the testbed could not be made) and what each device received, in order.
int RunInTestbed(const std::vector<TestbedDevice>& devices, const TestbedDecoys& decoys,
                 const std::vector<std::string>& command, std::vector<DeviceRecord>& records);

// Announcements the simulator makes (a device that re-enumerates) reach the command only when this process
// runs under umockdev's preload as well. Without it, starts this program again with the preload and the same
// arguments and does not return; returns false when that cannot be done.
bool RestartUnderPreload(char** argv);

// The port node of the n-th device (from 0).
std::string TestbedPortNode(std::size_t index);

} // namespace devsim
