#pragma once

#include <memory>

namespace platform {

// Announcements of USB devices and serial ports coming, going or changing. The window watches Fd() for
// readability on its own thread and then calls DrainChanges().
class DeviceMonitor {
public:
    DeviceMonitor();
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // False when the system offers no monitor; the tool then works without hotplug.
    bool Start();
    // The descriptor to watch; -1 before a successful Start().
    int Fd() const;
    // Reads every pending announcement without waiting; true when any was an addition, removal or change.
    bool DrainChanges();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
