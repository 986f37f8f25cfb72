#include "platform/interrupt_watch.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

// The console's control handler runs on a thread of its own; it finds the watch's event here. One watch at a
// time, as on Linux, where the process has one signal mask.
std::atomic<HANDLE> g_interrupted{nullptr};

BOOL WINAPI OnControl(DWORD type) {
    switch (type) {
    // Closing the console is left to the system: it ends the process as soon as any handler returns.
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (HANDLE event = g_interrupted.load()) {
            SetEvent(event);
            // Handled: the process goes on, and the jobs wind down.
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

struct InterruptWatch::State {
    HANDLE event = nullptr;
};

InterruptWatch::InterruptWatch() : m_state(std::make_unique<State>()) {
    m_state->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_state->event)
        return;
    g_interrupted = m_state->event;
    if (!SetConsoleCtrlHandler(&OnControl, TRUE)) {
        g_interrupted = nullptr;
        CloseHandle(m_state->event);
        m_state->event = nullptr;
    }
}

InterruptWatch::~InterruptWatch() {
    if (!m_state->event)
        return;
    SetConsoleCtrlHandler(&OnControl, FALSE);
    g_interrupted = nullptr;
    CloseHandle(m_state->event);
}

bool InterruptWatch::Active() const {
    return m_state->event != nullptr;
}

// The event's handle: WaitAnyReadable waits on it.
int InterruptWatch::Descriptor() const {
    return m_state->event ? static_cast<int>(reinterpret_cast<std::intptr_t>(m_state->event)) : -1;
}

bool InterruptWatch::Take() {
    if (!m_state->event)
        return false;
    const bool any = WaitForSingleObject(m_state->event, 0) == WAIT_OBJECT_0;
    ResetEvent(m_state->event);
    return any;
}

bool InterruptWatch::Terminated() const {
    return false;
}

} // namespace platform
