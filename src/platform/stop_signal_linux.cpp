/*
 * Keeps a stop request in two forms: an atomic flag for cheap checks and an eventfd that poll can
 * wait on. Raise makes the eventfd readable, which ends a wait that was given the signal; it stays
 * readable until Clear, so several waiting threads can see the same request. The descriptor waits,
 * and Sleep when there is an eventfd, share one poll helper.
 */
#include "platform/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

StopSignal::StopSignal() : m_native(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

StopSignal::~StopSignal() {
    if (Descriptor() >= 0)
        close(Descriptor());
}

void StopSignal::Raise() {
    const std::uint64_t one = 1;
    // The flag is set before the write, so a thread woken by the eventfd already finds Raised()
    // true.
    m_raised = true;
    if (Descriptor() >= 0)
        (void)!write(Descriptor(), &one, sizeof one);
}

void StopSignal::Clear() {
    // A single read resets the counter however often Raise ran; if it is already zero, the
    // non-blocking read fails at once.
    std::uint64_t count = 0;
    if (Descriptor() >= 0)
        (void)!read(Descriptor(), &count, sizeof count);
    m_raised = false;
}

bool StopSignal::Raised() const {
    return m_raised.load();
}

bool StopSignal::Sleep(int ms) const {
    if (Descriptor() < 0) {
        // Without the descriptor the pause still passes, only not cut short.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    }
    // The signal's own descriptor is the one waited on, so readable means raised.
    return WaitReadableUnlessStopped(Descriptor(), ms, nullptr) == StopWait::TimedOut;
}

namespace {

StopWait WaitUnlessStopped(int fd, short events, int timeoutMs, const StopSignal* stop) {
    pollfd fds[2] = {{fd, events, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int ready;
    for (int wait = timeoutMs;;) {
        ready = poll(fds, count, wait);
        if (ready >= 0 || errno != EINTR)
            break;
        // Interrupted: only the time that is left, so that signals cannot stretch the wait.
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Never below 0, since poll takes a negative time as no limit.
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
    if (ready == 0)
        return StopWait::TimedOut;
    // Stop wins when both descriptors are ready.
    if (ready > 0 && count == 2 && (fds[1].revents & POLLIN) != 0)
        return StopWait::Stopped;
    // Ready, closed or failed: the read or write that follows tells which.
    return StopWait::Ready;
}

} // namespace

StopWait WaitReadableUnlessStopped(int fd, int timeoutMs, const StopSignal* stop) {
    return WaitUnlessStopped(fd, POLLIN, timeoutMs, stop);
}

StopWait WaitWritableUnlessStopped(int fd, int timeoutMs, const StopSignal* stop) {
    return WaitUnlessStopped(fd, POLLOUT, timeoutMs, stop);
}

bool StopSignal::Waitable() const {
    return m_native >= 0;
}

} // namespace platform
