#pragma once

#include "comm/com_comm.h"
#include "platform/device_list.h"

#include <functional>
#include <string>
#include <vector>

// The device a programming job writes to, as the system identifies it.
struct JobDevice {
    std::string id;       // instance identifier; empty while unknown
    bool opened = false;  // its port has been opened once in this job
    bool reached = false; // some port was taken as its port in this job, listed by the system or not
    bool shared = false;  // another interface carried the same identifier then
};

// The port of the job's device at each attempt. The first open takes the port the job was given and learns
// or checks whose it is; later ones (after a mode switch) find the device by its identifier, never by the
// name it had, since a device that re-enumerates gets the lowest free node and may take another's old one.
class CJobDevicePorts final : public IDevicePorts {
public:
    using ListDevices = std::function<bool(std::vector<platform::DeviceInfo>&)>;

    // `givenPort`: the port the job was given, read at each attempt while the device cannot be followed by
    // its identifier; `onPort` hears each new port the device is found on.
    CJobDevicePorts(JobDevice& device, std::function<std::string()> givenPort,
                    std::function<void(const std::string&)> onPort,
                    ListDevices list = platform::ListPresentDevices);

    std::string PortNow() override;
    bool IsDevicesPort(const std::string& port) override;
    bool GiveUp() const override { return m_bNotUnique; }
    // Only a device that was reached can be on its way back; before that a missing port stays missing.
    bool RetryWhenMissing() const override { return m_device.reached; }

    // The device's identifier is not its own: it cannot be followed.
    bool NotUnique() const { return m_bNotUnique; }
    // The last look found the device on no port.
    bool DeviceMissing() const { return m_bMissing; }

private:
    bool IsDevicesPortNow(const std::string& port);

    JobDevice& m_device;
    std::function<std::string()> m_givenPort;
    std::string m_port; // the last one told to m_onPort
    std::function<void(const std::string&)> m_onPort;
    ListDevices m_list;
    bool m_bNotUnique = false;
    bool m_bMissing = false;
};
