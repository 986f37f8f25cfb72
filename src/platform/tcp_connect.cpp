/*
 * Connects to a host by name under one deadline and one stop signal. ConnectUnlessStopped starts
 * the name lookup on a detached thread and waits for its answer, the stop or the deadline. It then
 * hands the addresses one by one to ConnectTo, which starts a non-blocking connect and waits for
 * it under the same limits. The thread and the caller share a NameLookup through a shared_ptr, so
 * a caller that gives up early leaves the thread with state that is still valid.
 */
#include "platform/tcp_connect.h"

#include "platform/stop_signal.h"
#include "platform/tcp_connect_native.h"
#include "platform/wait_any.h"

#include <chrono>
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
    // Raised by the lookup's thread when it has its answer.
    StopSignal done;
    std::mutex mutex;
    bool found = false;
    std::vector<TcpAddress> addresses;
};

std::shared_ptr<NameLookup> StartLookup(const std::string& host, int port) {
    auto lookup = std::make_shared<NameLookup>();
    if (!lookup->done.Waitable())
        return nullptr;
    try {
        // Host and port are captured by value, since the caller may return before the lookup ends.
        std::thread([lookup, host, port] {
            std::vector<TcpAddress> addresses;
            const bool found = ResolveTcp(host, port, addresses);
            std::lock_guard lock(lookup->mutex);
            lookup->found = found;
            lookup->addresses = std::move(addresses);
            // Raised after the results are stored and with the mutex held: a woken caller gets the
            // lock only once the answer is complete.
            lookup->done.Raise();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started; the caller turns the null into Failed.
        return nullptr;
    }
    return lookup;
}

// Milliseconds left until the deadline, 0 when it has passed; -1 without a deadline.
int Remaining(const std::optional<Clock::time_point>& deadline) {
    if (!deadline)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    // The cast rounds towards zero, so 0.4 ms left already counts as passed.
    return left > 0 ? static_cast<int>(left) : 0;
}

StopWait WaitForLookup(const NameLookup& lookup, int timeoutMs, const StopSignal* stop) {
    // A -1 is passed over but keeps its place in the list, so position 1 still means the stop.
    const int stopWaitable = stop && stop->Waitable() ? static_cast<int>(stop->Native()) : -1;
    switch (WaitAnyReadable({static_cast<int>(lookup.done.Native()), stopWaitable}, timeoutMs)) {
    case 0:
        return StopWait::Ready;
    case 1:
        return StopWait::Stopped;
    default:
        // A stop raised just as the time ran out counts as Stopped.
        return stop && stop->Raised() ? StopWait::Stopped : StopWait::TimedOut;
    }
}

ConnectResult ConnectTo(const TcpAddress& address, const std::optional<Clock::time_point>& deadline,
                        const StopSignal* stop, int& fd) {
    bool pending = false;
    bool refused = false;
    const int s = StartTcpConnect(address, pending, refused);
    if (s < 0)
        return refused ? ConnectResult::Refused : ConnectResult::Failed;
    if (pending) {
        // Writable, failed or closed: the socket's error tells which.
        const StopWait wait = WaitWritableUnlessStopped(s, Remaining(deadline), stop);
        // The socket's error is read only after a Ready wait; otherwise refused is still false
        // from the start of the connect.
        if (wait != StopWait::Ready || !TcpConnectSucceeded(s, refused)) {
            CloseSocket(s);
            return wait == StopWait::Stopped    ? ConnectResult::Stopped
                   : wait == StopWait::TimedOut ? ConnectResult::TimedOut
                   : refused                    ? ConnectResult::Refused
                                                : ConnectResult::Failed;
        }
    }
    // The socket was non-blocking only for the timed connect; the caller is promised a blocking
    // one.
    if (!SetSocketNonBlocking(s, false)) {
        CloseSocket(s);
        return ConnectResult::Failed;
    }
    fd = s;
    return ConnectResult::Connected;
}

} // namespace

ConnectResult ConnectUnlessStopped(const std::string& host, int port, int timeoutMs, const StopSignal* stop,
                                   int& fd) {
    // Stays -1 for every result but Connected, as ConnectTo sets it only on success.
    fd = -1;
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
    if (!lookup->found)
        return ConnectResult::NotFound;
    // The next address may still answer; a refusal is told when none did better.
    ConnectResult last = ConnectResult::Failed;
    for (const TcpAddress& address : lookup->addresses) {
        const ConnectResult result = ConnectTo(address, deadline, stop, fd);
        // Connected, TimedOut and Stopped end the loop, because the deadline and the stop hold for
        // all addresses together.
        if (result != ConnectResult::Failed && result != ConnectResult::Refused)
            return result;
        // Refused followed by Failed stays Refused; an empty list leaves Failed.
        if (last != ConnectResult::Refused)
            last = result;
    }
    return last;
}

} // namespace platform
