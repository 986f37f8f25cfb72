#include "platform/stop_signal.h"

#include <windows.h>

namespace platform {

namespace {

HANDLE EventOf(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

} // namespace

// A manual-reset event: every waiter sees it signalled until Clear().
StopSignal::StopSignal()
    : m_native(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

StopSignal::~StopSignal() {
    if (m_native != 0)
        CloseHandle(EventOf(m_native));
}

void StopSignal::Raise() {
    m_raised = true;
    if (m_native != 0)
        SetEvent(EventOf(m_native));
}

void StopSignal::Clear() {
    if (m_native != 0)
        ResetEvent(EventOf(m_native));
    m_raised = false;
}

bool StopSignal::Raised() const {
    return m_raised.load();
}

bool StopSignal::Sleep(int ms) const {
    const DWORD wait = ms < 0 ? INFINITE : static_cast<DWORD>(ms);
    if (m_native == 0) {
        // Without the event the pause still passes, only not cut short.
        ::Sleep(wait);
        return true;
    }
    return WaitForSingleObject(EventOf(m_native), wait) == WAIT_TIMEOUT;
}

} // namespace platform
