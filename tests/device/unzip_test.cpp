/*
 * Extracts archives made to order and compares the resulting file tree, so that a stray, missing
 * or half-written file shows up as well as wrong content. BuildZip turns a ZipLayout into an
 * archive, UnzipToFolder unpacks it, and TreeOf lists the outcome for comparison with an expected
 * map of names to data. The archives are kept apart from the box that holds the destination, so
 * they do not appear in the box's tree. Pauses between attempts go through a callback, so retries
 * cost no time here and can be counted or used to change the folder in between.
 */
#include "device/unzip.h"
#include "device/unzip_wait.h"
#include "device/zip_entry_name.h"

#include "support/listing_counter.h"
#include "support/turkish_locale.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

const UnzipWait kNoWait = [](std::chrono::milliseconds) {};

// The destination sits two levels down in a box, so that anything escaping it shows up in the box's tree.
struct Extraction : ::testing::Test {
    TempDir archives;
    TempDir box;
    // Built from box, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    std::string dest = box / "a/b/dest";

    // Makes the parents but not the destination itself, which UnzipToFolder must create when it is
    // missing.
    void SetUp() override { fs::create_directories(box / "a/b"); }

    bool Extract(const ZipLayout& layout) {
        return UnzipToFolder(BuildZip(archives, "t.zip", layout), dest, kNoWait);
    }

    // The box's tree: the two folders above the destination and the given tree inside it.
    Tree Boxed(const Tree& inside) const {
        // Folder names end in a slash and have empty data, and file names map to their content.
        // With {"f", "1"} inside, the tree gains "a/b/dest/f" with "1" beside the three folders.
        Tree tree{{"a/", ""}, {"a/b/", ""}, {"a/b/dest/", ""}};
        for (const auto& [name, data] : inside)
            tree["a/b/dest/" + name] = data;
        return tree;
    }
};

TEST(CleanEntryNameTest, Cases) {
    // Each stored name is cut into parts at either kind of separator. Empty parts and "." vanish,
    // a leading letter with a colon is dropped, and ".." discards all that came before it:
    // "a/b/../c" gives "c", not "a/c". An empty result means that nothing usable is left.
    const struct {
        const char* stored;
        const char* cleaned;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"dir/sub/f.txt", "dir/sub/f.txt"},
        {"dir\\sub\\f.txt", "dir/sub/f.txt"},
        {"../x", "x"},
        {"a/../../x", "x"},
        {"..\\x", "x"},
        {"/x", "x"},
        {"\\x", "x"},
        {"C:x", "x"},
        {"C:\\x", "x"},
        {"C:/../x", "x"},
        {"//server/share/x", "server/share/x"},
        {"a/b/../c", "c"},   // everything up to the step up goes, not just one level
        {"a\\b/..\\c", "c"}, // mixed separators
        {"../../../../etc/x", "etc/x"},
        {"./a/./b", "a/b"},
        {"a//b", "a/b"},
        {"a/..", ""},
        {"..", ""},
        {"../", ""},
        {"C:", ""},
        {"/", ""},
        {"...", "..."}, // a real name, not a step up
        {"a..b/c", "a..b/c"},
        {"a:b", "b"}, // a drive-letter form, removed like one
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanEntryName(c.stored), c.cleaned) << c.stored;

    // A NUL ends the name, so what follows cannot hide a step up from the cleaning.
    EXPECT_EQ(CleanEntryName(std::string("ok/..\0tail", 10)), "");
    // The length is passed because std::string would otherwise stop at the NUL inside the literal.
    // Cut there, this name is "x" and the one before it "ok/..", which cleans to nothing.
    EXPECT_EQ(CleanEntryName(std::string("x\0/../../y", 10)), "x");
}

TEST_F(Extraction, StoredDeflatedFoldersAndContent) {
    const std::string big(100000, 'z'); // spans several 16 KiB pieces
    ZipLayout layout;
    // Unix hosts keep the file mode in the upper 16 bits of the attributes, 040755 being a folder;
    // 0x10 is the DOS folder bit. The folder docs/deep has no entry and must be made on the way to
    // inner.bin.
    layout.entries = {{.name = "top.txt", .data = "top"},
                      {.name = "docs/", .data = "", .attr = (040755u << 16) | 0x10},
                      {.name = "docs/deep/inner.bin", .data = big, .deflated = true},
                      {.name = "empty.txt", .data = ""}};
    ASSERT_TRUE(Extract(layout));
    EXPECT_EQ(TreeOf(box.path()), Boxed({{"top.txt", "top"},
                                         {"docs/", ""},
                                         {"docs/deep/", ""},
                                         {"docs/deep/inner.bin", big},
                                         {"empty.txt", ""}}));
}

