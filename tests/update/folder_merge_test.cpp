/*
 * Builds small source and destination trees on disk, merges one into the other with
 * MergeFolderInto and reads back what the destination holds. CheckMerges keeps the general rules
 * as a table, which one test runs in the locale it finds and another under a Turkish one. The
 * other tests cover what fixed results cannot show: an outcome that depends on listing order, how
 * often a folder is listed, when version files move, and a missing source or destination. Trees
 * lie below "src" and "dst" of a TempDir that belongs to one case or test.
 */
#include "support/listing_counter.h"
#include "support/temp_dir.h"
#include "support/turkish_locale.h"
#include "update/folder_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The paths in `after` are looked up one by one, so a name that must be absent needs its own "-"
// entry; entries the table does not name are not compared.
void CheckMerges() {
    struct Case {
        const char* name;
        std::map<std::string, std::string> source;      // "" makes a folder
        // Goes through Write whatever the bytes are, so a folder is put here by naming a file
        // inside it.
        std::map<std::string, std::string> destination; // before
        bool ok;
        std::map<std::string, std::string> after; // below destination; "-" must not exist
    };
    // Where spellings differ, the destination's name stays and the source's bytes win:
    // "DOWNLOAD.INI" with "new ini" over "DOWNLOAD.ini" with "old ini" leaves "DOWNLOAD.ini"
    // holding "new ini". The "-" entries need a file system that tells case apart, since elsewhere
    // "DOWNLOAD.INI" would open the same file.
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
        {"a file whose match in other case is a folder fails",
         {{"BIN", "file"}},
         {{"Bin/inside.txt", "i"}},
         false,
         {{"Bin/inside.txt", "i"}, {"BIN", "-"}}},
        {"a folder whose match in other case is a file fails",
         {{"bin/x.txt", "x"}},
         {{"Bin", "file"}},
         false,
         {{"Bin", "file"}, {"bin", "-"}}},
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
        // With an empty `destination`, as in "empty folder", nothing makes "dst" here and the
        // merge starts without it.
        for (const auto& [path, bytes] : c.destination)
            dir.Write("dst/" + path, bytes);
        // An EXPECT, so the destination is still compared when the result is wrong. The cases that
        // must fail also have to keep what was there, such as "a/inside.txt".
        EXPECT_EQ(MergeFolderInto(dir / "src", dir / "dst"), c.ok);
        for (const auto& [path, bytes] : c.after) {
            if (bytes == "-")
                EXPECT_FALSE(Exists(dir / ("dst/" + path))) << path;
            else
                EXPECT_EQ(ReadFileBytes(dir / ("dst/" + path)), bytes) << path;
        }
    }
}

TEST(MergeFolderInto, MovesReplacesAndKeeps) {
    CheckMerges();
}

// The application sets the user's locale; under a Turkish one the C library pairs "I" with a dotless i.
TEST(MergeFolderInto, MovesReplacesAndKeepsUnderATurkishLocale) {
    // The table has names that depend on this letter: "CONFIGURE" must match "Configure" and
    // "DOWNLOAD.INI" must match "DOWNLOAD.ini", which a comparison by the locale's rules would
    // miss.
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    CheckMerges();
}

