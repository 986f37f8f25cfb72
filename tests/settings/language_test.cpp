/*
 * Covers the two steps from a system language to a text: LanguageCodeForLangId turns a Windows
 * language identifier into a code, and GetLangText of CSettingsContext turns code, section and key
 * into a text. The first is checked at the edges of the accepted identifiers, the second with
 * language files present or absent in a temporary program folder. The text tests fix the order of
 * fallback: the language's own file, then the English file, then the key without its prefix; cn
 * goes straight from its own file to the full key.
 */
#include "settings/language.h"
#include "settings/settings_context.h"

#include "support/temp_dir.h"
#include "support/turkish_locale.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// In a Windows language identifier the low 10 bits are the primary language and the upper 6 the
// sublanguage. 0x0404 and 0x0804 share primary language 4 and differ in sublanguage, 1 for TW and
// 2 for cn.
struct LangCase {
    std::uint16_t id;
    const char* code;
};

class LanguageTable : public ::testing::TestWithParam<LangCase> {};

TEST_P(LanguageTable, MapsIdentifierToCode) {
    EXPECT_EQ(LanguageCodeForLangId(GetParam().id), GetParam().code) << std::hex << GetParam().id;
}

// The rows sit on the edges of the accepted sublanguages. Spanish ends at 20: 0x500A is 20 * 1024
// + 10 and gives es, while 0x540A has sublanguage 21 and gives en. Sublanguage 0 is refused too,
// as 0x000A and 0x0004 show.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LanguageTable,
    ::testing::Values(
        // Arabic: sublanguages 1 to 16
        LangCase{0x0001, "en"}, LangCase{0x0401, "ar"}, LangCase{0x4001, "ar"}, LangCase{0x4401, "en"},
        // Chinese
        LangCase{0x0404, "TW"}, LangCase{0x0804, "cn"}, LangCase{0x0C04, "TW"}, LangCase{0x1004, "TW"},
        LangCase{0x1404, "TW"}, LangCase{0x1804, "en"}, LangCase{0x0004, "en"}, LangCase{0x7C04, "en"},
        LangCase{0x0405, "cs"}, LangCase{0x0805, "en"}, LangCase{0x0406, "da"},
        // German: 1 to 5
        LangCase{0x0407, "de"}, LangCase{0x1407, "de"}, LangCase{0x1807, "en"}, LangCase{0x0408, "el"},
        // Spanish: 1 to 20
        LangCase{0x040A, "es"}, LangCase{0x500A, "es"}, LangCase{0x540A, "en"}, LangCase{0x000A, "en"},
        LangCase{0x040B, "FI"}, LangCase{0x080B, "en"},
        // French: 1 to 6
        LangCase{0x040C, "fr"}, LangCase{0x180C, "fr"}, LangCase{0x1C0C, "en"}, LangCase{0x040E, "hu"},
        LangCase{0x0410, "it"}, LangCase{0x0810, "it"}, LangCase{0x0C10, "en"}, LangCase{0x0411, "ja"},
        LangCase{0x0412, "ko"}, LangCase{0x0413, "nl"}, LangCase{0x0813, "nl"}, LangCase{0x0415, "pl"},
        LangCase{0x0416, "pt"}, LangCase{0x0816, "pt"}, LangCase{0x0C16, "en"}, LangCase{0x0418, "RO"},
        LangCase{0x0818, "en"}, LangCase{0x0419, "ru"},
        // Serbian: only the two old identifiers; Croatian shares the primary language
        LangCase{0x041A, "en"}, LangCase{0x081A, "sr"}, LangCase{0x0C1A, "sr"}, LangCase{0x101A, "en"},
        LangCase{0x241A, "en"}, LangCase{0x041D, "sv"}, LangCase{0x081D, "sv"}, LangCase{0x0C1D, "en"},
        LangCase{0x041F, "tr"}, LangCase{0x0429, "fa"}, LangCase{0x0409, "en"}, LangCase{0x0809, "en"},
        LangCase{0x0000, "en"}, LangCase{0xFFFF, "en"}),
    [](const auto& info) {
        // 0x0401 becomes x0401, five characters and a terminator. GoogleTest wants unique names,
        // so an identifier may stand in the list only once.
        char name[16];
        std::snprintf(name, sizeof name, "x%04X", info.param.id);
        return std::string(name);
    });