TEST_F(Extraction, Zip64Headers) {
    ZipLayout layout;
    layout.zip64 = true;
    layout.entries = {{.name = "s", .data = "stored"},
                      {.name = "d/e", .data = std::string(40000, 'r'), .deflated = true}};
    ASSERT_TRUE(Extract(layout));
    EXPECT_EQ(TreeOf(box.path()), Boxed({{"s", "stored"}, {"d/", ""}, {"d/e", std::string(40000, 'r')}}));
}

TEST_F(Extraction, DestinationIsMadeOneLevelOnly) {
    ZipLayout layout;
    layout.entries = {{.name = "f", .data = "1"}};
    // Both "missing" and "dest" would have to be made here. The extraction must fail without
    // leaving even the first of them behind.
    EXPECT_FALSE(UnzipToFolder(BuildZip(archives, "t.zip", layout), box / "missing/dest", kNoWait));
    EXPECT_FALSE(Exists(box / "missing"));
    EXPECT_TRUE(UnzipToFolder(BuildZip(archives, "t.zip", layout), dest + "/", kNoWait))
        << "trailing separator";
    EXPECT_EQ(ReadFileBytes(dest + "/f"), "1");
}

TEST_F(Extraction, EscapingNamesLandInside) {
    const char* probe = "/fwtool_zip_slip_probe";
    ZipLayout layout;
    layout.entries = {{.name = "../up1", .data = "1"},
                      {.name = "a/../../up2", .data = "2"},
                      {.name = "..\\up3", .data = "3"},
                      {.name = probe, .data = "4"},
                      {.name = "\\back", .data = "5"},
                      {.name = "C:drive", .data = "6"},
                      {.name = "C:\\drive2", .data = "7"},
                      {.name = "../../../../../../tmp/deep", .data = "8"},
                      {.name = "../", .data = "", .attr = 040755u << 16}};
    ASSERT_TRUE(Extract(layout));
    // Skipping the first character of the probe drops its slash, giving the name the file must
    // have inside the destination. The folder entry "../" cleans to nothing and adds nothing, and
    // unlike a file with such a name it does not make the extraction fail.
    EXPECT_EQ(TreeOf(box.path()), Boxed({{"up1", "1"},
                                         {"up2", "2"},
                                         {"up3", "3"},
                                         {probe + 1, "4"},
                                         {"back", "5"},
                                         {"drive", "6"},
                                         {"drive2", "7"},
                                         {"tmp/", ""},
                                         {"tmp/deep", "8"}}));
    EXPECT_FALSE(Exists(probe));
}

TEST_F(Extraction, FileNameThatCleansToNothingFails) {
    for (const char* name : {"..", "C:", "a/.."}) {
        ZipLayout layout;
        layout.entries = {
            {.name = "first", .data = "1"}, {.name = name, .data = "x"}, {.name = "after", .data = "2"}};
        EXPECT_FALSE(Extract(layout)) << name;
        // What came before the failing entry stays; nothing after it is written.
        EXPECT_EQ(TreeOf(box.path()), Boxed({{"first", "1"}})) << name;
        fs::remove_all(dest);
    }
}

TEST_F(Extraction, SymbolicLinkEntryBecomesPlainFile) {
    fs::create_directories(box / "outside");
    ZipLayout layout;
    // Mode 0120777 marks a symbolic link, whose data is its target. If the link were made,
    // link/escaped would land in box/outside; as a plain file it just holds the target's text.
    layout.entries = {{.name = "link", .data = "../../../outside", .attr = 0120777u << 16},
                      {.name = "link/escaped", .data = "x"}};
    // The second entry then meets a file where its folder would be, and fails rather than go anywhere else.
    EXPECT_FALSE(Extract(layout));
    Tree expected = Boxed({{"link", "../../../outside"}});
    expected["outside/"] = "";
    EXPECT_EQ(TreeOf(box.path()), expected);
}

