#include "platform/tcp_connect.h"

#include "platform/stop_signal.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One name lookup, shared by the thread that runs it and the caller that may stop waiting for it.
struct NameLookup {
    NameLookup() : doneFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~NameLookup() {
        if (result)
            freeaddrinfo(result);
        if (doneFd >= 0)
            close(doneFd);
    }
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    int doneFd;
    std::mutex mutex;
    int error = EAI_SYSTEM;
    addrinfo* result = nullptr;
};

std::shared_ptr<NameLookup> StartLookup(const std::string& host, int port) {
    auto lookup = std::make_shared<NameLookup>();
    if (lookup->doneFd < 0)
        return nullptr;
    try {
        std::thread([lookup, host, service = std::to_string(port)] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* result = nullptr;
            const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
            std::lock_guard lock(lookup->mutex);
            lookup->error = error;
            lookup->result = result;
            const std::uint64_t one = 1;
            (void)!write(lookup->doneFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return lookup;
}

// Milliseconds left until the deadline, 0 when it has passed; -1 without a deadline.
int Remaining(const std::optional<Clock::time_point>& deadline) {
    if (!deadline)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

ConnectResult ConnectTo(const addrinfo& address, const std::optional<Clock::time_point>& deadline,
                        const StopSignal* stop, int& fd) {
    const int s =
        socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (s < 0)
        return ConnectResult::Failed;
    if (connect(s, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            close(s);
            return ConnectResult::Failed;
        }
        // Writable, failed or closed: the socket's error tells which.
        const StopWait wait = WaitWritableUnlessStopped(s, Remaining(deadline), stop);
        int error = 0;
        socklen_t size = sizeof error;
        if (wait != StopWait::Ready || getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
            error != 0) {
            close(s);
            return wait == StopWait::Stopped    ? ConnectResult::Stopped
                   : wait == StopWait::TimedOut ? ConnectResult::TimedOut
                                                : ConnectResult::Failed;
        }
    }
    if (!SetSocketNonBlocking(s, false)) {
        close(s);
        return ConnectResult::Failed;
    }
    fd = s;
    return ConnectResult::Connected;
}

} // namespace

bool SetSocketNonBlocking(int fd, bool nonBlocking) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

void CloseSocket(int fd) {
    close(fd);
}

void IgnoreBrokenPipeSignal() {
    signal(SIGPIPE, SIG_IGN);
}

ConnectResult ConnectUnlessStopped(const std::string& host, int port, int timeoutMs, const StopSignal* stop,
                                   int& fd) {
    fd = -1;
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (stop && stop->Raised())
        return ConnectResult::Stopped;
    const std::shared_ptr<NameLookup> lookup = StartLookup(host, port);
    if (!lookup)
        return ConnectResult::Failed;
    switch (WaitReadableUnlessStopped(lookup->doneFd, Remaining(deadline), stop)) {
    case StopWait::Stopped:
        return ConnectResult::Stopped;
    case StopWait::TimedOut:
        return ConnectResult::TimedOut;
    case StopWait::Ready:
        break;
    }
    std::lock_guard lock(lookup->mutex);
    if (lookup->error != 0)
        return ConnectResult::Failed;
    ConnectResult last = ConnectResult::Failed;
    for (const addrinfo* address = lookup->result; address; address = address->ai_next) {
        last = ConnectTo(*address, deadline, stop, fd);
        if (last != ConnectResult::Failed)
            return last;
    }
    return last;
}

} // namespace platform
