// The program folder's lock: one holder at a time, whether the other is this process or another, and free
// again once the holder lets go or ends.
#include "platform/folder_lock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FolderLock, OneHolderAtATime) {
    TempDir dir;
    platform::FolderLock first;
    platform::FolderLock second;
    ASSERT_TRUE(first.TryLock(dir.path()));
    EXPECT_FALSE(second.TryLock(dir.path())) << "another holder in the same process";
    EXPECT_FALSE(second.Held());

    // Another process: refused while the first holds it, and its own hold ends with it.
    int toChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        platform::FolderLock other;
        char go = 0;
        const bool refused = !other.TryLock(dir.path());
        // The descriptor inherited with the fork is the parent's hold as well; only the parent's counts.
        first.Unlock();
        if (read(toChild[0], &go, 1) != 1)
            _exit(3);
        const bool taken = other.TryLock(dir.path());
        _exit(refused && taken ? 0 : 1);
    }
    close(toChild[0]);
    usleep(100 * 1000);
    first.Unlock();
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    close(toChild[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "refused while held, taken once let go";

    EXPECT_TRUE(second.TryLock(dir.path())) << "the ended process holds nothing";
    EXPECT_TRUE(Exists(dir.path()));
    // No lock can be had on a folder that cannot be opened, so no other copy holds it: not refused, not held.
    platform::FolderLock nowhere;
    EXPECT_TRUE(nowhere.TryLock(dir / "missing"));
    EXPECT_FALSE(nowhere.Held());
}

} // namespace