TEST_F(Extraction, ExistingLinksInTheDestinationAreNeverFollowed) {
    fs::create_directories(box / "outside");
    box.Write("outside/victim", "keep");
    fs::create_directories(dest);
    fs::create_symlink(box / "outside", dest + "/dirlink");
    fs::create_symlink(box / "outside/victim", dest + "/filelink");

    ZipLayout replaced;
    replaced.entries = {{.name = "filelink", .data = "new"}};
    ASSERT_TRUE(Extract(replaced));
    EXPECT_EQ(ReadFileBytes(box / "outside/victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(dest + "/filelink"));
    EXPECT_EQ(ReadFileBytes(dest + "/filelink"), "new");

    ZipLayout through;
    through.entries = {{.name = "dirlink/victim", .data = "evil"}};
    EXPECT_FALSE(Extract(through));
    EXPECT_EQ(TreeOf(box / "outside"), (Tree{{"victim", "keep"}}));
}

// Another process swaps the entry's folder for a link to a victim folder after the folder was checked and
// before the file is written: the file goes where the opened folder went, and the victim stays as it was.
TEST_F(Extraction, AFolderSwappedForALinkBeforeTheWriteNeverLeadsOutside) {
    fs::create_directories(box / "outside");
    box.Write("outside/victim", "keep");
    ZipLayout layout;
    layout.entries = {{.name = "sub/first", .data = "1"}, {.name = "sub/victim", .data = "evil"}};
    // The hook is called with the entry's path below the destination before the write. It acts on
    // the second entry alone, when "sub" exists and has been used once already.
    UnzipHooks hooks{kNoWait, [&](const std::string& relative) {
                         if (relative != "sub/victim")
                             return;
                         fs::rename(dest + "/sub", box / "moved");
                         fs::create_directory_symlink(box / "outside", dest + "/sub");
                     }};
    // The result is not checked, as the test is about where the data lands. A file created
    // relative to the opened folder follows that folder through the rename, so "evil" turns up in
    // box/moved and not behind the link.
    UnzipToFolder(BuildZip(archives, "t.zip", layout), dest, hooks);
    EXPECT_EQ(TreeOf(box / "outside"), (Tree{{"victim", "keep"}}));
    EXPECT_EQ(ReadFileBytes(box / "moved/victim"), "evil");
}

// An entry whose name matches an existing file or folder without regard to case replaces or joins it under
// the existing spelling; the tool looks its files up that way and would otherwise keep reading the old one.
TEST_F(Extraction, NamesInOtherCaseReplaceOrJoinTheExistingOnes) {
    box.Write("a/b/dest/Download/DOWNLOAD.ini", "old ini");
    box.Write("a/b/dest/Download/DOWNLOAD.bin", "old bin");
    box.Write("a/b/dest/Download/keep.txt", "k");
    ZipLayout layout;
    // Download keeps its spelling although the entries write it in three other ways. Sub is new:
    // the entry that makes it sets the spelling, and "download/sub/Y.txt" then joins it.
    layout.entries = {{.name = "DOWNLOAD/", .attr = 040755u << 16},
                      {.name = "download/DOWNLOAD.INI", .data = "new ini"},
                      {.name = "DOWNLOAD/Download.bin", .data = "new bin"},
                      {.name = "DownLoad/Sub/x.txt", .data = "x"},
                      {.name = "download/sub/Y.txt", .data = "y"}};
    ASSERT_TRUE(Extract(layout));
    EXPECT_EQ(TreeOf(dest), (Tree{{"Download/", ""},
                                  {"Download/DOWNLOAD.ini", "new ini"},
                                  {"Download/DOWNLOAD.bin", "new bin"},
                                  {"Download/keep.txt", "k"},
                                  {"Download/Sub/", ""},
                                  {"Download/Sub/x.txt", "x"},
                                  {"Download/Sub/Y.txt", "y"}}));
}

// Each case starts from `before` below the destination ("x/" a folder) and compares the destination's whole
// tree after. Every name holds an "I" or "i", which a Turkish locale's case folding would not pair.
struct CaseMatch {
    const char* what;
    Tree before;
    std::vector<ZipEntrySpec> entries;
    bool ok;
    Tree after;
};

const ZipEntrySpec kFolder{.attr = 040755u << 16};

ZipEntrySpec FolderEntry(const char* name) {
    ZipEntrySpec entry = kFolder;
    entry.name = name;
    return entry;
}

// An exact match comes before one in other case, so with "item" and "ITEM" both present each entry
// reaches its own file. Kinds must agree too: a file entry does not take a folder's place, nor a
// folder entry a file's. Names made by the archive count like those that were there before, as the
// rows with an empty starting tree show.
const CaseMatch kCaseMatches[] = {
    {"an entry in other case takes the existing file's place under its spelling",
     {{"CONFIG.INI", "old"}},
     {{.name = "config.ini", .data = "new"}},
     true,
     {{"CONFIG.INI", "new"}}},
    {"two entries that differ only in case: the second finds the first one's spelling",
     {},
     {{.name = "Info.txt", .data = "1"}, {.name = "INFO.TXT", .data = "2"}},
     true,
     {{"Info.txt", "2"}}},
    {"folders the archive makes are found in other case by later entries, at every level",
     {},
     {{.name = "Dir/a", .data = "a"},
      {.name = "DIR/b", .data = "b"},
      {.name = "dir/Inner/c", .data = "c"},
      FolderEntry("DIR/INNER/"),
      {.name = "diR/inneR/d", .data = "d"}},
     true,
     {{"Dir/", ""},
      {"Dir/a", "a"},
      {"Dir/b", "b"},
      {"Dir/Inner/", ""},
      {"Dir/Inner/c", "c"},
      {"Dir/Inner/d", "d"}}},
    {"an existing folder in other case is joined",
     {{"Bin/", ""}, {"Bin/old", "o"}},
     {{.name = "BIN/new", .data = "n"}},
     true,
     {{"Bin/", ""}, {"Bin/old", "o"}, {"Bin/new", "n"}}},
    {"a file entry whose match in other case is a folder fails",
     {{"Bin/", ""}, {"Bin/inside", "i"}},
     {{.name = "BIN", .data = "x"}},
     false,
     {{"Bin/", ""}, {"Bin/inside", "i"}}},
    {"a file entry below a name whose match in other case is a file fails",
     {{"Bin", "file"}},
     {{.name = "bin/x", .data = "x"}},
     false,
     {{"Bin", "file"}}},
    {"a folder entry whose match in other case is a file fails",
     {{"Bin", "file"}},
     {FolderEntry("BIN/")},
     false,
     {{"Bin", "file"}}},
    {"the name as written wins over the same name in other case",
     {{"item", "lower"}, {"ITEM", "upper"}},
     {{.name = "ITEM", .data = "new"}, {.name = "item", .data = "newer"}},
     true,
     {{"item", "newer"}, {"ITEM", "new"}}},
    {"a file made by the archive is found in other case after a file written elsewhere",
     {},
     {{.name = "Info", .data = "1"}, {.name = "sub/x", .data = "x"}, {.name = "INFO", .data = "2"}},
     true,
     {{"Info", "2"}, {"sub/", ""}, {"sub/x", "x"}}},
};

void CheckCaseMatches(Extraction& t) {
    for (const CaseMatch& c : kCaseMatches) {
        SCOPED_TRACE(c.what);
        fs::remove_all(t.dest);
        fs::create_directories(t.dest);
        // A Tree is sorted, which puts "Bin/" before "Bin/inside", so a folder exists before its
        // files are written.
        for (const auto& [name, data] : c.before) {
            if (name.back() == '/')
                fs::create_directories(t.dest + "/" + name);
            else
                t.box.Write("a/b/dest/" + name, data);
        }
        ZipLayout layout;
        layout.entries = c.entries;
        EXPECT_EQ(t.Extract(layout), c.ok);
        EXPECT_EQ(TreeOf(t.dest), c.after);
    }
}

TEST_F(Extraction, NamesInOtherCaseCases) {
    CheckCaseMatches(*this);
}

// The application sets the user's locale; under a Turkish one the C library pairs "I" with a dotless i.
TEST_F(Extraction, NamesInOtherCaseCasesUnderATurkishLocale) {
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    CheckCaseMatches(*this);
}

// Of several existing names that differ only in case, the first the folder lists takes every entry that
// matches none exactly, for the whole extraction.
TEST_F(Extraction, TheFirstListedOfSeveralSpellingsTakesEveryMatch) {
    const std::vector<std::string> spellings = {"Info.txt", "INFO.TXT", "info.txt", "iNfO.TxT"};
    for (const std::string& name : spellings)
        box.Write("a/b/dest/" + name, name);
    // The order of a folder's listing is up to the file system, so the test asks for it instead of
    // assuming one.
    const std::string first = fs::directory_iterator(dest)->path().filename().string();
    ZipLayout layout;
    // Neither "INFO.txt" nor "info.TXT" equals one of the four spellings, so both go to the first
    // listed file. It holds "1" and then "2", and the other three keep their content.
    layout.entries = {
        {.name = "INFO.txt", .data = "1"}, {.name = "other", .data = "o"}, {.name = "info.TXT", .data = "2"}};
    ASSERT_TRUE(Extract(layout));
    Tree expected{{"other", "o"}};
    for (const std::string& name : spellings)
        expected[name] = name == first ? "2" : name;
    EXPECT_EQ(TreeOf(dest), expected) << "first listed: " << first;
}

// Matching names without regard to case must not list a folder for each entry written into it, which costs
// the square of the folder's size: each folder is listed once at most, however many entries it takes.
TEST_F(Extraction, EachFolderIsListedOnceHoweverManyEntriesItTakes) {
    constexpr int kEntries = 300;
    box.Write("a/b/dest/Many/Old.txt", "old");
    ZipLayout layout;
    for (int i = 0; i < kEntries; ++i)
        layout.entries.push_back({.name = "many/f" + std::to_string(i), .data = std::to_string(i)});
    layout.entries.push_back({.name = "MANY/OLD.TXT", .data = "new"});
    layout.entries.push_back({.name = "top.txt", .data = "t"});
    const std::string archive = BuildZip(archives, "t.zip", layout);

    int many = 0;
    int top = 0;
    {
        // The counts are read inside this scope, right after the extraction and before TreeOf
        // lists the same folders for the comparison.
        const ListingCounter listings;
        ASSERT_TRUE(UnzipToFolder(archive, dest, kNoWait));
        many = listings.Of(dest + "/Many");
        top = listings.Of(dest);
    }
    EXPECT_EQ(many, 1) << "listings of the folder that took " << kEntries + 1 << " entries";
    EXPECT_EQ(top, 1) << "listings of the destination";
    const Tree tree = TreeOf(dest);
    // The 300 new files, Many/, Old.txt and top.txt make 303. MANY/OLD.TXT replaces Old.txt and so
    // adds no name.
    EXPECT_EQ(tree.size(), static_cast<size_t>(kEntries) + 3) << "Many/, its files, top.txt";
    EXPECT_EQ(tree.at("Many/Old.txt"), "new");
    EXPECT_EQ(tree.at("Many/f299"), "299");
}

TEST_F(Extraction, AttributesByHost) {
    ZipLayout layout;
    // For a Unix host the mode in the upper 16 bits decides: 0100444 has no write bit, so that
    // file ends up read-only. For the other hosts listed the low DOS bits do, 0x01 for read-only
    // and 0x10 for a folder, while hidden and system (0x02 and 0x04) leave the file writable.
    layout.entries = {
        {.name = "unix_ro", .data = "a", .attr = 0100444u << 16},
        {.name = "unix_rw", .data = "b", .attr = 0100600u << 16},
        {.name = "unix_dir", .data = "", .attr = 040555u << 16}, // a folder by its mode alone
        {.name = "dos_ro", .data = "c", .system = 0, .attr = 0x01 | 0x20},
        {.name = "dos_hidden_system", .data = "d", .system = 0, .attr = 0x02 | 0x04},
        {.name = "dos_dir", .data = "", .system = 0, .attr = 0x10},
        {.name = "ntfs_ro", .data = "e", .system = 11, .attr = 0x01},
        {.name = "vfat_dir", .data = "", .system = 14, .attr = 0x10},
        {.name = "mac_ro", .data = "f", .system = 7, .attr = 0x01},
        // A Unix host ignores the DOS bits.
        {.name = "unix_dos_bits", .data = "g", .attr = (0100644u << 16) | 0x01},
    };
    ASSERT_TRUE(Extract(layout));
    const struct {
        const char* name;
        bool directory;
        bool writable;
    } expected[] = {{"unix_ro", false, false},          {"unix_rw", false, true},
                    {"unix_dir", true, true},           {"dos_ro", false, false},
                    {"dos_hidden_system", false, true}, {"dos_dir", true, true},
                    {"ntfs_ro", false, false},          {"vfat_dir", true, true},
                    {"mac_ro", false, false},           {"unix_dos_bits", false, true}};
    for (const auto& e : expected) {
        struct stat st {};
        ASSERT_EQ(lstat((dest + "/" + e.name).c_str(), &st), 0) << e.name;
        EXPECT_EQ(S_ISDIR(st.st_mode), e.directory) << e.name;
        if (!e.directory) {
            EXPECT_EQ((st.st_mode & 0222) != 0, e.writable) << e.name;
        }
    }
}

TEST_F(Extraction, ReadOnlyFileAtTargetIsReplaced) {
    fs::create_directories(dest);
    box.Write("a/b/dest/f", "old");
    // A user other than root cannot open this file for writing any more. Replacing it still works,
    // because that needs write permission on the folder, not on the file.
    fs::permissions(dest + "/f", fs::perms::owner_read);
    ZipLayout layout;
    layout.entries = {{.name = "f", .data = "new"}};
    ASSERT_TRUE(Extract(layout));
    EXPECT_EQ(ReadFileBytes(dest + "/f"), "new");
}

std::time_t Local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0, so January 2020 is stored as 120 and 0.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value leaves it to mktime to find out whether daylight saving time applied on
    // that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// "UT" field: id 5455, length, flags, then the announced times little-endian.
std::string UtField(unsigned flags, std::initializer_list<std::uint32_t> times) {
    static const char* hex = "0123456789abcdef";
    std::string bytes;
    // Writes the lowest byte first, each as two hex digits with the high half leading: 0x5455 in
    // two bytes becomes "5554".
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i, v >>= 8) {
            bytes += hex[(v >> 4) & 0xF];
            bytes += hex[v & 0xF];
        }
    };
    put(0x5455, 2);
    // One flag byte and four bytes per time: with two times the length is 9, written as "0900".
    put(static_cast<std::uint32_t>(1 + 4 * times.size()), 2);
    // Bit 0 announces a modification time and bit 1 an access time, so 3 is followed by both, in
    // that order.
    put(flags, 1);
    for (const std::uint32_t t : times)
        put(t, 4);
    return bytes;
}

