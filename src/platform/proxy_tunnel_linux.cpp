/*
 * Sends a CONNECT request over an already connected socket, reads the proxy's answer up to its
 * blank line and turns the three status digits into Open or Refused. Sending and reading draw on
 * one deadline, and a wait comes before each send and recv, so a stop or the time limit can end
 * either phase. The socket is not closed here, whatever the result; that stays with the caller.
 */
#include "platform/proxy_tunnel.h"

#include "platform/stop_signal.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A proxy's answer to CONNECT is a status line and a few headers; more is not an answer we can use.
constexpr size_t kMaxAnswerBytes = 16 * 1024;

// A passed deadline gives 0, not a negative number, since -1 stands for no limit.
int Remaining(Clock::time_point deadline, int timeoutMs) {
    if (timeoutMs < 0)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

TunnelResult Ended(StopWait wait) {
    return wait == StopWait::Stopped ? TunnelResult::Stopped : TunnelResult::TimedOut;
}

} // namespace

TunnelResult OpenProxyTunnel(int fd, const std::string& host, int port, int timeoutMs, const StopSignal* stop,
                             int& status) {
    status = 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // A colon marks an IPv6 literal, which needs brackets to keep its colons apart from the
    // port's: ::1 and 443 give [::1]:443. The host must come without brackets.
    const bool literal = host.find(':') != std::string::npos;
    const std::string authority = (literal ? "[" + host + "]" : host) + ":" + std::to_string(port);
    const std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority +
                                "\r\nProxy-Connection: keep-alive\r\n\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
        const StopWait wait = WaitWritableUnlessStopped(fd, Remaining(deadline, timeoutMs), stop);
        if (wait != StopWait::Ready)
            return Ended(wait);
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return TunnelResult::Failed;
        // send may take only part of the request; the next round goes on from here.
        sent += static_cast<size_t>(n);
    }
    // Read one byte at a time: what follows the answer's blank line belongs to the tunnel.
    std::string answer;
    while (answer.size() < 4 || answer.compare(answer.size() - 4, 4, "\r\n\r\n") != 0) {
        if (answer.size() >= kMaxAnswerBytes)
            return TunnelResult::Failed;
        const StopWait wait = WaitReadableUnlessStopped(fd, Remaining(deadline, timeoutMs), stop);
        if (wait != StopWait::Ready)
            return Ended(wait);
        char c = 0;
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return TunnelResult::Failed;
        answer += c;
    }
    // "HTTP/1.x 200 ..."
    const size_t space = answer.find(' ');
    if (answer.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || answer.size() < space + 4)
        return TunnelResult::Failed;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (answer[i] < '0' || answer[i] > '9')
            return TunnelResult::Failed;
        // For "HTTP/1.1 200" the space is at index 8 and the digits at 9 to 11, so status goes 2,
        // 20, 200.
        status = status * 10 + (answer[i] - '0');
    }
    return status / 100 == 2 ? TunnelResult::Open : TunnelResult::Refused;
}

} // namespace platform
