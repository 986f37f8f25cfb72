#include "support/temp_dir.h"

#include "platform/desktop_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace {

// The opener receives the installer's path as one argument, whatever characters it holds: nothing of it
// reaches a shell.
TEST(OpenWithDesktop, PassesThePathAsOneArgument) {
    TempDir dir;
    const std::string log = dir / "args.log";
    const std::string opener = dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log +
                                                             ".tmp'\n"
                                                             "mv '" +
                                                             log + ".tmp' '" + log + "'\n");
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (dir.path() + "/bin:" + savedPath).c_str(), 1);

    const std::string installer = dir / "Pack ages/$(touch pwned); setup.exe";
    EXPECT_TRUE(platform::OpenWithDesktop(installer));
    setenv("PATH", savedPath.c_str(), 1);

    // The opener is not awaited: give it a moment to write.
    for (int i = 0; i < 200 && !Exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFileBytes(log), "1|" + installer + "|");
    EXPECT_FALSE(Exists(dir / "pwned"));
}

} // namespace
