#include "window/call_channel.h"

#include "owner_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A channel whose owner is the test's thread, serving it when it chooses.
class OwnedChannel : public testing::Test {
protected:
    template <typename Pred> bool ServeUntil(Pred done) {
        return m_loop.ServeUntil([this] { m_channel.Serve(); }, done);
    }

    COwnerLoop m_loop;
    std::atomic<bool> m_bWindow{true};
    window::CCallChannel m_channel{[this] { return m_bWindow.load() && m_loop.Wake(); }};
};

TEST_F(OwnedChannel, CallsFromWorkersRunOnTheOwnersThreadAndReturnWhenDone) {
    const std::thread::id owner = std::this_thread::get_id();
    std::thread::id ranOn[2];
    std::future<bool> results[2];
    for (int i = 0; i < 2; ++i)
        results[i] = std::async(std::launch::async, [&, i] {
            return m_channel.Run([&, i] { ranOn[i] = std::this_thread::get_id(); });
        });
    ASSERT_TRUE(ServeUntil([&] {
        return results[0].wait_for(0s) == std::future_status::ready &&
               results[1].wait_for(0s) == std::future_status::ready;
    }));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(results[i].get());
        EXPECT_EQ(ranOn[i], owner);
    }

    // On the owner's own thread a call runs at once, with no wake-up.
    const int wakes = m_loop.Wakes();
    bool ran = false;
    EXPECT_TRUE(m_channel.Run([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(m_loop.Wakes(), wakes);
}

TEST_F(OwnedChannel, CloseReleasesAWaitingWorkerWithoutRunningItsCall) {
    bool ran = false;
    auto result = std::async(std::launch::async, [&] { return m_channel.Run([&] { ran = true; }); });
    ASSERT_TRUE(m_loop.WaitForWake());
    // The owner is about to wait for the worker and will serve nothing more.
    m_channel.Close();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << "the worker stayed blocked after the close";
    EXPECT_FALSE(result.get());
    // The wake-up arrives late, as a queued event would: the released call must not run.
    m_channel.Serve();
    EXPECT_FALSE(ran);

    // After the close nothing runs, from any thread, and nobody is woken.
    const int wakes = m_loop.Wakes();
    EXPECT_FALSE(std::async(std::launch::async, [&] { return m_channel.Run([&] { ran = true; }); }).get());
    EXPECT_FALSE(m_channel.Run([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(m_loop.Wakes(), wakes);
}

TEST_F(OwnedChannel, ACallServedAgainFromANestedLoopRunsOnce) {
    int runs = 0;
    auto result = std::async(std::launch::async, [&] {
        return m_channel.Run([&] {
            ++runs;
            // A message box's own loop serves the channel while the call is still under way.
            m_channel.Serve();
        });
    });
    ASSERT_TRUE(ServeUntil([&] { return result.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(result.get());
    EXPECT_EQ(runs, 1);
}

TEST_F(OwnedChannel, ACloseDuringARunningCallWaitsForItsEnd) {
    std::promise<void> entered;
    std::promise<void> proceed;
    std::atomic<bool> returned{false};
    auto worker = std::async(std::launch::async, [&] {
        const bool ran = m_channel.Run([&] {
            entered.set_value();
            proceed.get_future().wait();
        });
        returned = true;
        return ran;
    });
    auto owner = std::async(std::launch::async, [&] {
        // Served from a thread of its own here, so the test's thread can close meanwhile.
        return ServeUntil([&] { return returned.load(); });
    });
    entered.get_future().wait();
    m_channel.Close();
    // The caller's call is running: releasing the caller now would let it free what the call still uses.
    EXPECT_EQ(worker.wait_for(100ms), std::future_status::timeout);
    proceed.set_value();
    EXPECT_TRUE(worker.get()) << "a call that ran reports that it ran";
    EXPECT_TRUE(owner.get());
}

TEST_F(OwnedChannel, ACallWithNoWindowToWakeIsRefused) {
    m_bWindow = false;
    bool ran = false;
    auto result = std::async(std::launch::async, [&] { return m_channel.Run([&] { ran = true; }); });
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready)
        << "the worker waits for a window that is not there";
    EXPECT_FALSE(result.get());
    m_channel.Serve();
    EXPECT_FALSE(ran);
}

} // namespace