TEST_F(Extraction, TimesFromDosDateAndExtendedTimestamp) {
    // Its own length field says two bytes, "0200", so a reader must step over "abcd" to reach the
    // field behind it.
    const std::string otherField = "cafe0200abcd"; // an unknown extra block before "UT"
    ZipLayout layout;
    layout.entries = {
        {.name = "dos", .data = "1"}, // default date 2020-01-02 03:04:06
        {.name = "ut_both",
         .data = "2",
         .extraHex = UtField(3, {1500000000, 1600000000}),
         .centralExtraHex = UtField(3, {1500000000, 1600000000})},
        {.name = "ut_mtime_after_other", .data = "3", .extraHex = otherField + UtField(1, {1400000000})},
        {.name = "ut_access_only", .data = "4", .extraHex = UtField(2, {1300000000})},
    };
    ASSERT_TRUE(Extract(layout));
    // DOS dates are local time in steps of two seconds, hence the conversion through Local and the
    // even second. The extended timestamps are seconds since 1970 in UTC and are compared as they
    // stand.
    const std::time_t dos = Local(2020, 1, 2, 3, 4, 6);
    // A time that the extended field does not announce falls back on the DOS date: ut_access_only
    // has its own access time, but dos as its modification time.
    const struct {
        const char* name;
        std::time_t modification;
        std::time_t access;
    } expected[] = {{"dos", dos, dos},
                    {"ut_both", 1500000000, 1600000000},
                    {"ut_mtime_after_other", 1400000000, dos},
                    {"ut_access_only", dos, 1300000000}};
    for (const auto& e : expected) {
        struct stat st {};
        // The files are not read before this, because reading can update the access time being
        // compared.
        ASSERT_EQ(stat((dest + "/" + e.name).c_str(), &st), 0) << e.name;
        EXPECT_EQ(st.st_mtime, e.modification) << e.name;
        EXPECT_EQ(st.st_atime, e.access) << e.name;
    }
}

