// On Windows the system's profile API reads every INI file of the tool; our own reader is the one Linux uses.
// Both must read the reader's rule table alike: our reader on the bytes in memory, the system's on the file.
#include "settings/ini_reader.h"

#include "ini_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class IniAgreement : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniAgreement, OurReaderAndTheSystemsReadTheTableAlike) {
    const IniCase& c = GetParam();
    TempDir dir;
    // 8-bit files are read in the ANSI code page by the system, in UTF-8 by ours: they agree on ASCII only.
    for (const bool wide : {false, true}) {
        if (!wide && !IsAscii(c.file))
            continue;
        SCOPED_TRACE(wide ? "UTF-16LE" : "8-bit");
        const std::string bytes = wide ? Utf16LeWithBom(c.file) : c.file;
        const std::string path = dir.Write(wide ? "wide.ini" : "narrow.ini", bytes);
        std::string system = "stale";
        std::string ours = "stale";
        const bool systemAny = ReadIniString(path, c.section, c.key, system);
        const bool oursAny = ReadIniStringFromBytes(bytes, c.section, c.key, ours);
        EXPECT_EQ(system, ours);
        EXPECT_EQ(system, c.expected);
        EXPECT_EQ(systemAny, oursAny);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IniAgreement, ::testing::ValuesIn(IniRuleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemIniReader, NoFileGivesNothing) {
    TempDir dir;
    std::string text = "stale";
    EXPECT_FALSE(ReadIniString(dir / "none.ini", "a", "k", text));
    EXPECT_EQ(text, "");
    // A folder is no INI file, and a name without a folder is not looked up in the Windows folder.
    EXPECT_FALSE(ReadIniString(dir.path(), "a", "k", text));
    EXPECT_FALSE(ReadIniString("win.ini", "fonts", "", text));
    EXPECT_FALSE(ReadIniString("system.ini", "drivers", "wave", text));
    EXPECT_EQ(text, "");
}

} // namespace
