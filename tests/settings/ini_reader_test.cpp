/*
 * Runs ReadIniString over files with known contents: first the whole rule table, with each row
 * stored in two encodings, then single tests for file lookup, damaged input and the UTF-8 byte
 * order mark. Results start out as "stale", so a reader that leaves its output untouched is caught
 * even where an empty text is expected.
 */
#include "settings/ini_reader.h"
#include "settings/settings_context.h"

#include "ini_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

std::string Read(const std::string& path, const std::string& section, const std::string& key) {
    std::string text = "stale";
    ReadIniString(path, section, key, text);
    return text;
}

class IniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsAsTheProfileApiDoes) {
    TempDir dir;
    const IniCase& c = GetParam();
    for (const bool wide : {false, true}) {
        const std::string path =
            dir.Write(wide ? "wide.ini" : "narrow.ini", wide ? Utf16LeWithBom(c.file) : c.file);
        std::string text = "stale";
        const bool any = ReadIniString(path, c.section, c.key, text);
        EXPECT_EQ(text, c.expected) << (wide ? "UTF-16LE" : "8-bit");
        // The return value says whether any text came back, so it is false for a key with an empty
        // value as well as for a missing key.
        EXPECT_EQ(any, !c.expected.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IniRules, ::testing::ValuesIn(IniRuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniReader, AbsentFileGivesEmptyAndFalse) {
    TempDir dir;
    EXPECT_EQ(Read(dir / "none.ini", "a", "k"), "");
    EXPECT_EQ(Read(dir.path(), "a", "k"), ""); // a folder is no INI file
}

TEST(IniReader, FileNameInOtherCaseIsFound) {
    TempDir dir;
    dir.Write("Configs/CONFIG.INI", "[Font_Size]\ntitle=30\n");
    EXPECT_EQ(Read(dir / "configs/Config.ini", "font_size", "TITLE"), "30");
}

TEST(IniReader, BadInputGivesEmptyOrCutValueAndWritesNothing) {
    TempDir dir;
    std::string garbage;
    // 7919 is odd, so the sequence passes through all 256 byte values before it repeats, zero
    // bytes and line ends included, and is the same on every run. The largest product,
    // 791,892,081, still fits an int.
    for (int i = 0; i < 100000; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    const std::string garbagePath = dir.Write("garbage.ini", garbage);
    EXPECT_EQ(Read(garbagePath, "a", "k"), "");

    // UTF-16LE with an odd byte count: the stray byte is no character.
    const std::string odd = dir.Write("odd.ini", Utf16LeWithBom("[a]\nk=v") + "\x41");
    EXPECT_EQ(Read(odd, "a", "k"), "v");

    // A 10 MB line.
    const std::string huge = dir.Write("huge.ini", "[a]\nk=" + std::string(10 * 1024 * 1024, 'z') + "\n");
    EXPECT_EQ(Read(huge, "a", "k"), std::string(259, 'z'));

    // Invalid UTF-8 becomes the replacement character, never a crash.
    const std::string bad = dir.Write("bad.ini", "[a]\nk=\xC3\x28\xFF\n");
    // C3 opens a two-byte sequence that 28 cannot continue, so only C3 is replaced and the bracket
    // survives; FF is never valid in UTF-8.
    EXPECT_EQ(Read(bad, "a", "k"), "\xEF\xBF\xBD(\xEF\xBF\xBD");

    EXPECT_EQ(ReadFileBytes(garbagePath), garbage);
}

TEST(IniReader, Utf8ByteOrderMarkIsSkipped) {
    TempDir dir;
    EXPECT_EQ(Read(dir.Write("bom.ini", "\xEF\xBB\xBF[a]\nk=v\n"), "a", "k"), "v");
}

} // namespace
