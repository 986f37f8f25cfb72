#pragma once

#include "comm/comm_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A protocol clock whose time passes only when the protocol sleeps or waits in vain: a wait for the port
// really waits (briefly) for the peer's bytes, and when none come, the whole wait counts as spent. The 10 s
// and 2 s paths then take a fraction of a second.
class VirtualCommClock : public ICommClock {
public:
    // How long a wait really lasts at most before it counts as spent; long enough for a busy peer to answer.
    explicit VirtualCommClock(int realWaitMs = 600) : m_realWaitMs(realWaitMs) {}

    std::uint32_t TickCount() override { return m_now.load(); }
    void Sleep(std::uint32_t ms, const platform::StopSignal* stop) override {
        if (stop && stop->Raised())
            return;
        // A sliver of the pause really passes, so that the peer takes in what was sent before it (a reopened
        // pseudo-terminal's purge would otherwise discard bytes the peer has not read yet).
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms / 20, 100)));
        m_now += ms;
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(ms);
    }
    platform::PortWait WaitReadable(CCom& port, std::uint32_t ms, const platform::StopSignal* stop) override {
        ++m_waits;
        const platform::PortWait result =
            port.WaitReadable(std::min(static_cast<int>(ms), m_realWaitMs), stop);
        if (result == platform::PortWait::TimedOut)
            m_now += ms;
        return result;
    }

    void Advance(std::uint32_t ms) { m_now += ms; }
    std::vector<std::uint32_t> sleeps() const {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }
    int waits() const { return m_waits.load(); }

private:
    const int m_realWaitMs;
    std::atomic<std::uint32_t> m_now{1000};
    std::atomic<int> m_waits{0};
    mutable std::mutex m_mutex;
    std::vector<std::uint32_t> m_sleeps;
};
