#include "stand_in_win32.h"

#include "platform/installer_copy.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

// The installer's copy on Windows: alone in a fresh folder of its own below the temporary folder, out of
// every writer's reach while it is held, started from there, and gone when it is no longer needed.

namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(InstallerCopy, AloneInAFreshFolderThatNoWriterReaches) {
    TempDir dir;
    const std::string source = dir.Write("Packages/FIRMWARETOOL_setup.exe", "installer bytes");
    // What the package put beside the installer stays behind.
    dir.Write("Packages/version.dll", "planted");

    std::optional<platform::InstallerCopy> held(std::in_place);
    platform::InstallerCopy& copy = *held;
    ASSERT_TRUE(copy.Make(source));
    ASSERT_TRUE(copy.Held());
    // The system's temporary folder ends with a separator: its parent_path() is the folder itself.
    EXPECT_TRUE(
        fs::equivalent(fs::path(copy.Folder()).parent_path(), fs::temp_directory_path().parent_path()))
        << copy.Folder();
    EXPECT_EQ(fs::path(copy.Path()).parent_path(), fs::path(copy.Folder()));
    EXPECT_EQ(NamesIn(copy.Folder()), std::vector<std::string>{"FIRMWARETOOL_setup.exe"});
    EXPECT_EQ(ReadFileBytes(copy.Path()), "installer bytes");

    // Reading is shared; writing, renaming and deleting are not.
    EXPECT_FALSE(std::ofstream(copy.Path(), std::ios::binary | std::ios::app).is_open());
    std::error_code error;
    fs::rename(copy.Path(), copy.Path() + ".moved", error);
    EXPECT_TRUE(error) << "renamed";
    EXPECT_FALSE(fs::remove(copy.Path(), error)) << "deleted";
    // The source can change: the copy does not.
    dir.Write("Packages/FIRMWARETOOL_setup.exe", "changed");
    EXPECT_EQ(ReadFileBytes(copy.Path()), "installer bytes");

    platform::InstallerCopy second;
    ASSERT_TRUE(second.Make(source));
    EXPECT_NE(second.Folder(), copy.Folder());

    const std::string folder = copy.Folder();
    held.reset();
    EXPECT_FALSE(fs::exists(folder)) << "a copy that never started is removed with its folder";
}

TEST(InstallerCopy, NothingIsLeftOfACopyThatCannotBeMade) {
    TempDir dir;
    platform::InstallerCopy copy;
    EXPECT_FALSE(copy.Make(dir / "Packages/FIRMWARETOOL_setup.exe"));
    EXPECT_FALSE(copy.Held());
    EXPECT_TRUE(copy.Folder().empty());
    fs::create_directories(dir / "Packages/FIRMWARETOOL_setup.exe");
    EXPECT_FALSE(copy.Make(dir / "Packages/FIRMWARETOOL_setup.exe")) << "a folder is no installer";
    EXPECT_TRUE(copy.Folder().empty());
}

// The shell starts the copy, in its own folder; the copy stays while the installer runs, and the next copy
// made removes it once it has ended.
TEST(InstallerCopy, StartedFromItsOwnFolderAndRemovedLater) {
    TempDir dir;
    const std::string report = dir / "report.txt";
    ReportStandInsTo(report);
    HoldStandInsUntil(dir / "release");
    const std::string source = dir.Write("Packages/FIRMWARETOOL_setup.exe", ReadFileBytes(StandIn("")));
    std::string folder;
    {
        platform::InstallerCopy copy;
        ASSERT_TRUE(copy.Make(source));
        folder = copy.Folder();
        ASSERT_TRUE(copy.Start());
        const std::optional<StandInReport> ran = WaitForStandIn(report);
        ASSERT_TRUE(ran) << "the installer did not run";
        EXPECT_TRUE(SamePath(ran->path, copy.Path())) << ran->path;
        EXPECT_TRUE(SamePath(ran->folder, copy.Folder())) << ran->folder;
    }
    {
        platform::InstallerCopy next;
        ASSERT_TRUE(next.Make(source));
        EXPECT_TRUE(fs::exists(folder)) << "a running installer's copy was taken from under it";
    }
    dir.Write("release", "");
    HoldStandInsUntil({});
    for (int i = 0; i < 100 && fs::exists(folder); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        platform::InstallerCopy next;
        ASSERT_TRUE(next.Make(source));
    }
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
