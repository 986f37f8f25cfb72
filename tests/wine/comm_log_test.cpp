// The communication log of the Windows build: one file per run below the current folder's "log", written in
// binary so that its CRLF line ends stay as they are, readable while the tool writes it.
#include "comm/com_comm.h"
#include "comm/comm_log.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(WindowsCommLog, OneFileBelowTheCurrentFoldersLogWithItsLinesAsWritten) {
    TempDir dir;
    const fs::path saved = fs::current_path();
    fs::current_path(dir.path());
    {
        CComComm comm;
        ASSERT_TRUE(comm.CreateLog());
        const std::uint8_t request[] = {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x01};
        const std::uint8_t byte = 0x7E;
        comm.LogData(request, sizeof request);
        comm.LogData(&byte, 1);

        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir / "log"))
            files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].extension(), ".log");
        // Read while the log is still open.
        const std::string text = ReadFileBytes(files[0].string());
        EXPECT_NE(text.find(" Req: 0X55,0XAA,0XF0,0XF8,0X00,0X01\r\n"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(": 0X7E\r\n")) << text;
        EXPECT_EQ(text.find("\r\r\n"), std::string::npos) << "line ends translated";
    }
    fs::current_path(saved);
}

} // namespace
