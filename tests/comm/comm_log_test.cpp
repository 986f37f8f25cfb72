#include "comm/com_comm.h"
#include "comm/comm_log.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

#include "pty_peer.h"
#include "support/temp_dir.h"
#include "support/virtual_comm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CommLog, FileNameFromTheStartTime) {
    EXPECT_EQ(LogFileName({2024, 3, 7, 14, 5, 9}), "2024-03-07 14-05-09.log");
    EXPECT_EQ(LogFileName({2031, 12, 31, 23, 59, 59}), "2031-12-31 23-59-59.log");
    EXPECT_EQ(LogFileName(platform::LocalTime{}), "0-00-00 -1--1--1.log") << "a failed time conversion";
}

TEST(CommLog, LineFormat) {
    const platform::LocalTime at{2024, 3, 7, 9, 5, 3};
    const struct {
        const char* name;
        platform::LocalTime time;
        Bytes chunk;
        const char* line;
    } cases[] = {
        {"request frame",
         at,
         {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x03, 0x01, 0x21, 0x14, 0x3F},
         "09:05:03 Req: 0X55,0XAA,0XF0,0XF8,0X00,0X03,0X01,0X21,0X14,0X3F\r\n"},
        {"one received byte", at, {0x55}, "09:05:03: 0X55\r\n"},
        {"answer direction", at, {0x55, 0xAA, 0xF8, 0xF0}, "09:05:03 Ans: 0X55,0XAA,0XF8,0XF0\r\n"},
        {"too short for a tag", at, {0x55, 0xAA, 0xF0}, "09:05:03: 0X55,0XAA,0XF0\r\n"},
        {"no direction", at, {0x55, 0xAA, 0xF0, 0xF0, 0x0a}, "09:05:03: 0X55,0XAA,0XF0,0XF0,0X0A\r\n"},
        {"seconds with two digits", {2024, 3, 7, 9, 5, 7}, {0xff}, "09:05:07: 0XFF\r\n"},
        {"failed time conversion", platform::LocalTime{}, {0x00}, "-1:-1:-1: 0X00\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLogLine(c.time, c.chunk.data(), c.chunk.size()), c.line) << c.name;
}

// Runs a test body with the process's current directory moved into a scratch folder.
class InScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    std::vector<std::string> LogFiles() const {
        std::vector<std::string> names;
        if (std::filesystem::is_directory(dir / "log"))
            for (const auto& entry : std::filesystem::directory_iterator(dir / "log"))
                names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> Lines(const std::string& file) const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFileBytes(dir / ("log/" + file)));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir dir;

private:
    std::filesystem::path m_previous;
};

TEST_F(InScratchDirectory, EveryFrameAndEveryByteReachesTheFileAtOnce) {
    PtyPeer peer;
    VirtualCommClock clock;
    CComComm comm(&clock);
    ASSERT_TRUE(comm.CreateLog());
    const std::vector<std::string> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.log)"))) << files[0];

    ASSERT_TRUE(comm.Open(peer.pty.portPath()));
    comm.AdvanceSequence();
    const std::uint8_t query[] = {0x21, 0x14};
    comm.SendFrame(query, 2);
    // Read while the protocol object still holds the file open.
    std::vector<std::string> lines = Lines(files[0]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\d\d:\d\d:\d\d Req: 0X55,0XAA,0XF0,0XF8,0X00,0X03,0X01,0X21,0X14,0X3F\r)")))
        << lines[0];

    peer.Send({0x55, 0xAA, 0xF8, 0xF0, 0x00, 0x05, 0x02, 0x61, 0x14, 0x00, 0x00, 0x7A});
    std::uint8_t answer[comm::kAnswerBufferSize];
    ASSERT_EQ(comm.ReceiveFrame(answer), 4);
    lines = Lines(files[0]);
    ASSERT_EQ(lines.size(), 13u) << "one line per received byte";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d: 0X55\r)"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[12], std::regex(R"(\d\d:\d\d:\d\d: 0X7A\r)"))) << lines[12];
}

TEST_F(InScratchDirectory, AnExistingFolderIsUsed) {
    dir.Write("log/older.log", "kept");
    CComComm comm;
    ASSERT_TRUE(comm.CreateLog());
    EXPECT_EQ(LogFiles().size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir / "log/older.log"), "kept");
}

