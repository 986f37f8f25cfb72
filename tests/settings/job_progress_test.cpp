/*
 * Checks how the two progress descriptions turn a byte count into a bar range and a number of
 * units, and which timer interval each one uses.
 */
#include "settings/job_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(CJobProgress, BarRangeAndUnitsOfBothJobs) {
    // Programming counts bytes, the download whole KiB, and a bar step is 100 units in both: 4096
    // bytes give 40, and 20 MiB are 20480 KiB and give 204. Everything rounds down.
    const struct {
        const char* what;
        const CJobProgress& progress;
        std::uint64_t bytes;
        int range;
        std::int32_t units;
    } cases[] = {
        {"largest image", kProgrammingProgress, 983040, 9830, 983040},
        {"one block", kProgrammingProgress, 4096, 40, 4096},
        {"image below one step", kProgrammingProgress, 99, 0, 99},
        {"package of 20 MiB", kDownloadProgress, 20u << 20, 204, 20480},
        {"package below one step", kDownloadProgress, 100 * 1024 - 1, 0, 99},
        {"package beyond 4 GiB", kDownloadProgress, 5ull << 30, 52428, 5242880},
        {"part of a KiB counts nothing", kDownloadProgress, 1023, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.progress.BarRange(c.bytes), c.range) << c.what;
        EXPECT_EQ(c.progress.Units(c.bytes), c.units) << c.what;
    }
    EXPECT_EQ(kProgrammingProgress.TimerMs(), 1000);
    EXPECT_EQ(kDownloadProgress.TimerMs(), 200);
}

} // namespace
