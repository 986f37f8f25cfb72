/*
 * Runs LoadFontConfig and LoadSiteConfig of CSettingsContext over INI files written into a
 * temporary program folder and compares the fields they fill. m_strAppFolder has to be set first,
 * because the configs folder is looked up below it, and m_strLanguage before LoadSiteConfig,
 * because the language decides between the CN and US sections. Tables cover defaults, partly
 * filled files and the mix of language and environment; single tests add names in other case and
 * an empty environment.
 */
#include "settings/settings_context.h"

#include "support/temp_dir.h"
#include "support/turkish_locale.h"

#include <gtest/gtest.h>

namespace {

bool Same(const FontSetting& a, const FontSetting& b) {
    return a.size == b.size && a.weight == b.weight && a.name == b.name;
}

TEST(FontConfig, DefaultsAndFileValues) {
    struct Case {
        const char* name;
        const char* file; // nullptr: no Config.ini
        // Expected settings after loading, each written as size, weight, face name.
        FontSetting title, button, info;
    };
    // Numbers are taken from the start of the value: 700px gives 700, +12 gives 12, and bold,
    // which has no digits, gives 0 and not the default 800. An empty value or a pair of empty
    // quotes counts as not given and leaves the default.
    const Case cases[] = {
        {"no file",
         nullptr,
         {26, 800, "Microsoft YaHei"},
         {24, 600, "Microsoft YaHei"},
         {22, 600, "Microsoft YaHei"}},
        {"only button size",
         "[Font_Size]\nbutton=30\n",
         {26, 800, "Microsoft YaHei"},
         {30, 600, "Microsoft YaHei"},
         {22, 600, "Microsoft YaHei"}},
        {"one face for all",
         "[Font_Name]\nname=Noto Sans\n",
         {26, 800, "Noto Sans"},
         {24, 600, "Noto Sans"},
         {22, 600, "Noto Sans"}},
        {"weight written as word",
         "[Font_Weight]\ntitle=bold\ninfo= 700px\n",
         {26, 0, "Microsoft YaHei"},
         {24, 600, "Microsoft YaHei"},
         {22, 700, "Microsoft YaHei"}},
        {"empty values keep defaults",
         "[Font_Size]\ntitle=\n[Font_Name]\nname=\"\"\n",
         {26, 800, "Microsoft YaHei"},
         {24, 600, "Microsoft YaHei"},
         {22, 600, "Microsoft YaHei"}},
        {"all given",
         "[FONT_SIZE]\nTITLE=-5\nbutton=+12\ninfo=9\n[font_weight]\ntitle=100\nbutton=200\ninfo=300\n",
         {-5, 100, "Microsoft YaHei"},
         {12, 200, "Microsoft YaHei"},
         {9, 300, "Microsoft YaHei"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file)
            dir.Write("configs/Config.ini", c.file);
        CSettingsContext ctx;
        ctx.m_strAppFolder = dir.path();
        // Leftover values show that loading replaces the whole setting: with no file the title
        // must become 26, 800 and the default face, not stay at 1, 1.
        ctx.m_fontTitle = {1, 1, "stale"};
        ctx.LoadFontConfig();
        EXPECT_TRUE(Same(ctx.m_fontTitle, c.title)) << ctx.m_fontTitle.size << " " << ctx.m_fontTitle.weight;
        EXPECT_TRUE(Same(ctx.m_fontButton, c.button))
            << ctx.m_fontButton.size << " " << ctx.m_fontButton.weight;
        EXPECT_TRUE(Same(ctx.m_fontInfo, c.info)) << ctx.m_fontInfo.size << " " << ctx.m_fontInfo.weight;
    }
}

// An expected URL is a host followed by one of these suffixes, whether the host comes from the
// file or from the fallback.
const std::string kService = "/services/firmwareManagerService";
const std::string kDownload = "/mobile/softCenter/downloadFirmwareSoftWs.action?versionDetailId=";
// Fallback hosts taken from macros; each serves for both the service and the download URL when the
// file gives no value.
const std::string kCn = FWTOOL_TEST_CN_URL;
const std::string kUs = FWTOOL_TEST_US_URL;

// The empty host_dev in the US section feeds the row de with DEV: its service URL falls back to
// kUs while its download URL still comes from site_dev. The two URLs are therefore resolved
// independently of each other. The key for the test environment is _test in both kinds of section,
// with no host or site in front.
const char* kSiteIni = R"([WebServiceHost_CN]
host=http://cn-host
host_dev=http://cn-host-dev
_test=http://cn-host-test
[HttpDownload_CN]
site=http://cn-site
site_dev=http://cn-site-dev
_test=http://cn-site-test
[WebServiceHost_US]
host=http://us-host
host_dev=
_test=http://us-host-test
[HttpDownload_US]
site=http://us-site
site_dev=http://us-site-dev
_test=http://us-site-test
)";

TEST(SiteConfig, EnvironmentAndSiteMatrix) {
    struct Case {
        const char* language;
        const char* environment; // nullptr: no Environment section
        bool withFile;
        std::string env, service, download;
    };
    // The language cn reads the CN sections; en, TW and de read the US ones. The environment dev,
    // in either case, picks the keys ending in _dev, and test picks _test. The values official and
    // staging both use the plain keys host and site, yet m_strEnvironment keeps them as written.
    // With no value it becomes release.
    const Case cases[] = {
        {"en", nullptr, false, "release", kUs + kService, kUs + kDownload},
        {"cn", nullptr, false, "release", kCn + kService, kCn + kDownload},
        {"cn", nullptr, true, "release", "http://cn-host" + kService, "http://cn-site" + kDownload},
        {"TW", nullptr, true, "release", "http://us-host" + kService, "http://us-site" + kDownload},
        {"de", "DEV", true, "DEV", kUs + kService,
         "http://us-site-dev" + kDownload}, // empty host_dev: default
        {"cn", "dev", true, "dev", "http://cn-host-dev" + kService, "http://cn-site-dev" + kDownload},
        {"cn", "test", true, "test", "http://cn-host-test" + kService, "http://cn-site-test" + kDownload},
        {"en", "official", true, "official", "http://us-host" + kService, "http://us-site" + kDownload},
        {"en", "staging", true, "staging", "http://us-host" + kService, "http://us-site" + kDownload},
        {"en", "", true, "release", "http://us-host" + kService, "http://us-site" + kDownload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + (c.environment ? c.environment : "-"));
        TempDir dir;
        if (c.withFile) {
            std::string ini = kSiteIni;
            // An empty string is not the same as nullptr: it still writes the section, with
            // action= and no value, and that must also end as release.
            if (c.environment)
                ini += std::string("[Environment]\naction=") + c.environment + "\n";
            // the CN sections are written in upper case; the language code "cn" still finds them
            dir.Write("configs/DodiriveDadiSite.ini", ini);
        }
        CSettingsContext ctx;
        ctx.m_strAppFolder = dir.path();
        ctx.m_strLanguage = c.language;
        ctx.LoadSiteConfig();
        // The path is filled in even when no such file exists, as in the two rows without a file.
        EXPECT_EQ(ctx.m_strSiteIniPath, dir / "configs/DodiriveDadiSite.ini");
        EXPECT_EQ(ctx.m_strEnvironment, c.env);
        EXPECT_EQ(ctx.m_strServiceUrl, c.service);
        EXPECT_EQ(ctx.m_strDownloadUrl, c.download);
    }
}

// Folder, file, section and key names written in other case, under a locale whose case pairs differ.
TEST(SiteConfig, SiteAndFontsFoundUnderATurkishLocale) {
    TempDir dir;
    dir.Write(
        "CONFIGS/DODIRIVEDADISITE.INI",
        "[WEBSERVICEHOST_US]\nHOST_DEV=http://us-host-dev\n[HTTPDOWNLOAD_US]\nSITE_DEV=http://us-site-dev\n"
        "[ENVIRONMENT]\nACTION=DEV\n");
    dir.Write("CONFIGS/CONFIG.INI", "[FONT_SIZE]\nTITLE=31\n[FONT_NAME]\nNAME=Liberation Sans\n");
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    CSettingsContext ctx;
    ctx.m_strAppFolder = dir.path();
    ctx.m_strLanguage = "tr";
    ctx.LoadSiteConfig();
    EXPECT_EQ(ctx.m_strEnvironment, "DEV");
    EXPECT_EQ(ctx.m_strServiceUrl, "http://us-host-dev" + kService);
    EXPECT_EQ(ctx.m_strDownloadUrl, "http://us-site-dev" + kDownload);
    ctx.LoadFontConfig();
    // The file gives only size and face, so the weight 800 is the default standing beside two
    // values that were read.
    EXPECT_TRUE(Same(ctx.m_fontTitle, {31, 800, "Liberation Sans"}));
}

TEST(SiteConfig, EmptyEnvironmentReadsNothing) {
    TempDir dir;
    dir.Write("configs/DodiriveDadiSite.ini", kSiteIni);
    CSettingsContext ctx;
    ctx.m_strAppFolder = dir.path();
    // The two read methods are called without LoadSiteConfig, which would otherwise fill in this
    // path, so it is set by hand.
    ctx.m_strSiteIniPath = dir / "configs/DodiriveDadiSite.ini";
    // The US section does hold a host, yet an empty environment selects no key. Turning a missing
    // environment into release is left to LoadSiteConfig.
    EXPECT_EQ(ctx.ReadServiceHost("US", ""), "");
    EXPECT_EQ(ctx.ReadDownloadSite("US", ""), "");
    EXPECT_EQ(ctx.ReadServiceHost("us", "release"), "http://us-host");
    EXPECT_EQ(ctx.ReadDownloadSite("US", "release"), "http://us-site");
}

} // namespace