TEST_F(Extraction, DamagedEntriesFailAndLeaveNoCorruptFile) {
    fs::create_directories(dest);
    // Present before the extraction so that the test can see it survive: the new data may take its
    // place only once it has proved sound.
    box.Write("a/b/dest/victim", "good old content");
    const struct {
        const char* what;
        bool deflated;
    } cases[] = {{"stored data with a bad CRC", false}, {"deflated data that cannot be inflated", true}};
    for (const auto& c : cases) {
        ZipLayout layout;
        layout.entries = {{.name = "ok", .data = "fine"},
                          {.name = "victim", .data = std::string(5000, 'q'), .deflated = c.deflated}};
        // The entry before it is intact, so "ok" is written while the extraction as a whole fails.
        // Comparing the whole tree also shows that no partial file is left beside the old one.
        layout.corruptFirstByteOf = "victim";
        EXPECT_FALSE(Extract(layout)) << c.what;
        EXPECT_EQ(TreeOf(box.path()), Boxed({{"ok", "fine"}, {"victim", "good old content"}})) << c.what;
    }
}

TEST_F(Extraction, EncryptedEntryFails) {
    box.Write("plain.txt", "secret data");
    const std::string archive = archives / "enc.zip";
    // The archive comes from the zip program, which has to be installed. Changing into the folder
    // first stores the name as plain.txt without a path.
    const std::string command = "cd '" + box.path() + "' && zip -q -P pw '" + archive + "' plain.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::remove(box / "plain.txt");
    EXPECT_FALSE(UnzipToFolder(archive, dest, kNoWait));
    EXPECT_FALSE(Exists(dest + "/plain.txt"));
}

