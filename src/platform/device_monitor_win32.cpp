/*
 * Finds device changes by polling: a watcher thread takes a snapshot of the device list every
 * kLookMs and sets an event when it differs from the last one. Fd hands out that event, and
 * DrainChanges reads and resets it. Start creates the events before the thread that uses them; the
 * destructor stops the thread before closing them.
 */
#include "platform/device_monitor.h"

#include "platform/device_list.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Device-change messages need a window; without one the device list is compared at this interval.
constexpr DWORD kLookMs = 500;

std::vector<std::string> Snapshot() {
    std::vector<DeviceInfo> devices;
    std::vector<std::string> seen;
    if (!ListPresentDevices(devices))
        return seen;
    // One text per device, so a port renamed from COM3 to COM4 counts as a change even though the
    // instance stays the same. Order counts too, as the vectors are compared element by element.
    for (const DeviceInfo& device : devices)
        seen.push_back(device.instanceId.value_or("") + "|" + device.portName.value_or("") + "|" +
                       device.friendlyName.value_or(""));
    return seen;
}

} // namespace

struct DeviceMonitor::State {
    HANDLE changed = nullptr; // signalled while a change waits to be drained
    HANDLE quit = nullptr;
    std::thread watcher;
};

DeviceMonitor::DeviceMonitor() : m_state(std::make_unique<State>()) {}

DeviceMonitor::~DeviceMonitor() {
    if (m_state->watcher.joinable()) {
        // Wakes the watcher out of its wait at once; the handles may be closed only after the
        // join.
        SetEvent(m_state->quit);
        m_state->watcher.join();
    }
    if (m_state->changed)
        CloseHandle(m_state->changed);
    if (m_state->quit)
        CloseHandle(m_state->quit);
}

bool DeviceMonitor::Start() {
    if (m_state->watcher.joinable())
        return true;
    // Manual reset: the event stays signalled through any number of waits until DrainChanges
    // resets it.
    m_state->changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_state->quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_state->changed || !m_state->quit)
        return false;
    State* state = m_state.get();
    try {
        m_state->watcher = std::thread([state] {
            std::vector<std::string> last = Snapshot();
            // The wait is both the polling interval and the stop check: only a timeout leads to
            // another look.
            while (WaitForSingleObject(state->quit, kLookMs) == WAIT_TIMEOUT) {
                std::vector<std::string> now = Snapshot();
                if (now != last)
                    SetEvent(state->changed);
                last = std::move(now);
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// The event's handle: WaitAnyReadable waits on it.
int DeviceMonitor::Fd() const {
    return m_state->watcher.joinable() ? static_cast<int>(reinterpret_cast<std::intptr_t>(m_state->changed))
                                       : -1;
}

bool DeviceMonitor::DrainChanges() {
    if (!m_state->changed)
        return false;
    const bool any = WaitForSingleObject(m_state->changed, 0) == WAIT_OBJECT_0;
    ResetEvent(m_state->changed);
    return any;
}

} // namespace platform
