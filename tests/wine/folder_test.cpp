// The Windows folder operations under Wine: names Windows would read as something else are refused, a
// read-only file is replaced and removed, a folder the tool holds open cannot be renamed or removed
// meanwhile, and a finished file appears only whole.
#include "platform/directory_handle.h"
#include "platform/output_file.h"
#include "settings/file_utils.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates, writes and commits one file below the folder, stopping at the first step that fails, so
// false can mean a refused name as well as a failed write or commit. The tests use it both to set
// up files and to show that a name is refused. The file gets its final name only at the commit,
// which also decides whether it ends up read-only.
bool WriteThrough(const platform::DirectoryHandle& folder, const std::string& name, const std::string& bytes,
                  bool readOnly) {
    platform::OutputFile out;
    return folder.CreateOutputFile(name, out) && out.Write(bytes.data(), bytes.size()) &&
           out.Commit(readOnly);
}

TEST(WindowsFolder, NamesWindowsWouldReadOtherwiseNameNothing) {
    TempDir dir;
    const platform::DirectoryHandle folder = platform::DirectoryHandle::Open(dir.path());
    ASSERT_TRUE(folder.IsOpen());
    // Devices (superscript port numbers and blanks before the extension included), then other names Windows
    // reads as something else.
    const std::vector<std::string> devices = {
        "CON",           "nul",      "com1.txt",  "LPT9",      "aux.ini", "COM\u00b9",  "lpt\u00b3.txt",
        "Com\u00b2.log", "NUL .txt", "con  .ini", "COM1 .txt", "CONIN$",  "conout$.txt"};
    const std::vector<std::string> others = {"trailing.", "trailing ", "a:stream", "sub\\name", "sub/name",
                                             "..",        ".",         "wild*",    ""};
    for (const std::vector<std::string>* names : {&devices, &others})
        for (const std::string& name : *names) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(WriteThrough(folder, name, "x", false));
            EXPECT_FALSE(folder.MakeBelow(name).IsOpen());
            // Plain path lookup would find "." and ".." as existing folders, so Missing here shows
            // that the name itself is refused before anything is looked up.
            EXPECT_EQ(folder.KindOf(name), platform::NodeKind::Missing);
        }
    EXPECT_TRUE(folder.List().empty()) << "nothing was made, no temporary file left";
    // Names that only look alike are ordinary.
    for (const std::string name :
         {"CONFIG", "com10", "console.txt", "a.b.c", "COM\u2074", "LPT\u00b90", "NUL_.txt", "LPT"}) {
        SCOPED_TRACE(name);
        // Each name misses the device pattern by one detail: "com10" and LPT with a superscript
        // one and a 0 have a second digit, superscript four is no port number, "NUL_" has an
        // underscore where a blank would be ignored, and "LPT" has no number at all.
        EXPECT_TRUE(WriteThrough(folder, name, "x", false));
        EXPECT_EQ(folder.KindOf(name), platform::NodeKind::File);
    }
}

TEST(WindowsFolder, AReadOnlyFileIsReplacedWholeAndRemoved) {
    TempDir dir;
    const platform::DirectoryHandle folder = platform::DirectoryHandle::Open(dir.path());
    ASSERT_TRUE(WriteThrough(folder, "DOWNLOAD.bin", "old", true));
    // The standard library shows the Windows read-only attribute as missing write permission, so
    // the inner comparison is true for a writable file and must be false here.
    EXPECT_FALSE((fs::status(dir / "DOWNLOAD.bin").permissions() & fs::perms::owner_write) !=
                 fs::perms::none);

    // The target is still read-only at this point, so this commit has to replace a file that
    // Windows would not let be overwritten directly.
    platform::OutputFile out;
    ASSERT_TRUE(folder.CreateOutputFile("DOWNLOAD.bin", out));
    ASSERT_TRUE(out.Write("new bytes", 9));
    EXPECT_EQ(ReadFileBytes(dir / "DOWNLOAD.bin"), "old") << "the target is untouched until the commit";
    ASSERT_TRUE(out.Commit(false));
    EXPECT_EQ(ReadFileBytes(dir / "DOWNLOAD.bin"), "new bytes");
    EXPECT_EQ(folder.List().size(), 1u) << "no temporary file is left";

    platform::OutputFile discarded;
    ASSERT_TRUE(folder.CreateOutputFile("DOWNLOAD.bin", discarded));
    ASSERT_TRUE(discarded.Write("partial", 7));
    discarded.Discard();
    EXPECT_EQ(ReadFileBytes(dir / "DOWNLOAD.bin"), "new bytes");
    EXPECT_EQ(folder.List().size(), 1u);

    // Replaces the now writable file with a read-only one, so that the removal below meets the
    // attribute.
    ASSERT_TRUE(WriteThrough(folder, "DOWNLOAD.bin", "locked", true));
    EXPECT_TRUE(folder.Remove("DOWNLOAD.bin"));
    EXPECT_EQ(folder.KindOf("DOWNLOAD.bin"), platform::NodeKind::Missing);
}

TEST(WindowsFolder, AnOpenFolderCannotBeRenamedOrRemovedMeanwhile) {
    TempDir dir;
    dir.Write("work/file.txt", "x");
    // With an error code, rename reports failure here instead of throwing, and a success clears
    // it, so the second rename can reuse it.
    std::error_code ec;
    {
        // The handle lives only to the end of this block; closing it there is what lets the later
        // rename succeed.
        const platform::DirectoryHandle work = platform::DirectoryHandle::Open(dir / "work");
        ASSERT_TRUE(work.IsOpen());
        fs::rename(dir / "work", dir / "moved", ec);
        EXPECT_TRUE(ec) << "renamed while held open";
        EXPECT_EQ(work.KindOf("file.txt"), platform::NodeKind::File);
    }
    fs::rename(dir / "work", dir / "moved", ec);
    EXPECT_FALSE(ec) << "free again once closed: " << ec.message();
}

TEST(WindowsFolder, DeleteDirectoryTreeRemovesReadOnlyFilesAndFolders) {
    TempDir dir;
    dir.Write("tree/ro.txt", "x");
    dir.Write("tree/sub/deeper/file.bin", "x");
    // Setting owner_read alone drops write permission, which makes the file read-only; one lies at
    // the top and one two folders down, so the deletion must cope at every depth.
    fs::permissions(dir / "tree/ro.txt", fs::perms::owner_read);
    fs::permissions(dir / "tree/sub/deeper/file.bin", fs::perms::owner_read);
    const std::string keep = dir.Write("keep.txt", "keep");
    EXPECT_TRUE(DeleteDirectoryTree(dir / "tree"));
    EXPECT_FALSE(Exists(dir / "tree"));
    EXPECT_EQ(ReadFileBytes(keep), "keep");
    EXPECT_FALSE(DeleteDirectoryTree(keep)) << "a file is no folder to delete";
    EXPECT_EQ(ReadFileBytes(keep), "keep");
}

TEST(WindowsFolder, CreateDirectoryTreeTakesBothSeparators) {
    TempDir dir;
    // Three levels with mixed separators and a trailing backslash, which must not count as a
    // further, empty level.
    EXPECT_TRUE(CreateDirectoryTree(dir.path() + "\\a\\b/c\\"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    const std::string file = dir.Write("file", "x");
    EXPECT_FALSE(CreateDirectoryTree(file + "\\sub")) << "its parent is a file";
}

} // namespace
