/*
 * Checks that a platform::JobPowerHold takes a blocking sleep and shutdown lock from logind for as
 * long as it lives, and that a job without one simply goes on unheld. Where a bus is wanted, the
 * Login1StandIn has to be up before the hold is made. Its events are then read back in order: a
 * request line, and "released" once the descriptor closes.
 */
#include "platform/job_power_hold.h"

#include "support/login1_standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(JobPowerHold, TakesTheSleepAndShutdownLockAndReleasesItWhenDestroyed) {
    Login1StandIn bus;
    ASSERT_TRUE(bus.Ready());
    {
        const platform::JobPowerHold hold("Firmware Update Tool",
                                          "Updating the firmware... Do not disconnect.");
        EXPECT_TRUE(hold.Held());
        EXPECT_EQ(
            bus.NextEvent(),
            "inhibit|sleep:shutdown|Firmware Update Tool|Updating the firmware... Do not disconnect.|block");
    }
    EXPECT_EQ(bus.NextEvent(), "released") << "the descriptor is closed with the hold, and no copy is left";
}

TEST(JobPowerHold, EachHoldIsItsOwnLock) {
    Login1StandIn bus;
    ASSERT_TRUE(bus.Ready());
    // The optional lets the first hold outlive the second and still be ended at a chosen point by
    // reset().
    std::optional<platform::JobPowerHold> first(std::in_place, "a", "b");
    EXPECT_EQ(bus.NextEvent(), "inhibit|sleep:shutdown|a|b|block");
    {
        const platform::JobPowerHold second("c", "d");
        EXPECT_EQ(bus.NextEvent(), "inhibit|sleep:shutdown|c|d|block");
    }
    EXPECT_EQ(bus.NextEvent(), "released");
    // A "released" event does not say whose lock ended, so the first hold is asked directly.
    EXPECT_TRUE(first->Held());
    first.reset();
    EXPECT_EQ(bus.NextEvent(), "released");
}

// Where the system has no logind to hold off sleep, the job runs all the same: the hold just is not held.
TEST(JobPowerHold, WithoutLogindNothingFails) {
    {
        SCOPED_TRACE("logind refuses the lock");
        Login1StandIn bus(Login1StandIn::Service::Refuses);
        ASSERT_TRUE(bus.Ready());
        const platform::JobPowerHold hold("who", "why");
        EXPECT_FALSE(hold.Held());
        EXPECT_EQ(bus.NextEvent(), "refused|sleep:shutdown|who|why|block");
    }
    {
        SCOPED_TRACE("a bus without logind");
        Login1StandIn bus(Login1StandIn::Service::Absent);
        ASSERT_TRUE(bus.Ready());
        EXPECT_FALSE(platform::JobPowerHold("who", "why").Held());
    }
    {
        SCOPED_TRACE("no bus at all");
        TempDir dir;
        // The address names a socket in a fresh, empty folder, so connecting itself fails; in the
        // block above the bus answers.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir / "no-bus").c_str(), 1);
        EXPECT_FALSE(platform::JobPowerHold("who", "why").Held());
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

} // namespace
