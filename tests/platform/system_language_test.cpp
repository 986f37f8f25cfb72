/*
 * Checks how POSIX locale names become Windows language identifiers, and which environment
 * variable supplies the name. A parameterised table drives LangIdFromLocaleName directly, while
 * the last test sets the variables and asks SystemDefaultLangId.
 */
#include "platform/system_language.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

namespace {

struct LocaleCase {
    const char* locale;
    // The low 10 bits are the language and the bits above them the sublanguage: 0x0C07 for de_AT
    // is language 7 with sublanguage 3, 0x0407 for de_DE the same language with sublanguage 1.
    platform::LangId id;
};

class LocaleNames : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNames, MapToWindowsIdentifiers) {
    EXPECT_EQ(platform::LangIdFromLocaleName(GetParam().locale), GetParam().id) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleNames,
    ::testing::Values(
        LocaleCase{"de_DE.UTF-8", 0x0407}, LocaleCase{"de_AT", 0x0C07}, LocaleCase{"zh_CN.UTF-8", 0x0804},
        LocaleCase{"zh_TW.UTF-8", 0x0404}, LocaleCase{"zh_HK", 0x0C04}, LocaleCase{"zh_SG", 0x1004},
        LocaleCase{"pt_BR", 0x0416}, LocaleCase{"pt_PT", 0x0816}, LocaleCase{"en_GB.UTF-8", 0x0809},
        LocaleCase{"en_US", 0x0409}, LocaleCase{"es_US", 0x540A}, LocaleCase{"es_MX", 0x080A},
        LocaleCase{"fr_CA", 0x0C0C}, LocaleCase{"ar_QA", 0x4001}, LocaleCase{"fi_FI", 0x040B},
        LocaleCase{"ro_RO", 0x0418}, LocaleCase{"sr_RS", 0x0C1A}, LocaleCase{"sr_RS@latin", 0x081A},
        LocaleCase{"sv_FI.UTF-8", 0x081D}, LocaleCase{"fa_IR", 0x0429},
        // a bare language and an unlisted territory take the language's usual sublanguage
        LocaleCase{"de", 0x0407}, LocaleCase{"fr_SN.UTF-8", 0x040C}, LocaleCase{"de_DE@euro", 0x0407},
        LocaleCase{"C", 0x0409}, LocaleCase{"POSIX", 0x0409}, LocaleCase{"C.UTF-8", 0x0409},
        LocaleCase{"", 0x0409}, LocaleCase{"xx_YY", 0x0409}, LocaleCase{"_", 0x0409}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique: the first
        // entry becomes "l0_de_DE_UTF_8", and the index keeps apart names that look alike once
        // replaced.
        std::string name = "l" + std::to_string(info.index) + "_";
        for (const char* p = info.param.locale; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(SystemLanguage, EnvironmentOrderIsLcAllThenLcMessagesThenLang) {
    // Three different languages, so each result shows which variable was used.
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(platform::SystemDefaultLangId(), 0x0411);
    unsetenv("LC_ALL");
    EXPECT_EQ(platform::SystemDefaultLangId(), 0x0407);
    // A variable that is set but empty counts as unset, so LANG's French (0x040C) is next.
    setenv("LC_MESSAGES", "", 1);
    EXPECT_EQ(platform::SystemDefaultLangId(), 0x040C);
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    EXPECT_EQ(platform::SystemDefaultLangId(), 0x0409);
}

} // namespace
