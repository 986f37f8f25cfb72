#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class StopSignal;

// What a wait on a descriptor that also watches a stop signal ended with.
enum class StopWait { Ready, TimedOut, Stopped };

// Waits until `fd` can be read, `timeoutMs` has passed (a negative time: no limit) or `stop` (when given)
// is raised. On Windows `fd` must be a socket (other waits there watch Native() themselves).
StopWait WaitReadableUnlessStopped(int fd, int timeoutMs, const StopSignal* stop);
// The same for room to write.
StopWait WaitWritableUnlessStopped(int fd, int timeoutMs, const StopSignal* stop);

// A stop request that a waiting thread sees at once: the waits that are given it end as soon as it is
// raised, instead of running out their time.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    void Clear();
    bool Raised() const;
    // Readable while raised; for waits on several descriptors (Linux).
    int Descriptor() const { return static_cast<int>(m_native); }
    // The system's object: an eventfd on Linux, an event that is signalled while raised on Windows.
    std::intptr_t Native() const { return m_native; }
    // Whether the system gave it its object; without one, waits see the signal only when they look.
    bool Waitable() const;
    // Sleeps for `ms` unless the signal is or gets raised; false when it was.
    bool Sleep(int ms) const;

private:
    std::intptr_t m_native;
    // Read on every byte a busy peer sends, so it costs no system call.
    std::atomic<bool> m_raised{false};
};

} // namespace platform
