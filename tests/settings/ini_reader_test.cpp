#include "settings/ini_reader.h"
#include "settings/settings_context.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace {

std::string Read(const std::string& path, const std::string& section, const std::string& key) {
    std::string text = "stale";
    ReadIniString(path, section, key, text);
    return text;
}

struct IniCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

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
        EXPECT_EQ(any, !c.expected.empty());
    }
}

const std::string k300(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, IniRules,
    ::testing::Values(
        IniCase{"plain", "[GUI]\nbutton_OK=OK\n", "GUI", "button_OK", "OK"},
        IniCase{"crlf", "[GUI]\r\nbutton_OK=OK\r\n", "GUI", "button_OK", "OK"},
        IniCase{"key_in_capitals", "[GUI]\nBUTTON_OK=OK\n", "GUI", "button_ok", "OK"},
        IniCase{"section_other_case", "[gui]\nbutton_OK=OK\n", "GUI", "button_OK", "OK"},
        IniCase{"blanks_trimmed", "  [GUI]  \n\t button_OK \t=   spaced out\t \n", "GUI", "button_OK",
                "spaced out"},
        IniCase{"first_equals_splits", "[a]\nk= x = y \n", "a", "k", "x = y"},
        IniCase{"double_quotes", "[a]\nk=\"  quoted  \"\n", "a", "k", "  quoted  "},
        IniCase{"single_quotes", "[a]\nk='q'\n", "a", "k", "q"},
        IniCase{"one_pair_only", "[a]\nk=\"\"q\"\"\n", "a", "k", "\"q\""},
        IniCase{"unmatched_quotes_kept", "[a]\nk=\"q'\n", "a", "k", "\"q'"},
        IniCase{"lone_quote_kept", "[a]\nk=\"\n", "a", "k", "\""},
        IniCase{"empty_quotes", "[a]\nk=\"\"\n", "a", "k", ""},
        IniCase{"missing_key", "[a]\nk=v\n", "a", "other", ""},
        IniCase{"missing_section", "[a]\nk=v\n", "b", "k", ""},
        IniCase{"key_in_other_section", "[a]\nx=1\n[b]\nk=v\n", "a", "k", ""},
        IniCase{"first_key_wins", "[a]\nk=1\nk=2\n", "a", "k", "1"},
        IniCase{"first_section_only", "[a]\nx=1\n[A]\nk=2\n", "a", "k", ""},
        IniCase{"key_without_equals", "[a]\nk\n", "a", "k", ""},
        IniCase{"before_any_section", "k=v\n[a]\n", "a", "k", ""},
        IniCase{"chinese_value", "[GUI]\nbutton_OK=确定\n", "GUI", "button_OK", "确定"},
        IniCase{"cut_at_259", "[a]\nk=" + k300 + "\n", "a", "k", std::string(259, 'x')},
        IniCase{"exactly_259", "[a]\nk=" + std::string(259, 'y') + "\n", "a", "k", std::string(259, 'y')},
        IniCase{"chinese_cut_in_characters",
                "[a]\nk=" +
                    [] {
                        std::string s;
                        for (int i = 0; i < 300; ++i)
                            s += "汉";
                        return s;
                    }() +
                    "\n",
                "a", "k",
                [] {
                    std::string s;
                    for (int i = 0; i < 259; ++i)
                        s += "汉";
                    return s;
                }()},
        IniCase{"quoted_long_value_is_cut_and_keeps_no_quote", "[a]\nk=\"" + k300 + "\"\n", "a", "k",
                std::string(259, 'x')},
        IniCase{"no_final_newline", "[a]\nk=v", "a", "k", "v"},
        IniCase{"cr_only_lines", "[a]\rk=v\r", "a", "k", "v"},
        IniCase{"lone_cr_ends_a_line_among_lf", "[a]\nk=1\rb=2\n", "a", "k", "1"},
        IniCase{"key_after_lone_cr_among_lf", "[a]\nx=1\rk=2\n", "a", "k", "2"},
        IniCase{"key_after_lone_cr_among_crlf", "[a]\r\nx=1\rk=2\r\n", "a", "k", "2"},
        IniCase{"section_after_lone_cr", "[a]\nx=1\r[b]\nk=2\n", "b", "k", "2"},
        IniCase{"blanks_inside_brackets", "[ GUI ]\nbutton_OK=OK\n", "GUI", "button_OK", "OK"},
        IniCase{"tabs_inside_brackets", "[\tGUI \t]\nbutton_OK=OK\n", "gui", "button_OK", "OK"}),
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
    EXPECT_EQ(Read(bad, "a", "k"), "\xEF\xBF\xBD(\xEF\xBF\xBD");

    EXPECT_EQ(ReadFileBytes(garbagePath), garbage);
}

// A FIFO where a settings or language file belongs would block an ordinary open until some writer came; the
// start must go on at once with the defaults.
TEST(IniReader, FifoInPlaceOfASettingsFileGivesTheDefaultsAtOnce) {
    struct Case {
        const char* file;
        std::function<std::string(CSettingsContext&)> read;
        std::string expected;
    };
    const Case cases[] = {
        {"configs/Config.ini",
         [](CSettingsContext& ctx) {
             ctx.LoadFontConfig();
             return ctx.m_fontTitle.name + " " + std::to_string(ctx.m_fontTitle.size);
         },
         "Microsoft YaHei 26"},
        {"DodiriveDadiVer.ini",
         [](CSettingsContext& ctx) {
             ctx.LoadVersionInfo();
             return "[" + ctx.m_strToolVersion + "]";
         },
         "[]"},
        {"Download/DOWNLOAD.ini",
         [](CSettingsContext& ctx) {
             ctx.LoadVersionInfo();
             return "[" + ctx.m_strFirmwareVersion + "]";
         },
         "[]"},
        {"configs/DodiriveDadiSite.ini",
         [](CSettingsContext& ctx) {
             ctx.LoadSiteConfig();
             return ctx.m_strEnvironment;
         },
         "release"},
        {"langs/lang_de.ini", [](CSettingsContext& ctx) { return ctx.GetLangText("GUI", "button_OK"); },
         "OK"},
        {"langs/lang_en.ini", [](CSettingsContext& ctx) { return ctx.GetLangText("GUI", "button_OK"); },
         "OK"},
        {"any.ini",
         [](CSettingsContext& ctx) {
             std::string text = "stale";
             ReadIniString(ctx.m_strAppFolder + "/any.ini", "a", "k", text);
             return text;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const std::string fifo = dir / c.file;
        std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        CSettingsContext ctx;
        ctx.m_strAppFolder = dir.path();
        ctx.m_strLanguage = "de";
        auto result = std::async(std::launch::async, [&] { return c.read(ctx); });
        const bool returned = result.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "blocked on the FIFO";
        // A writer that comes and goes releases a blocked reader, so the test itself ends.
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_EQ(result.get(), c.expected);
    }
}

TEST(IniReader, Utf8ByteOrderMarkIsSkipped) {
    TempDir dir;
    EXPECT_EQ(Read(dir.Write("bom.ini", "\xEF\xBB\xBF[a]\nk=v\n"), "a", "k"), "v");
}

} // namespace