TEST_F(Extraction, ArchivesThatCannotBeRead) {
    ZipLayout whole;
    whole.entries = {{.name = "one", .data = std::string(3000, 'a')}, {.name = "two", .data = "b"}};
    const std::string good = BuildZip(archives, "good.zip", whole);
    const auto size = static_cast<long>(fs::file_size(good));

    ZipLayout cut = whole;
    // The end record of a ZIP is 22 bytes without a comment, so cutting 30 bytes removes it and
    // reaches into the directory before it.
    cut.truncateTo = size - 30; // into the central directory
    ZipLayout cutData = whole;
    cutData.truncateTo = 1000; // into the first entry's data, no directory left
    const std::string notZip = archives.Write("not.zip", std::string(2000, 'x'));
    const std::string empty = archives.Write("empty.zip", "");

    for (const std::string& archive :
         {BuildZip(archives, "cut.zip", cut), BuildZip(archives, "cutdata.zip", cutData), notZip, empty,
          archives / "missing.zip", archives.path()}) {
        EXPECT_FALSE(UnzipToFolder(archive, dest, kNoWait)) << archive;
        // Even the destination folder is missing, so the archive has to prove readable before
        // anything is created.
        EXPECT_EQ(TreeOf(box.path()), (Tree{{"a/", ""}, {"a/b/", ""}})) << "nothing written for " << archive;
    }
}

