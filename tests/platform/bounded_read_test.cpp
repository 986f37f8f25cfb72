// Reading a file up to a bound: what was measured is what was read, a file that grows past the bound is
// refused, and the bound is a limit, not a size to allocate.
#include "platform/file_system.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr std::uint64_t kHalfGigabyte = 512ULL * 1024 * 1024;

TEST(ReadFileUpTo, ResultsAndBounds) {
    TempDir dir;
    const std::string package(642, 'p');
    dir.Write("package.deb", package);
    dir.Write("empty", "");
    dir.Write("exact", std::string(100, 'e'));
    dir.Write("over", std::string(101, 'o'));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::uint64_t bound;
        platform::BoundedRead result;
        std::size_t size;
    } cases[] = {
        {"package.deb", kHalfGigabyte, platform::BoundedRead::Done, 642},
        {"empty", kHalfGigabyte, platform::BoundedRead::Done, 0},
        {"exact", 100, platform::BoundedRead::Done, 100},
        {"over", 100, platform::BoundedRead::TooLarge, 0},
        {"fifo", 100, platform::BoundedRead::Unreadable, 0},
        {"missing", 100, platform::BoundedRead::Unreadable, 0},
        {".", 100, platform::BoundedRead::Unreadable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> contents(7, 1);
        EXPECT_EQ(platform::ReadFileUpTo(dir / c.name, c.bound, contents), c.result);
        EXPECT_EQ(contents.size(), c.size);
        // The buffer holds the file and the byte that tells growth, never the bound's worth.
        EXPECT_LE(contents.capacity(), std::max<std::size_t>(c.size + 1, 7));
    }
    std::vector<std::uint8_t> contents;
    ASSERT_EQ(platform::ReadFileUpTo(dir / "package.deb", kHalfGigabyte, contents),
              platform::BoundedRead::Done);
    EXPECT_EQ(std::string(contents.begin(), contents.end()), package);
}

// Files whose size the system does not know in advance (it reports 0) are read to their end, growing the
// buffer as the bytes come, and still refused once they pass the bound.
TEST(ReadFileUpTo, AFileLargerThanItsMeasuredSize) {
    std::vector<std::uint8_t> contents;
    ASSERT_EQ(platform::ReadFileUpTo("/proc/self/maps", 1 << 20, contents), platform::BoundedRead::Done);
    EXPECT_GT(contents.size(), 100u);
    EXPECT_EQ(platform::ReadFileUpTo("/proc/self/maps", 10, contents), platform::BoundedRead::TooLarge);
    EXPECT_TRUE(contents.empty());
}

} // namespace