// Several devices of one run, started within the same second, and one device programmed twice in it: every
// job keeps a file of its own, named after its port, and no file is emptied by another.
TEST_F(InScratchDirectory, TaggedLogsNeverShareAFile) {
    CComComm first;
    CComComm second;
    CComComm again;
    ASSERT_TRUE(first.CreateLog("ttyACM0"));
    ASSERT_TRUE(second.CreateLog("ttyACM1"));
    const std::uint8_t byte = 0x55;
    first.LogData(&byte, 1);
    ASSERT_TRUE(again.CreateLog("ttyACM0"));
    const std::vector<std::string> names = LogFiles();
    ASSERT_EQ(names.size(), 3u);
    // Within one second the port's second log takes a counter; a second later, the new time.
    const auto count = [&](const char* part) {
        return std::count_if(names.begin(), names.end(),
                             [&](const std::string& name) { return name.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count(" ttyACM0"), 2);
    EXPECT_EQ(count(" ttyACM1.log"), 1);
    std::size_t withByte = 0;
    for (const std::string& name : names)
        withByte += Lines(name).size();
    EXPECT_EQ(withByte, 1u) << "the first device's line survives the second log of its port";
}

// Two runs in the same second (the untagged log of the window or of `program`) each get a file of their own.
TEST_F(InScratchDirectory, UntaggedLogsNeverShareAFile) {
    CComComm first;
    CComComm second;
    ASSERT_TRUE(first.CreateLog());
    const std::uint8_t byte = 0x55;
    first.LogData(&byte, 1);
    ASSERT_TRUE(second.CreateLog());
    std::size_t lines = 0;
    for (const std::string& name : LogFiles())
        lines += Lines(name).size();
    EXPECT_EQ(LogFiles().size(), 2u);
    EXPECT_EQ(lines, 1u) << "the first run's line survives the second run's log";
}

// In a shared current folder (/tmp) another user may plant links at the names of the next seconds' logs, or
// make the log folder itself a link: no log goes through a link, and the link's target is left as it was.
TEST_F(InScratchDirectory, PlantedLinksAreNeverFollowed) {
    const platform::LocalTime now = platform::LocalTimeNow();
    TempDir elsewhere;
    const std::string victim = elsewhere.Write("victim", "precious");
    std::filesystem::create_directory(dir / "log");
    // The names of this second and the next few, untagged and tagged, dangling links among them.
    for (int ahead = 0; ahead < 3; ++ahead) {
        platform::LocalTime t = now;
        t.second += ahead; // a name to plant, not a real time: a rollover only makes it a name never taken
        const std::string stem = LogFileName(t).substr(0, LogFileName(t).size() - 4);
        for (const std::string& name : {stem + ".log", stem + " ttyACM0.log", stem + "-2.log"})
            std::filesystem::create_symlink(ahead == 2 ? elsewhere / "nothing" : victim,
                                            dir / ("log/" + name));
    }
    CComComm untagged;
    CComComm tagged;
    ASSERT_TRUE(untagged.CreateLog());
    ASSERT_TRUE(tagged.CreateLog("ttyACM0"));
    const std::uint8_t byte = 0x55;
    untagged.LogData(&byte, 1);
    tagged.LogData(&byte, 1);
    EXPECT_EQ(ReadFileBytes(victim), "precious");
    EXPECT_FALSE(Exists(elsewhere / "nothing")) << "a dangling link is not followed to make its target";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "log"))
        files += entry.is_symlink() ? 0 : 1;
    EXPECT_EQ(files, 2u);

    // The folder itself a link: no log at all, nothing made at its target.
    std::filesystem::remove_all(dir / "log");
    std::filesystem::create_directory_symlink(elsewhere.path(), dir / "log");
    CComComm throughLink;
    EXPECT_FALSE(throughLink.CreateLog());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 1);
}

// The command line asks for its log only once a port opens: a run that reaches no device leaves no file, and
// one that does gets its log before the first frame.
TEST_F(InScratchDirectory, ALogOnOpenIsMadeOnlyWhenThePortOpens) {
    VirtualCommClock clock;
    CComComm comm(&clock);
    comm.CreateLogOnOpen("ttyACM0");
    EXPECT_FALSE(comm.Open(dir / "no-such-port"));
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_FALSE(comm.TakeLogFailure());

    PtyPeer peer;
    ASSERT_TRUE(comm.Open(peer.pty.portPath()));
    const std::vector<std::string> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find(" ttyACM0.log"), std::string::npos) << files[0];
    EXPECT_FALSE(comm.TakeLogFailure());
    comm.Port().Close();
    ASSERT_TRUE(comm.Open(peer.pty.portPath()));
    EXPECT_EQ(LogFiles().size(), 1u) << "one log per job, not one per open";

    comm.Port().Close();
    // A log that cannot be made is told once, and the port is used all the same.
    std::filesystem::remove_all(dir / "log");
    dir.Write("log", "a file where the folder would go");
    CComComm unlogged(&clock);
    unlogged.CreateLogOnOpen({});
    ASSERT_TRUE(unlogged.Open(peer.pty.portPath()));
    EXPECT_TRUE(unlogged.TakeLogFailure());
    EXPECT_FALSE(unlogged.TakeLogFailure());
}

TEST_F(InScratchDirectory, NoLogWhenTheFolderCannotBeMade) {
    dir.Write("log", "a file where the folder would go");
    CComComm comm;
    EXPECT_FALSE(comm.CreateLog());
    const std::uint8_t byte = 0x55;
    comm.LogData(&byte, 1); // writes nothing and must not fail
    EXPECT_EQ(ReadFileBytes(dir / "log"), "a file where the folder would go");
}

} // namespace
