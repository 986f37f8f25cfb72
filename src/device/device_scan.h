#pragma once

#include "platform/device_list.h"

#include <cstdint>
#include <string>
#include <vector>

// What one walk over the device list found.
struct DeviceScanResult {
    int found = 0; // 1 when a port qualified
    std::string port;
    std::int32_t deviceSeen = 0;
};

// Walks the devices in order: every device of the interface seen up to the first qualifying port sets the
// seen flag and replaces the hardware identifier (left as it was when none is seen); the first "Ports" device
// with a class description, a friendly name that carries a port marker and a port name ends the walk.
DeviceScanResult ScanDeviceList(const std::vector<platform::DeviceInfo>& devices, std::string& hardwareId);
