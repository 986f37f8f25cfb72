#include "cli_run_support.h"
#include "support/login1_standin.h"

#include <gtest/gtest.h>

namespace {

// The command line's programming job, like the window's, keeps the system from sleeping and from shutting
// down until it has ended, whether it succeeded or failed, and says why in the chosen language.
TEST(CliProgram, HoldsOffSleepAndShutdownWhileTheJobRuns) {
    TempDir dir;
    dir.Write("image.bin", ImageBytes(9000, 5));
    const struct {
        const char* what;
        const char* testbed;
        const char* command;
        int code;
        const char* lock;
    } cases[] = {
        {"success", "", "\"$CLI\" program --image image.bin --quiet", 0,
         "inhibit|sleep:shutdown|Firmware Update Tool|Updating the firmware... Do not disconnect the "
         "device.|block"},
        {"key refused, in Chinese", "--wrong-status-at 2503", "\"$CLI\" program --image image.bin --lang cn",
         6, "inhibit|sleep:shutdown|固件升级工具|正在升级固件，请勿断开设备……|block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Login1StandIn bus;
        ASSERT_TRUE(bus.Ready());
        const CliRun run = RunInTestbed(dir, c.testbed, c.command);
        EXPECT_EQ(run.exitCode, c.code) << run.out << run.err;
        EXPECT_EQ(bus.NextEvent(), c.lock);
        EXPECT_EQ(bus.NextEvent(), "released");
    }
}

} // namespace
