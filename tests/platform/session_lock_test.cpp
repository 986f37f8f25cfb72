#include "platform/session_folder.h"
#include "platform/session_instance.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Tests run as root in CI, where permissions do not bind; another user is then played by a child process
// that gives up root for this uid.
constexpr uid_t kOtherUid = 65534;

bool IsRoot() {
    return geteuid() == 0;
}

// The lock's result for a process of `uid` (the test's own uid: no change), from a child process.
int TryLockAs(uid_t uid, const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(99);
        platform::SessionLock lock;
        std::string problem;
        const platform::LockResult result = lock.TryAcquire(path, problem);
        // An unavailable lock always says why.
        _exit(result == platform::LockResult::Unavailable && problem.empty() ? 98 : static_cast<int>(result));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds the lock file in a child process until the returned pipe end is closed.
int HoldInChild(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(release[1]); // else the release never comes
        const int fd = open(path.c_str(), O_RDWR);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char ok = 'n';
    (void)!read(ready[0], &ok, 1);
    close(ready[0]);
    return ok == 'y' ? release[1] : -1;
}

constexpr int kAcquired = static_cast<int>(platform::LockResult::Acquired);
constexpr int kHeldByOther = static_cast<int>(platform::LockResult::HeldByOther);
constexpr int kUnavailable = static_cast<int>(platform::LockResult::Unavailable);

// Only a lock held by a live copy of this user means that another copy runs; every other failure to take the
// lock is Unavailable, and the tool then starts.
TEST(SessionLock, OnlyALiveHolderOfThisUserMeansAnotherCopy) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const uid_t me = geteuid();

    fs::create_directories(dir / "name-is-a-folder/app.lock");
    EXPECT_EQ(TryLockAs(me, dir / "name-is-a-folder/app.lock"), kUnavailable)
        << "lock name taken by a folder";

    // A read-only runtime folder: the lock cannot be made there.
    fs::create_directories(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec |
                                           fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(TryLockAs(IsRoot() ? kOtherUid : me, dir / "read-only/app.lock"), kUnavailable)
        << "read-only folder";

    // A copy of this user that ended left its file; a live one holds it.
    const std::string own = dir.Write("own/app.lock", "");
    EXPECT_EQ(TryLockAs(me, own), kAcquired) << "left by an ended copy";
    const int release = HoldInChild(own);
    ASSERT_GE(release, 0);
    EXPECT_EQ(TryLockAs(me, own), kHeldByOther) << "held by a live copy";
    close(release);

    if (!IsRoot())
        GTEST_SKIP() << "another user's lock file needs root to be made here";
    // A lock file made by another user, in a folder both may write: not openable for us, or, held by its
    // owner, no copy of ours.
    fs::create_directories(dir / "shared");
    fs::permissions(dir / "shared", fs::perms::all);
    const std::string foreign = dir.Write("shared/app.lock", "");
    fs::permissions(foreign, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TryLockAs(kOtherUid, foreign), kUnavailable) << "made first by another user";
    ASSERT_EQ(chown(foreign.c_str(), kOtherUid, kOtherUid), 0);
    const int foreignHold = HoldInChild(foreign);
    ASSERT_GE(foreignHold, 0);
    EXPECT_EQ(TryLockAs(me, foreign), kUnavailable) << "held by another user's process";
    close(foreignHold);
}

// Without a usable runtime folder the lock goes to a folder of the user's own below the temporary folder;
// one that someone else could have made or can enter is not used.
TEST(SessionFolder, TheFallbackIsPrivateToTheUser) {
    TempDir base;
    const std::string fallback = base / ("fwtool-" + std::to_string(geteuid()));
    std::string problem;

    // Made when missing, with rights for the owner only.
    EXPECT_EQ(platform::SessionFolderFrom(nullptr, base.path(), problem), fallback) << problem;
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(platform::SessionFolderFrom(nullptr, base.path(), problem), fallback) << "used again";
    fs::remove(fallback);

    const TempDir privateRuntime;
    EXPECT_EQ(platform::SessionFolderFrom(privateRuntime.path().c_str(), base.path(), problem),
              privateRuntime.path());
    EXPECT_FALSE(Exists(fallback)) << "no fallback while the runtime folder serves";

    struct Case {
        const char* what;
        void (*make)(const std::string& path, const std::string& elsewhere);
        bool needsRoot;
    };
    const Case refused[] = {
        {"a link to a private folder",
         [](const std::string& path, const std::string& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, path);
         },
         false},
        {"open to others",
         [](const std::string& path, const std::string&) {
             fs::create_directory(path);
             fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
         },
         false},
        {"a file", [](const std::string& path, const std::string&) { std::ofstream(path) << "x"; }, false},
        {"owned by another user",
         [](const std::string& path, const std::string&) {
             fs::create_directory(path);
             fs::permissions(path, fs::perms::owner_all);
             ASSERT_EQ(chown(path.c_str(), kOtherUid, kOtherUid), 0);
         },
         true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !IsRoot())
            continue; // only root can give a folder away
        TempDir scratch;
        const std::string path = scratch / ("fwtool-" + std::to_string(geteuid()));
        c.make(path, scratch / "elsewhere");
        problem.clear();
        EXPECT_EQ(platform::SessionFolderFrom(nullptr, scratch.path(), problem), "");
        EXPECT_FALSE(problem.empty());
        // A runtime folder with the same faults is passed over for the fallback, which is refused here too.
        EXPECT_EQ(platform::SessionFolderFrom(path.c_str(), scratch.path(), problem), "");
        EXPECT_FALSE(Exists(scratch / "elsewhere/app.lock"));
    }
}

} // namespace
