#include "support/temp_dir.h"
#include "update/folder_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
        {"names in other case replace the existing files under their spelling",
         {{"DOWNLOAD.INI", "new ini"}, {"Download.bin", "new bin"}},
         {{"DOWNLOAD.ini", "old ini"}, {"DOWNLOAD.bin", "old bin"}},
         true,
         {{"DOWNLOAD.ini", "new ini"},
          {"DOWNLOAD.bin", "new bin"},
          {"DOWNLOAD.INI", "-"},
          {"Download.bin", "-"}}},
        {"folders in other case are joined",
         {{"diagnostic/CONFIGURE/download/DOWNLOAD.INI", "v2"}, {"diagnostic/new.txt", "n"}},
         {{"Diagnostic/Configure/Download/DOWNLOAD.ini", "v1"}, {"Diagnostic/keep.txt", "k"}},
         true,
         {{"Diagnostic/Configure/Download/DOWNLOAD.ini", "v2"},
          {"Diagnostic/new.txt", "n"},
          {"Diagnostic/keep.txt", "k"},
          {"diagnostic", "-"}}},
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
        for (const auto& [path, bytes] : c.after) {
            if (bytes == "-")
                EXPECT_FALSE(Exists(dir / ("dst/" + path))) << path;
            else
                EXPECT_EQ(ReadFileBytes(dir / ("dst/" + path)), bytes) << path;
        }
    }
}

// A merge that fails on a data file must not leave a version file announcing an image that did not arrive:
// every version file, at any level and in any case, moves only once everything else is in place.
TEST(MergeFolderInto, AFailureOnADataFileLeavesTheOldVersionFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> blocked; // folders standing where a data file goes
    };
    const Case cases[] = {
        {"beside the flat version file", {"DOWNLOAD.bin"}},
        {"beside the nested version file", {"Diagnostic/Configure/Download/DOWNLOAD.bin"}},
        {"in a folder of its own", {"zz/data.bin"}},
        {"in the first folder", {"aa/data.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* folder : {"", "Diagnostic/Configure/Download/"}) {
            dir.Write(std::string("src/") + folder + "DOWNLOAD.ini", "[Info]\nVersion=V2.0.0\n");
            dir.Write(std::string("src/") + folder + "DOWNLOAD.bin", "new image");
            dir.Write(std::string("dst/") + folder + "DOWNLOAD.ini", "[Info]\nVersion=V1.0.0\n");
            dir.Write(std::string("dst/") + folder + "DOWNLOAD.bin", "old image");
        }
        for (const char* folder : {"aa", "zz"})
            dir.Write(std::string("src/") + folder + "/data.bin", "data");
        for (const std::string& blocked : c.blocked) {
            std::filesystem::remove(dir / ("dst/" + blocked));
            std::filesystem::create_directories(dir / ("dst/" + blocked + "/inside"));
        }
        EXPECT_FALSE(MergeFolderInto(dir / "src", dir / "dst"));
        EXPECT_EQ(ReadFileBytes(dir / "dst/DOWNLOAD.ini"), "[Info]\nVersion=V1.0.0\n");
        EXPECT_EQ(ReadFileBytes(dir / "dst/Diagnostic/Configure/Download/DOWNLOAD.ini"),
                  "[Info]\nVersion=V1.0.0\n");
        EXPECT_TRUE(std::filesystem::is_directory(dir / ("dst/" + c.blocked.front() + "/inside")));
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
