// The language code the Windows build takes from the system's default language (GetSystemDefaultLangID).
// Wine derives that language from the Unix locale it is started in; CTest starts this suite once per locale
// and names the code each must give in FWTOOL_EXPECTED_LANGUAGE.
#include "settings/language.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SystemLanguage, TheSystemsDefaultLanguageChoosesTheCode) {
    const char* expected = std::getenv("FWTOOL_EXPECTED_LANGUAGE");
    if (expected == nullptr)
        GTEST_SKIP() << "started without FWTOOL_EXPECTED_LANGUAGE (CTest sets it with the locale)";
    EXPECT_EQ(GetSystemLanguageCode(), expected);
}

} // namespace
