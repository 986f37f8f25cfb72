/*
 * Checks when platform::OnlyOwnerMayChange accepts a file, which depends on the modes and owners
 * of the folders above it as well as on the file's own. The tests build trees in a TempDir and set
 * each mode by hand. Since the folders above the TempDir count too, AncestorsAllowTheTest runs
 * first and the test is skipped where they would spoil the results.
 */
#include "platform/private_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Whether the folders above `path` leave the cases below to decide: none that others may write to unless it
// is sticky.
bool AncestorsAllowTheTest(const fs::path& path) {
    for (fs::path at = path; at != at.root_path(); at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0)
            return false;
        // In a sticky folder such as /tmp (01777) others may add entries but not rename or remove
        // ours, so it passes; 0777 or 0775 without the bit does not.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return false;
    }
    return true;
}

TEST(OnlyOwnerMayChange, SettingsCountOnlyWhereNoOtherUserCouldHavePutThem) {
    TempDir dir;
    if (!AncestorsAllowTheTest(dir.path()))
        GTEST_SKIP() << "a folder above " << dir.path() << " may be written by others";
    struct Case {
        const char* name;
        mode_t folderMode; // the folder holding the folder of the file
        mode_t fileMode;
        bool expected;
    };
    const Case cases[] = {
        {"private folders", 0755, 0644, true},
        {"a sticky folder others write to, as /tmp", 01777, 0644, true},
        {"a folder others write to", 0777, 0644, false},
        {"a folder the group writes to", 0775, 0644, false},
        {"a file others write to", 0755, 0646, false},
        {"a sticky file others write to", 0755, 01646, false}, // only a folder keeps its entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slash in "as /tmp" makes two nested folders, and the case's folder mode then goes to
        // the inner one, "tmp".
        const fs::path outer = fs::path(dir.path()) / c.name;
        const std::string file =
            dir.Write(fs::path(c.name) / "configs" / "UpdateService.ini", "[Installer]\n");
        // Modes are set with chmod because those given at creation are cut by the umask.
        ASSERT_EQ(::chmod((outer / "configs").c_str(), 0755), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(outer.c_str(), c.folderMode), 0);
        EXPECT_EQ(platform::OnlyOwnerMayChange(file), c.expected);
    }
    EXPECT_FALSE(platform::OnlyOwnerMayChange(dir / "missing.ini"));
}

TEST(OnlyOwnerMayChange, AnotherUsersEntryInAStickyFolderIsNotOurs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    TempDir dir;
    if (!AncestorsAllowTheTest(dir.path()))
        GTEST_SKIP() << "a folder above " << dir.path() << " may be written by others";
    const std::string file = dir.Write("shared/theirs/UpdateService.ini", "[Installer]\n");
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
    ASSERT_EQ(::chmod((dir / "shared/theirs").c_str(), 0755), 0);
    // Accepted while the folder is still ours, so the refusal below can only come from the change
    // of owner.
    EXPECT_TRUE(platform::OnlyOwnerMayChange(file));
    // Its owner may put anything below it, whoever owns the file.
    ASSERT_EQ(::chown((dir / "shared/theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(platform::OnlyOwnerMayChange(file));
}

} // namespace
