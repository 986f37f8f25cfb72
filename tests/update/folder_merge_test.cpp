#include "support/temp_dir.h"
#include "update/folder_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

TEST(MergeFolderInto, MovesReplacesAndKeeps) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> source;      // "" makes a folder
        std::map<std::string, std::string> destination; // before
        bool ok;
        std::map<std::string, std::string> after; // below destination; "-" must not exist
    };
    const Case cases[] = {
        {"new files and folders",
         {{"DOWNLOAD.bin", "new"}, {"Diagnostic/Configure/Download/DOWNLOAD.ini", "v2"}},
         {{"keep.txt", "k"}},
         true,
         {{"DOWNLOAD.bin", "new"}, {"Diagnostic/Configure/Download/DOWNLOAD.ini", "v2"}, {"keep.txt", "k"}}},
        {"same names replaced",
         {{"DOWNLOAD.bin", "new"}, {"a/b.txt", "B"}},
         {{"DOWNLOAD.bin", "old"}, {"a/b.txt", "b"}, {"a/c.txt", "c"}},
         true,
         {{"DOWNLOAD.bin", "new"}, {"a/b.txt", "B"}, {"a/c.txt", "c"}}},
        {"empty folder", {{"empty", ""}}, {}, true, {}},
        {"a file never replaces a folder",
         {{"a", "file"}},
         {{"a/inside.txt", "i"}},
         false,
         {{"a/inside.txt", "i"}}},
        {"a folder never replaces a file", {{"a/x.txt", "x"}}, {{"a", "file"}}, false, {{"a", "file"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [path, bytes] : c.source) {
            if (bytes.empty())
                std::filesystem::create_directories(dir / ("src/" + path));
            else
                dir.Write("src/" + path, bytes);
        }
        for (const auto& [path, bytes] : c.destination)
            dir.Write("dst/" + path, bytes);
        EXPECT_EQ(MergeFolderInto(dir / "src", dir / "dst"), c.ok);
        for (const auto& [path, bytes] : c.after)
            EXPECT_EQ(ReadFileBytes(dir / ("dst/" + path)), bytes) << path;
    }
}

TEST(MergeFolderInto, MissingSourceFailsAndMissingDestinationIsMade) {
    TempDir dir;
    EXPECT_FALSE(MergeFolderInto(dir / "none", dir / "dst"));
    dir.Write("src/f.txt", "f");
    EXPECT_TRUE(MergeFolderInto(dir / "src", dir / "new/dst"));
    EXPECT_EQ(ReadFileBytes(dir / "new/dst/f.txt"), "f");
}

} // namespace
