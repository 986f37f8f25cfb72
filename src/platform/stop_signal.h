#pragma once

#include <atomic>

namespace platform {

class StopSignal;

// What a wait on a descriptor that also watches a stop signal ended with.
enum class StopWait { Ready, TimedOut, Stopped };

// Waits until `fd` can be read, `timeoutMs` has passed (a negative time: no limit) or `stop` (when given)
// is raised.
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
    // Readable while raised; for waits on several descriptors.
    int Descriptor() const { return m_fd; }
    // Sleeps for `ms` unless the signal is or gets raised; false when it was.
    bool Sleep(int ms) const;

private:
    int m_fd;
    // Read on every byte a busy peer sends, so it costs no system call.
    std::atomic<bool> m_raised{false};
};

} // namespace platform
