#include "platform/stop_signal.h"

#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

HANDLE EventOf(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// How often a socket wait looks at the stop signal. select() cannot wait on the event itself, and the
// event-based socket waits would switch the socket to non-blocking use behind its owner's back.
constexpr int kStopLookMs = 50;

StopWait WaitSocket(int fd, bool forWriting, int timeoutMs, const StopSignal* stop) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (stop && stop->Raised())
            return StopWait::Stopped;
        int slice = kStopLookMs;
        bool last = false;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            last = left <= kStopLookMs;
            slice = static_cast<int>(std::clamp<long long>(left, 0, kStopLookMs));
        }
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(static_cast<SOCKET>(fd), &ready);
        fd_set failed = ready;
        timeval limit{slice / 1000, (slice % 1000) * 1000};
        const int n =
            select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &limit);
        // Ready, failed or closed: the socket's next call tells which.
        if (n != 0)
            return StopWait::Ready;
        if (last)
            return StopWait::TimedOut;
    }
}

} // namespace

StopWait WaitReadableUnlessStopped(int fd, int timeoutMs, const StopSignal* stop) {
    return WaitSocket(fd, false, timeoutMs, stop);
}

StopWait WaitWritableUnlessStopped(int fd, int timeoutMs, const StopSignal* stop) {
    return WaitSocket(fd, true, timeoutMs, stop);
}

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

bool StopSignal::Waitable() const {
    return m_native != 0;
}

} // namespace platform
