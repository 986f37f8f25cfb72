#include "programming/device_ports.h"

#include "device/interface_list.h"
#include "platform/ascii_case.h"

#include <algorithm>

namespace {

// Ports discovery accepts, with the instance identifiers the system gives them.
std::vector<const platform::DeviceInfo*> AcceptedPorts(const std::vector<platform::DeviceInfo>& devices) {
    std::vector<const platform::DeviceInfo*> ports;
    for (const platform::DeviceInfo& device : devices) {
        if (device.className && *device.className == "Ports" && device.instanceId &&
            JudgePort(device) == PortVerdict::Accepted)
            ports.push_back(&device);
    }
    return ports;
}

int CountWithId(const std::vector<const platform::DeviceInfo*>& ports, const std::string& id) {
    int count = 0;
    for (const platform::DeviceInfo* port : ports)
        count += platform::EqualNoCase(*port->instanceId, id) ? 1 : 0;
    return count;
}

} // namespace

CJobDevicePorts::CJobDevicePorts(JobDevice& device, std::function<std::string()> givenPort,
                                 std::function<void(const std::string&)> onPort, ListDevices list)
    : m_device(device), m_givenPort(std::move(givenPort)), m_onPort(std::move(onPort)),
      m_list(std::move(list)) {}

std::string CJobDevicePorts::PortNow() {
    m_bMissing = false;
    // A port outside the system's list (one the user named) has no identifier to follow it by.
    if (!m_device.opened || m_device.id.empty())
        return m_port = m_givenPort();
    if (m_device.shared) {
        m_bNotUnique = true;
        return {};
    }
    std::vector<platform::DeviceInfo> devices;
    if (!m_list(devices))
        return {};
    const std::vector<const platform::DeviceInfo*> ports = AcceptedPorts(devices);
    if (CountWithId(ports, m_device.id) > 1) {
        m_bNotUnique = true;
        return {};
    }
    for (const platform::DeviceInfo* port : ports) {
        if (!platform::EqualNoCase(*port->instanceId, m_device.id))
            continue;
        if (*port->portName != m_port) {
            m_port = *port->portName;
            if (m_onPort)
                m_onPort(m_port);
        }
        return m_port;
    }
    m_bMissing = true;
    return {};
}

bool CJobDevicePorts::IsDevicesPort(const std::string& port) {
    const bool ours = IsDevicesPortNow(port);
    m_device.reached = m_device.reached || ours;
    return ours;
}

bool CJobDevicePorts::IsDevicesPortNow(const std::string& port) {
    // A port outside the system's list (one the user named that is none of ours) is taken as named, as long
    // as no identifier is to be checked.
    std::vector<platform::DeviceInfo> devices;
    if (!m_list(devices))
        return m_device.id.empty();
    const std::vector<const platform::DeviceInfo*> ports = AcceptedPorts(devices);
    const auto entry = std::find_if(ports.begin(), ports.end(),
                                    [&](const platform::DeviceInfo* p) { return *p->portName == port; });
    if (entry == ports.end())
        return m_device.id.empty();
    // Listing after the open is enough: a descriptor opened on a device that has gone since leads nowhere, so
    // the port is the device's when the system lists it under the device's identifier now.
    if (m_device.id.empty())
        m_device.id = *(*entry)->instanceId;
    if (!platform::EqualNoCase(*(*entry)->instanceId, m_device.id))
        return false;
    if (!m_device.opened) {
        m_device.opened = true;
        m_device.shared = CountWithId(ports, m_device.id) > 1;
    }
    return true;
}