// A context over a program folder in a scratch directory.
class LangText : public ::testing::Test {
protected:
    std::string Text(const std::string& language, const std::string& section, const std::string& key) {
        // Each lookup gets a new context, so nothing an earlier lookup may have stored can
        // influence the next one.
        CSettingsContext ctx;
        ctx.m_strAppFolder = dir.path();
        ctx.m_strLanguage = language;
        return ctx.GetLangText(section, key);
    }
    // GoogleTest builds a new fixture for each test, so files written in one test are not seen by
    // another.
    TempDir dir;
};

TEST_F(LangText, ChineseWithoutLanguageFolderGivesTheKeys) {
    // Chinese keeps the whole key, prefix included, unlike the other languages; the code is
    // accepted in either case.
    EXPECT_EQ(Text("cn", "ProgramInfo", "Info_NoDevice"), "Info_NoDevice");
    EXPECT_EQ(Text("CN", "GUI", "button_OK"), "button_OK");
}

TEST_F(LangText, EnglishWithoutFilesGivesKeysAfterTheirFirstUnderscore) {
    // a_b_c shows that only the first underscore cuts, and NoUnderscore that a key without one
    // comes back whole.
    const std::pair<const char*, const char*> cases[] = {{"Info_NoDevice", "NoDevice"},
                                                         {"button_OK", "OK"},
                                                         {"button_Cancel", "Cancel"},
                                                         {"app_FirmwareUpdateTool", "FirmwareUpdateTool"},
                                                         {"Error_Unknow", "Unknow"},
                                                         {"NoUnderscore", "NoUnderscore"},
                                                         {"a_b_c", "b_c"}};
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(Text("en", "X", key), text);
        EXPECT_EQ(Text("de", "X", key), text) << "German falls back to English";
    }
}

TEST_F(LangText, OtherLanguageFallsBackToTheEnglishFile) {
    dir.Write("langs/lang_en.ini", "[ProgramInfo]\nInfo_NoDevice=No device\n");
    EXPECT_EQ(Text("de", "ProgramInfo", "Info_NoDevice"), "No device");
    EXPECT_EQ(Text("TW", "ProgramInfo", "Info_NoDevice"), "No device");
}

TEST_F(LangText, MissingKeyInExistingFileIsEmptyWithoutFallBack) {
    dir.Write("langs/lang_en.ini", "[GUI]\nbutton_OK=OK\n");
    dir.Write("langs/lang_fr.ini", "[GUI]\nbutton_Cancel=Annuler\n");
    // lang_fr.ini exists, so it alone decides, although lang_en.ini holds the key. The fallback
    // depends on a missing file, not on a missing key.
    EXPECT_EQ(Text("fr", "GUI", "button_OK"), "");
    EXPECT_EQ(Text("fr", "GUI", "button_Cancel"), "Annuler");
    EXPECT_EQ(Text("cn", "GUI", "button_OK"), "button_OK") << "no lang_cn.ini: the key";
}

TEST_F(LangText, FoundUnderATurkishLocale) {
    dir.Write("LANGS/LANG_TR.INI", "[GUI]\nbutton_OK=Tamam\n");
    dir.Write("LANGS/LANG_EN.INI", "[GUI]\nbutton_OK=OK\n");
    // LANG_TR.INI contains a capital I, which this locale does not pair with i, so the file is
    // found only by a comparison that leaves the locale aside.
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    EXPECT_EQ(Text("tr", "GUI", "button_OK"), "Tamam");
    EXPECT_EQ(Text("TR", "gui", "BUTTON_OK"), "Tamam");
    EXPECT_EQ(Text("de", "GUI", "button_OK"), "OK") << "the English file, found in other case";
}

TEST_F(LangText, FileChangesTakeEffectAtTheNextLookup) {
    dir.Write("langs/lang_en.ini", "[GUI]\nbutton_OK=One\n");
    EXPECT_EQ(Text("en", "GUI", "button_OK"), "One");
    dir.Write("langs/lang_en.ini", "[GUI]\nbutton_OK=Two\n");
    // The two lookups use separate contexts, so this shows that no file content is kept outside a
    // context.
    EXPECT_EQ(Text("en", "GUI", "button_OK"), "Two");
}

} // namespace