// The package itself may hold names that differ only in case: the one moved later finds the earlier one's
// spelling, files and folders alike, so the tool ends with one of each.
TEST(MergeFolderInto, NamesThatDifferOnlyInCaseInThePackageEndAsOne) {
    TempDir dir;
    // Both files hold their own name as bytes, so the result shows which one arrived last.
    dir.Write("src/Info.txt", "Info.txt");
    dir.Write("src/INFO.TXT", "INFO.TXT");
    dir.Write("src/Dir/a.txt", "a");
    dir.Write("src/DIR/b.txt", "b");
    dir.Write("dst/keep.txt", "k");
    // The merge takes the source's entries in the order the folder lists them.
    std::vector<std::string> order;
    // The order is up to the file system, so it is recorded before the merge moves anything and
    // the expected result is worked out from it.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "src"))
        order.push_back(entry.path().filename().string());
    // Gives whichever of the two names comes first in the recorded order, or an empty string when
    // neither was listed.
    auto firstOf = [&](const std::string& a, const std::string& b) {
        for (const std::string& name : order) {
            if (name == a || name == b)
                return name;
        }
        return std::string();
    };
    const std::string file = firstOf("Info.txt", "INFO.TXT");
    const std::string folder = firstOf("Dir", "DIR");

    ASSERT_TRUE(MergeFolderInto(dir / "src", dir / "dst"));
    std::map<std::string, std::string> after;
    // The whole destination is gathered, so a second spelling left beside the first fails the
    // comparison. Folders get "/" as their value, which no file written here holds.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "dst")) {
        const std::string name = std::filesystem::relative(entry.path(), dir / "dst").string();
        after[name] = entry.is_directory() ? "/" : ReadFileBytes(entry.path().string());
    }
    // The first file gives the name and the second the bytes: with "Info.txt" listed first, the
    // destination ends with "Info.txt" holding "INFO.TXT". The folders are joined, so a.txt and
    // b.txt both end under the first folder's spelling.
    const std::string later = file == "Info.txt" ? "INFO.TXT" : "Info.txt";
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"keep.txt", "k"},
                                                         {file, later},
                                                         {folder, "/"},
                                                         {folder + "/a.txt", "a"},
                                                         {folder + "/b.txt", "b"}}))
        << "listed first: " << file << ", " << folder;
}

// Matching names without regard to case must not list a folder for each file moved into it, which costs the
// square of the folder's size: each destination folder is listed once at most, however many files it takes.
TEST(MergeFolderInto, EachFolderIsListedOnceHoweverManyFilesItTakes) {
    constexpr int kFiles = 300;
    TempDir dir;
    for (int i = 0; i < kFiles; ++i)
        dir.Write("src/many/f" + std::to_string(i), std::to_string(i));
    // Brings the total to 301 files. Its match "Old.txt" has another case, so it is found by going
    // through the folder's entries and not by asking for the exact name.
    dir.Write("src/many/OLD.TXT", "new");
    dir.Write("dst/Many/Old.txt", "old");
    int many = 0;
    int top = 0;
    {
        // The counts are copied out while the counter is alive; the block ends before the checks
        // below.
        const ListingCounter listings;
        ASSERT_TRUE(MergeFolderInto(dir / "src", dir / "dst"));
        many = listings.Of(dir / "dst/Many");
        top = listings.Of(dir / "dst");
    }
    EXPECT_EQ(many, 1) << "listings of the folder that took " << kFiles + 1 << " files";
    EXPECT_EQ(top, 1) << "listings of the destination";
    EXPECT_EQ(ReadFileBytes(dir / "dst/Many/Old.txt"), "new");
    EXPECT_EQ(ReadFileBytes(dir / ("dst/Many/f" + std::to_string(kFiles - 1))), std::to_string(kFiles - 1));
    EXPECT_FALSE(Exists(dir / "dst/many"));
}

// A merge that fails on a data file must not leave a version file announcing an image that did not arrive:
// every version file, at any level and in any case, moves only once everything else is in place.
TEST(MergeFolderInto, AFailureOnADataFileLeavesTheOldVersionFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> blocked; // folders standing where a data file goes
    };
    // The blocked file sits at the top, deep down or in a folder of its own, because the rule has
    // to hold wherever the failure comes in the listing order.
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
            // In the "aa" and "zz" cases nothing is there yet, and remove then just returns false.
            // The folder made in its place stops the data file, as a file never replaces a folder.
            std::filesystem::remove(dir / ("dst/" + blocked));
            std::filesystem::create_directories(dir / ("dst/" + blocked + "/inside"));
        }
        EXPECT_FALSE(MergeFolderInto(dir / "src", dir / "dst"));
        // Both version files are checked in each case: a failure at one level must hold back the
        // version file at the other too.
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
    // Neither "new" nor "new/dst" exists, so more than one level has to be made.
    EXPECT_TRUE(MergeFolderInto(dir / "src", dir / "new/dst"));
    EXPECT_EQ(ReadFileBytes(dir / "new/dst/f.txt"), "f");
}

} // namespace
