/*
 * Pins down how version texts become numbers, how those numbers are ordered, which entry of a list
 * counts as newest, and what loading from the application folder leaves behind. The first tests
 * work on plain values. The LoadVersions tests write small ini files into a scratch folder, call
 * LoadVersionInfo and then look at three results: the context's fields, the folders still on disk
 * and the status lines the recording window collected.
 */
#include "settings/settings_context.h"
#include "settings/version_info.h"

#include "support/recording_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    VersionNumber expected;
};

class VersionParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VersionParsing, ParsesTheTable) {
    const VersionNumber v = ParseVersion(GetParam().text);
    EXPECT_EQ(v, GetParam().expected)
        << GetParam().text << " -> " << v.major << "." << v.minor << "." << v.patch;
}

// The odd rows fix how bad text is read. "12" has no dot and gives no version at all, and an empty
// first part (".5.6", "V.1.2") does the same. A lower-case "v" only spoils its own part, so
// "v1.2.3" gives 0.2.3. A fourth part is ignored, and a number too large for an int stops at
// 2147483647. Test names may hold only letters, digits and underscores, so a case is named by its
// index: "v1.2.3" is case5.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionParsing,
    ::testing::Values(ParseCase{"V1.02.003", {1, 2, 3}}, ParseCase{"1.2", {1, 2, 0}},
                      ParseCase{"1.", {1, 0, 0}}, ParseCase{"12", {0, 0, 0}}, ParseCase{".5.6", {0, 0, 0}},
                      ParseCase{"v1.2.3", {0, 2, 3}}, ParseCase{"1.2.3.4", {1, 2, 3}},
                      ParseCase{"", {0, 0, 0}}, ParseCase{"VVV", {0, 0, 0}}, ParseCase{"V.1.2", {0, 0, 0}},
                      ParseCase{" 2 . 7 .x", {2, 7, 0}}, ParseCase{"1.2.3beta", {1, 2, 3}},
                      ParseCase{"-1.-2.+3", {-1, -2, 3}}, ParseCase{"1V.2V.3V", {1, 2, 3}},
                      ParseCase{"99999999999.1.1", {2147483647, 1, 1}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(VersionNumberOrder, MajorThenMinorThenPatch) {
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_LT((VersionNumber{1, 2, 3}), (VersionNumber{1, 2, 4}));
    EXPECT_LT((VersionNumber{1, 9, 9}), (VersionNumber{2, 0, 0}));
    EXPECT_LT((VersionNumber{1, 2, 9}), (VersionNumber{1, 3, 0}));
    EXPECT_EQ((VersionNumber{1, 2, 3}), ParseVersion("V1.2.3"));
}

TEST(VersionNumberIsSet, OnlyAMajorOrAMinorNumberMakesAVersion) {
    struct Case {
        VersionNumber version;
        bool set;
    };
    // The patch number alone does not count, whatever its sign, while a negative major or minor
    // does: 0.0.9 is unset, 0.-2.5 is set.
    const Case cases[] = {
        {{0, 0, 0}, false}, {{0, 0, 9}, false}, {{0, 0, -1}, false}, {{1, 0, 0}, true},
        {{0, 1, 0}, true},  {{-1, 0, 0}, true}, {{0, -2, 5}, true},  {{3, 4, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.version.IsSet(), c.set)
            << c.version.major << "." << c.version.minor << "." << c.version.patch;
}

// Numbers the entries from 1 in list order, so the entry with id n sits at index n - 1;
// SelectNewest relies on that to find the chosen one. A braced list is evaluated left to right, so
// id++ must stay last for both names to carry the same number as the id.
std::vector<SoftVersionInfo> List(std::initializer_list<const char*> versions) {
    std::vector<SoftVersionInfo> list;
    int id = 1;
    for (const char* v : versions)
        list.push_back({"conf" + std::to_string(id), "name" + std::to_string(id), v, id++});
    return list;
}

TEST(SelectNewest, PicksGreatestAndKeepsEarlierOnEquality) {
    struct Case {
        std::vector<SoftVersionInfo> list;
        int expectedId;
    };
    // In the first row 0.0.7 gives way to 1.2.0, and the equal third entry does not displace the
    // second. In the last row 0.0.1 wins over the higher 0.0.5, because a choice whose major and
    // minor are 0 is replaced by whatever follows it.
    const Case cases[] = {
        {List({"0.0.7", "1.2.0", "1.2.0"}), 2}, {List({"1.0.0"}), 1},
        {List({"1.0.0", "0.9.0", "1.0.1"}), 3}, {List({"V2.0.0", "1.9.9"}), 1},
        {List({"garbage", "0.0.1"}), 2}, // major and minor 0: always replaced
        {List({"0.0.5", "0.0.1"}), 2},
    };
    for (const Case& c : cases) {
        SoftVersionInfo record;
        SelectNewestVersion(c.list, record);
        EXPECT_EQ(record.versionDetailId, c.expectedId);
        const auto& chosen = c.list[static_cast<size_t>(c.expectedId - 1)];
        // The other fields must come from the same entry, and versionNo stays the text as given:
        // "V2.0.0" keeps its V.
        EXPECT_EQ(record.versionNo, chosen.versionNo);
        EXPECT_EQ(record.softName, chosen.softName);
        EXPECT_EQ(record.softConfName, chosen.softConfName);
    }
}

class LoadVersions : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.m_strAppFolder = dir.path();
        ctx.m_strLanguage = "en"; // no language files: "FirmwareToolVersion" and "FirmwareVersion"
        ctx.AttachWindow(&window);
    }
    void WriteVersion(const std::string& relative, const std::string& version) {
        // Line ends are CRLF here and bare LF in the tables below, so loading has to cope with
        // both.
        dir.Write(relative, "[Info]\r\nVersion=" + version + "\r\n");
    }
    static constexpr const char* kNested = "Download/Diagnostic/Configure/Download/DOWNLOAD.ini";
    static constexpr const char* kFlat = "Download/DOWNLOAD.ini";
    // The context is given the window's address, so it is declared after the window and destroyed
    // before it.
    TempDir dir;
    RecordingWindow window;
    CSettingsContext ctx;
};

TEST_F(LoadVersions, LayoutDecisionTable) {
    struct Case {
        const char* nested; // nullptr: file absent
        const char* flat;
        const char* expectedText;
        VersionNumber expected;
        bool nestedDeleted;
    };
    // The nested folder goes only when both files exist and the flat version is at least as new:
    // 1.0.5 against 1.0.5 deletes it, 1.0.5 against 1.0.4 keeps it and takes its version. With one
    // file missing, the other supplies the version and nothing is deleted.
    const Case cases[] = {
        {"1.0.5", "1.0.5", "1.0.5", {1, 0, 5}, true},  {"1.0.5", "1.0.6", "1.0.6", {1, 0, 6}, true},
        {"1.0.5", "1.0.4", "1.0.5", {1, 0, 5}, false}, {"1.0.5", "0.0.9", "1.0.5", {1, 0, 5}, false},
        {"1.0.5", nullptr, "1.0.5", {1, 0, 5}, false}, {nullptr, "2.1.0", "2.1.0", {2, 1, 0}, false},
        {nullptr, nullptr, "", {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nested ? c.nested : "-") + " / " + (c.flat ? c.flat : "-"));
        // Each row gets its own folder, but the context is carried over. The last row, with no
        // file at all, therefore also proves that the 2.1.0 loaded just before is cleared.
        TempDir fresh;
        ctx.m_strAppFolder = fresh.path();
        if (c.nested)
            fresh.Write(kNested, std::string("[Info]\nVersion=") + c.nested + "\n");
        if (c.flat)
            fresh.Write(kFlat, std::string("[Info]\nVersion=") + c.flat + "\n");
        // Written in every row, so the nested folder exists even where its ini file does not.
        // Without it the rows with no nested version would find no folder and fail the check for
        // Download/Diagnostic.
        fresh.Write("Download/Diagnostic/Configure/Download/DOWNLOAD.bin", "image");
        ctx.LoadVersionInfo();
        EXPECT_EQ(ctx.m_strFirmwareVersion, c.expectedText);
        EXPECT_EQ(ctx.m_firmwareVersion, c.expected);
        EXPECT_EQ(Exists(fresh / "Download/Diagnostic"), !c.nestedDeleted);
        // Deleting the nested tree must stop at Diagnostic: the Download folder above it also
        // holds the flat file.
        EXPECT_TRUE(Exists(fresh / "Download") || !c.flat);
    }
}

TEST_F(LoadVersions, VersionLineGoesToTheStatusBoxWithoutPopup) {
    WriteVersion("DodiriveDadiVer.ini", "V1.02.003");
    WriteVersion(kFlat, "2.0.1");
    ctx.LoadVersionInfo();
    EXPECT_EQ(ctx.m_strToolVersion, "V1.02.003");
    EXPECT_EQ(ctx.m_toolVersion, (VersionNumber{1, 2, 3}));
    // An ASSERT, because the next statement reads element 0 and must not run on an empty list.
    ASSERT_EQ(window.statuses().size(), 1u);
    EXPECT_EQ(window.statuses()[0],
              (RecordingWindow::Status{"FirmwareToolVersion V1.02.003,  FirmwareVersion V2.0.1", false}));
}

// The firmware's text gets one "V" in front, never a second; a version that no file gives is said as
// unknown, not as a bare "V" or nothing.
TEST_F(LoadVersions, VersionLineSpellsEachVersionOnce) {
    struct Case {
        const char* tool; // nullptr: file absent
        const char* firmware;
        const char* line;
    };
    const Case cases[] = {
        {"V1.2.0", "V2.1.0", "FirmwareToolVersion V1.2.0,  FirmwareVersion V2.1.0"},
        {"V1.2.0", "v2.1.0", "FirmwareToolVersion V1.2.0,  FirmwareVersion v2.1.0"},
        {"V1.2.0", "2.1.0", "FirmwareToolVersion V1.2.0,  FirmwareVersion V2.1.0"},
        {nullptr, nullptr, "FirmwareToolVersion VersionUnknown,  FirmwareVersion VersionUnknown"},
        {"V1.2.0", "", "FirmwareToolVersion V1.2.0,  FirmwareVersion VersionUnknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir fresh;
        ctx.m_strAppFolder = fresh.path();
        if (c.tool)
            fresh.Write("DodiriveDadiVer.ini", std::string("[Info]\nVersion=") + c.tool + "\n");
        if (c.firmware)
            fresh.Write(kFlat, std::string("[Info]\nVersion=") + c.firmware + "\n");
        // The window is shared by all rows and its list keeps growing, so each load is measured as
        // exactly one line more than before.
        const size_t before = window.statuses().size();
        ctx.LoadVersionInfo();
        ASSERT_EQ(window.statuses().size(), before + 1);
        EXPECT_EQ(window.statuses().back().text, c.line);
    }
    EXPECT_EQ(ctx.m_toolVersion, (VersionNumber{1, 2, 0}));
}

TEST_F(LoadVersions, FolderInOtherCaseIsFoundAndDeleted) {
    // On a case-sensitive file system these names differ from the spelling in kNested and kFlat.
    // The flat 1.1.0 is newer than the nested 1.0.0, so the nested tree has to go, under the name
    // it has on disk.
    dir.Write("download/diagnostic/configure/download/download.ini", "[Info]\nVersion=1.0.0\n");
    dir.Write("download/DOWNLOAD.ini", "[Info]\nVersion=1.1.0\n");
    ctx.LoadVersionInfo();
    EXPECT_EQ(ctx.m_strFirmwareVersion, "1.1.0");
    EXPECT_FALSE(Exists(dir / "download/diagnostic"));
    EXPECT_TRUE(Exists(dir / "download/DOWNLOAD.ini"));
}

} // namespace