// Creating a file in a folder that refuses it: as root, only an immutable folder does.
bool MakeFolderRefuseFiles(const std::string& folder, bool refuse) {
    // Permission bits do not stop root, so they serve for other users only. Read and execute stay
    // on, which keeps the folder listable and enterable while new files are refused.
    if (geteuid() != 0) {
        fs::permissions(folder,
                        refuse ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        return true;
    }
    // Setting the immutable flag depends on the file system and on the rights of the process. A
    // failure gives false, which makes the caller skip the test.
    const std::string command =
        std::string("chattr ") + (refuse ? "+i" : "-i") + " '" + folder + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST_F(Extraction, CreationIsTriedSixTimes) {
    fs::create_directories(dest);
    if (!MakeFolderRefuseFiles(dest, true))
        GTEST_SKIP() << "no way to make a folder refuse new files here";
    ZipLayout layout;
    layout.entries = {{.name = "f", .data = "x"}};
    const std::string archive = BuildZip(archives, "t.zip", layout);

    std::vector<std::chrono::milliseconds> pauses;
    const bool never =
        UnzipToFolder(archive, dest, [&](std::chrono::milliseconds p) { pauses.push_back(p); });
    EXPECT_FALSE(never);
    // Six attempts have five pauses between them, 100 ms each; there is none after the last
    // failure.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(100)));

    // The folder accepts files again during the third pause: the fourth attempt succeeds.
    pauses.clear();
    const bool later = UnzipToFolder(archive, dest, [&](std::chrono::milliseconds p) {
        pauses.push_back(p);
        // The first attempt comes before any pause, so the third pause lies between the third and
        // the fourth attempt.
        if (pauses.size() == 3)
            MakeFolderRefuseFiles(dest, false);
    });
    // Undone once more in case the callback never got to its third pause: an immutable folder
    // could not be deleted with the rest of the box.
    MakeFolderRefuseFiles(dest, false);
    EXPECT_TRUE(later);
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(ReadFileBytes(dest + "/f"), "x");
}

} // namespace
