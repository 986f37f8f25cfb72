#include "platform/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

StopSignal::StopSignal() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

StopSignal::~StopSignal() {
    if (m_fd >= 0)
        close(m_fd);
}

void StopSignal::Raise() {
    const std::uint64_t one = 1;
    if (m_fd >= 0)
        (void)!write(m_fd, &one, sizeof one);
}

void StopSignal::Clear() {
    std::uint64_t count = 0;
    if (m_fd >= 0)
        (void)!read(m_fd, &count, sizeof count);
}

bool StopSignal::Raised() const {
    pollfd p{m_fd, POLLIN, 0};
    return m_fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool StopSignal::Sleep(int ms) const {
    if (m_fd < 0) {
        // Without the descriptor the pause still passes, only not cut short.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        const int n = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n > 0)
            return false;
        if (n == 0 || errno != EINTR)
            return true;
    }
}

} // namespace platform
