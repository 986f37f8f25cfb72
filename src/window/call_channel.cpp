#include "window/call_channel.h"

#include <condition_variable>

namespace window {

struct CCallChannel::Pending {
    explicit Pending(const std::function<void()>& f) : fn(f) {}
    const std::function<void()>& fn;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    bool running = false; // begun on the owner's thread: only its end releases the caller

    bool Begin() {
        // A call already under way is not begun again by a nested event loop (a message box it shows).
        std::lock_guard lock(mutex);
        if (finished || running)
            return false;
        running = true;
        return true;
    }
    void Finish(bool hasRun) {
        std::lock_guard lock(mutex);
        if (finished || (running && !hasRun))
            return;
        ran = hasRun;
        finished = true;
        done.notify_all();
    }
};

bool CCallChannel::Run(const std::function<void()>& fn) {
    if (std::this_thread::get_id() == m_owner) {
        if (m_bClosed.load())
            return false;
        fn();
        return true;
    }
    auto pending = std::make_shared<Pending>(fn);
    {
        // Closing takes the same lock: a call is either registered before the close (and released by it) or
        // refused here.
        std::lock_guard lock(m_mutex);
        if (m_bClosed.load())
            return false;
        // The wake-up carries nothing: the owner takes every waiting call, so a wake-up lost with the window
        // leaves nothing behind.
        if (!m_wake())
            return false;
        m_waiting.push_back(pending);
    }
    {
        std::unique_lock wait(pending->mutex);
        pending->done.wait(wait, [&] { return pending->finished; });
    }
    std::lock_guard lock(m_mutex);
    std::erase(m_waiting, pending);
    return pending->ran;
}

void CCallChannel::Serve() {
    std::vector<std::shared_ptr<Pending>> calls;
    {
        std::lock_guard lock(m_mutex);
        calls = m_waiting;
    }
    for (const std::shared_ptr<Pending>& pending : calls) {
        // A call released by the close is never run: its caller may have gone.
        if (m_bClosed.load() || !pending->Begin())
            continue;
        ++m_serving;
        pending->fn();
        --m_serving;
        pending->Finish(true);
    }
}

void CCallChannel::Close() {
    std::lock_guard lock(m_mutex);
    m_bClosed.store(true);
    for (const std::shared_ptr<Pending>& pending : m_waiting)
        pending->Finish(false);
}

} // namespace window
