#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The window's event loop as the tests play it on their own thread: a call channel's wake-ups are counted
// and served when the test chooses.
class COwnerLoop {
public:
    // The channel's wake-up.
    bool Wake() {
        std::lock_guard lock(m_mutex);
        ++m_pending;
        ++m_wakes;
        m_woken.notify_all();
        return true;
    }

    // Runs `serve` at each wake-up until `done` holds; false when the time is up first.
    template <typename Pred>
    bool ServeUntil(const std::function<void()>& serve, Pred done,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // In short slices: what `done` waits for wakes nobody.
            std::unique_lock lock(m_mutex);
            if (!m_woken.wait_for(lock, std::chrono::milliseconds(5), [&] { return m_pending > 0; }))
                continue;
            m_pending = 0;
            lock.unlock();
            serve();
        }
        return true;
    }

    // Waits for a wake-up without serving it.
    bool WaitForWake(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(m_mutex);
        return m_woken.wait_for(lock, limit, [&] { return m_pending > 0; });
    }

    int Wakes() {
        std::lock_guard lock(m_mutex);
        return m_wakes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_pending = 0; // not served yet
    int m_wakes = 0;   // ever
};
