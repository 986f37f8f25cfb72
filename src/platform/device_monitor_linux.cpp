/*
 * Listens to udev's netlink socket for "tty" and "usb" events and reduces them to one yes or no.
 * Start builds the whole state locally and stores it only on success, so Fd and DrainChanges need
 * test nothing but m_state.
 */
#include "platform/device_monitor.h"

#include "platform/udev_handle.h"

#include <libudev.h>

#include <string>

namespace platform {

struct DeviceMonitor::State {
    UdevHandle context;
    udev_monitor* monitor = nullptr;
    // The body runs before the members are destroyed, so the monitor is released while its context
    // still exists.
    ~State() {
        if (monitor != nullptr)
            udev_monitor_unref(monitor);
    }
};

DeviceMonitor::DeviceMonitor() = default;
DeviceMonitor::~DeviceMonitor() = default;

bool DeviceMonitor::Start() {
    auto state = std::make_unique<State>();
    if (!state->context)
        return false;
    state->monitor = udev_monitor_new_from_netlink(state->context.get(), "udev");
    if (state->monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "usb", nullptr) < 0 ||
        udev_monitor_enable_receiving(state->monitor) < 0)
        return false;
    m_state = std::move(state);
    return true;
}

int DeviceMonitor::Fd() const {
    return m_state ? udev_monitor_get_fd(m_state->monitor) : -1;
}

bool DeviceMonitor::DrainChanges() {
    if (!m_state)
        return false;
    bool changed = false;
    // The monitor's socket does not block: an empty queue ends the loop.
    while (udev_device* device = udev_monitor_receive_device(m_state->monitor)) {
        const char* action = udev_device_get_action(device);
        // The action can be null, which std::string must not be given; an empty text matches none
        // of the three below.
        const std::string what = action ? action : "";
        if (what == "add" || what == "remove" || what == "change")
            changed = true;
        udev_device_unref(device);
    }
    return changed;
}

} // namespace platform
