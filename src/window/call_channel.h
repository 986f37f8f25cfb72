#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace window {

// Carries calls from any thread over to the thread that owns a window. Once closed, calls do nothing, so a
// worker that the window is waiting for can never block on the window. The toolkit supplies the wake-up: a
// way to have the owner's thread call Serve soon.
class CCallChannel {
public:
    // Asks the owner's thread to call Serve; false when it cannot (no window yet).
    using Wake = std::function<bool()>;

    // Made on the owner's thread.
    explicit CCallChannel(Wake wake) : m_wake(std::move(wake)), m_owner(std::this_thread::get_id()) {}

    // Runs `fn` on the owner's thread and returns when it has run. False (and `fn` not run) once closed.
    bool Run(const std::function<void()>& fn);
    // Runs the calls waiting for the owner's thread.
    void Serve();
    // From now on nothing runs; calls already waiting are released at once, without running, so that the
    // owner's thread can wait for their callers without serving its events.
    void Close();
    bool IsClosed() const { return m_bClosed.load(); }
    // A worker's call is under way on the owner's thread (the owner is inside it, in a message box's loop).
    bool Serving() const { return m_serving.load() > 0; }

private:
    struct Pending;

    Wake m_wake;
    std::thread::id m_owner;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Pending>> m_waiting; // under m_mutex
    std::atomic<bool> m_bClosed{false};
    std::atomic<int> m_serving{0};
};

} // namespace window
