/*
 * Checks that platform::ResolvePathCase finds the real spelling of a path written in another
 * letter case. Each test builds a small tree in a TempDir and compares whole resolved paths with
 * the names on disk, including paths whose tail does not exist.
 */
#include "platform/path_case.h"

#include "support/temp_dir.h"
#include "support/turkish_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(PathCase, FindsEachComponentInOtherCase) {
    TempDir dir;
    dir.Write("Download/Diagnostic/Configure/Download/DOWNLOAD.ini", "y");
    dir.Write("Langs/Lang_EN.ini", "x");

    struct Case {
        std::string asWritten;
        std::string expected;
    };
    const Case cases[] = {
        {dir / "Langs/Lang_EN.ini", dir / "Langs/Lang_EN.ini"}, // exists as written
        {dir / "langs/lang_en.ini", dir / "Langs/Lang_EN.ini"},
        {dir / "download/diagnostic/configure/download/download.ini",
         dir / "Download/Diagnostic/Configure/Download/DOWNLOAD.ini"},
        {dir / "download/DOWNLOAD.bin", dir / "Download/DOWNLOAD.bin"},         // last part missing
        {dir / "langs/missing/lang_de.ini", dir / "Langs/missing/lang_de.ini"}, // rest kept as written
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResolvePathCase(c.asWritten), c.expected) << c.asWritten;
}

// The application sets the user's locale; under a Turkish one the C library pairs "I" with a dotless i.
TEST(PathCase, MatchesUnderATurkishLocale) {
    TempDir dir;
    dir.Write("Download/DOWNLOAD.INI", "v");
    dir.Write("DIAGNOSTIC/configs/CONFIG.INI", "c");
    // The pairs below differ in the letter I, as in "DOWNLOAD.ini" against "DOWNLOAD.INI": a
    // comparison through the locale's own case mapping would miss them, while the other letters
    // would still match.
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "Download/DOWNLOAD.ini", dir / "Download/DOWNLOAD.INI"},
        {dir / "download/download.ini", dir / "Download/DOWNLOAD.INI"},
        {dir / "Diagnostic/Configs/Config.ini", dir / "DIAGNOSTIC/configs/CONFIG.INI"},
    };
    for (const auto& [asWritten, expected] : cases)
        EXPECT_EQ(platform::ResolvePathCase(asWritten), expected) << asWritten;
}

} // namespace
