#include "platform/tcp_connect.h"

#include "platform/stop_signal.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Winsock is started once for the whole run and never cleaned up: a call may still be under way on a
// lookup thread while the program ends.
bool WinsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// One name lookup, shared by the thread that runs it and the caller that may stop waiting for it.
struct NameLookup {
    NameLookup() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~NameLookup() {
        if (result)
            freeaddrinfo(result);
        if (done)
            CloseHandle(done);
    }
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    HANDLE done;
    std::mutex mutex;
    int error = EAI_FAIL;
    addrinfo* result = nullptr;
};

std::shared_ptr<NameLookup> StartLookup(const std::string& host, int port) {
    auto lookup = std::make_shared<NameLookup>();
    if (!lookup->done)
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
            SetEvent(lookup->done);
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

StopWait WaitForLookup(const NameLookup& lookup, int timeoutMs, const StopSignal* stop) {
    const HANDLE events[2] = {lookup.done, stop ? reinterpret_cast<HANDLE>(stop->Native()) : nullptr};
    const DWORD count = events[1] ? 2 : 1;
    const DWORD wait = WaitForMultipleObjects(count, events, FALSE, timeoutMs < 0 ? INFINITE : timeoutMs);
    if (wait == WAIT_OBJECT_0)
        return StopWait::Ready;
    return wait == WAIT_TIMEOUT ? StopWait::TimedOut : StopWait::Stopped;
}

ConnectResult ConnectTo(const addrinfo& address, const std::optional<Clock::time_point>& deadline,
                        const StopSignal* stop, int& fd) {
    // Not inherited by the programs the tool starts.
    const SOCKET s = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return ConnectResult::Failed;
    const int socketFd = static_cast<int>(s);
    if (!SetSocketNonBlocking(socketFd, true)) {
        closesocket(s);
        return ConnectResult::Failed;
    }
    if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(s);
            return ConnectResult::Failed;
        }
        const StopWait wait = WaitWritableUnlessStopped(socketFd, Remaining(deadline), stop);
        int error = 0;
        int size = sizeof error;
        if (wait != StopWait::Ready ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0) {
            closesocket(s);
            return wait == StopWait::Stopped    ? ConnectResult::Stopped
                   : wait == StopWait::TimedOut ? ConnectResult::TimedOut
                                                : ConnectResult::Failed;
        }
    }
    if (!SetSocketNonBlocking(socketFd, false)) {
        closesocket(s);
        return ConnectResult::Failed;
    }
    fd = socketFd;
    return ConnectResult::Connected;
}

} // namespace

bool SetSocketNonBlocking(int fd, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    return ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &mode) == 0;
}

void CloseSocket(int fd) {
    closesocket(static_cast<SOCKET>(fd));
}

// Windows has no SIGPIPE: a write to a closed connection fails with an error.
void IgnoreBrokenPipeSignal() {}

ConnectResult ConnectUnlessStopped(const std::string& host, int port, int timeoutMs, const StopSignal* stop,
                                   int& fd) {
    fd = -1;
    if (!WinsockStarted())
        return ConnectResult::Failed;
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (stop && stop->Raised())
        return ConnectResult::Stopped;
    const std::shared_ptr<NameLookup> lookup = StartLookup(host, port);
    if (!lookup)
        return ConnectResult::Failed;
    switch (WaitForLookup(*lookup, Remaining(deadline), stop)) {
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
