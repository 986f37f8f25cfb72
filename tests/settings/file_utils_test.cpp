/*
 * Checks the folder helpers on a real disk: telling a directory from other paths, creating nested
 * folders and deleting a whole tree. Each test works in its own TempDir, where Write supplies the
 * files and dir / name builds the paths. The deletion tests go from removed permissions through
 * plain files and symbolic links to a folder that is swapped during the walk, which the
 * DeleteTreeHook argument makes repeatable.
 */
#include "settings/delete_tree_hook.h"
#include "settings/file_utils.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(DirectoryExistsTest, OnlyDirectoriesCount) {
    TempDir dir;
    const std::string file = dir.Write("f.txt", "x");
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(DirectoryExists(dir / "missing"));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST(CreateDirectoryTreeTest, Cases) {
    TempDir dir;
    const std::string file = dir.Write("file", "x");
    EXPECT_TRUE(CreateDirectoryTree(dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_TRUE(CreateDirectoryTree(dir / "a/b/c/")) << "existing, trailing separator";
    EXPECT_TRUE(CreateDirectoryTree(dir / "a/b"));
    EXPECT_FALSE(CreateDirectoryTree(file)) << "last part is a file";
    EXPECT_FALSE(CreateDirectoryTree(dir / "file/sub")) << "parent is a file";
    EXPECT_FALSE(CreateDirectoryTree("")) << "too short";
    EXPECT_FALSE(CreateDirectoryTree("/")) << "too short";
    EXPECT_TRUE(CreateDirectoryTree("//")) << "the root, which exists";

    // A relative name without a separator that does not exist is not created.
    const std::string saved = fs::current_path();
    // The working directory belongs to the whole process, so it is put back at the end. EXPECT
    // macros do not leave the test, so a failed check here still reaches the line that restores
    // it.
    fs::current_path(dir.path());
    EXPECT_FALSE(CreateDirectoryTree("relative-name"));
    EXPECT_FALSE(Exists(dir / "relative-name"));
    EXPECT_FALSE(CreateDirectoryTree("rel/sub")) << "its parent is such a name";
    EXPECT_FALSE(Exists(dir / "rel"));
    fs::create_directory(dir / "rel");
    EXPECT_TRUE(CreateDirectoryTree("rel/sub/deeper")) << "below an existing relative folder";
    fs::current_path(saved);
}

TEST(DeleteDirectoryTreeTest, RemovesReadOnlyFilesAndFolders) {
    TempDir dir;
    const std::string tree = dir / "tree";
    dir.Write("tree/ro.txt", "x");
    dir.Write("tree/.hidden", "x");
    dir.Write("tree/sub/deeper/file.bin", "x");
    dir.Write("tree/locked/inner.txt", "x");
    fs::permissions(tree + "/ro.txt", fs::perms::owner_read);
    fs::permissions(tree + "/sub/deeper/file.bin", fs::perms::none);
    // Read and execute without write let an ordinary user list the folder but not remove its
    // entries, so inner.txt can go only after the deletion has given write permission back.
    fs::permissions(tree + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    // This comes last: once sub has no permission bits, an ordinary user can no longer reach
    // sub/deeper/file.bin by path to change its mode.
    fs::permissions(tree + "/sub", fs::perms::none);
    EXPECT_TRUE(DeleteDirectoryTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(dir.path()));
}

TEST(DeleteDirectoryTreeTest, FileOrMissingPathIsLeftAlone) {
    TempDir dir;
    const std::string file = dir.Write("file", "keep");
    EXPECT_FALSE(DeleteDirectoryTree(file));
    EXPECT_EQ(ReadFileBytes(file), "keep");
    EXPECT_FALSE(DeleteDirectoryTree(dir / "missing"));
}

TEST(DeleteDirectoryTreeTest, LinksAreRemovedNeverFollowed) {
    TempDir dir;
    const std::string outside = dir.Write("outside/precious.txt", "keep");
    dir.Write("tree/a.txt", "x");
    fs::create_directory_symlink(dir / "outside", dir / "tree/link-to-dir");
    fs::create_symlink(outside, dir / "tree/link-to-file");
    fs::create_directory_symlink(dir / "outside", dir / "top-link");

    EXPECT_FALSE(DeleteDirectoryTree(dir / "top-link")) << "a link is not the directory to empty";
    EXPECT_TRUE(DeleteDirectoryTree(dir / "tree"));
    EXPECT_FALSE(Exists(dir / "tree"));
    // The target is read by its own path, so following either link during the deletion would show
    // here as a lost file.
    EXPECT_EQ(ReadFileBytes(outside), "keep");
}

// Another process swaps a folder of the tree for a link to a victim folder at the moment the deletion reaches
// it: before the folder holding it is listed, or after the folder itself was opened. The victim keeps
// everything; only the link goes.
TEST(DeleteDirectoryTreeTest, AFolderSwappedForALinkMeanwhileNeverLeadsOutside) {
    for (const std::string moment : {"tree", "tree/sub", "tree/sub/deeper"}) {
        SCOPED_TRACE(moment);
        TempDir dir;
        dir.Write("victim/precious.txt", "keep");
        // victim has a subfolder deeper just as tree/sub does, so a deletion that went on by path
        // name after tree/sub was swapped would hit this file.
        dir.Write("victim/deeper/inner.txt", "keep too");
        dir.Write("tree/a.txt", "x");
        dir.Write("tree/sub/b.txt", "x");
        dir.Write("tree/sub/deeper/c.txt", "x");
        // For the moment tree the child tree/sub is replaced, not the root; for the other two it
        // is the very folder the hook was called for.
        const std::string swapped = moment == "tree" ? dir / "tree/sub" : dir / moment;
        bool swappedOnce = false;
        const DeleteTreeHook swap = [&](const std::string& folder) {
            // The flag limits the swap to one call. A second one would try to rename the link onto
            // the existing folder moved, and fs::rename throws on that.
            if (folder != dir / moment || swappedOnce)
                return;
            swappedOnce = true;
            fs::rename(swapped, dir / "moved");
            fs::create_directory_symlink(dir / "victim", swapped);
        };
        DeleteDirectoryTree(dir / "tree", swap);
        // The victim would also be intact if the hook had never been called for this folder, so
        // the test proves something only when the swap took place.
        EXPECT_TRUE(swappedOnce);
        EXPECT_EQ(ReadFileBytes(dir / "victim/precious.txt"), "keep");
        EXPECT_EQ(ReadFileBytes(dir / "victim/deeper/inner.txt"), "keep too");
        EXPECT_FALSE(fs::is_symlink(swapped)) << "the link is removed";
    }
}

} // namespace
