/*
 * Puts a named pipe where a settings or language file is expected and checks that loading gives
 * the defaults without waiting. The load runs on a second thread, so the test thread can time it
 * and, if it hangs, free it by opening the pipe for writing. Most rows go through
 * CSettingsContext; the last calls ReadIniString directly.
 */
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

// A FIFO where a settings or language file belongs would block an ordinary open until some writer came; the
// start must go on at once with the defaults.
TEST(IniReader, FifoInPlaceOfASettingsFileGivesTheDefaultsAtOnce) {
    struct Case {
        const char* file;
        // Runs on the second thread, which alone uses the context until the result is ready.
        std::function<std::string(CSettingsContext&)> read;
        std::string expected;
    };
    // Both language rows expect OK, the part of button_OK after its underscore, which GetLangText
    // gives when neither the German nor the English file can be read.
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
        // Fatal on failure, because without the pipe the row would merely test an absent file.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        CSettingsContext ctx;
        ctx.m_strAppFolder = dir.path();
        ctx.m_strLanguage = "de";
        // The async policy forces a real thread. A deferred task would run only inside get(), so
        // wait_for would never report ready and the loop below would not end.
        auto result = std::async(std::launch::async, [&] { return c.read(ctx); });
        const bool returned = result.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "blocked on the FIFO";
        // A writer that comes and goes releases a blocked reader, so the test itself ends.
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // With O_NONBLOCK the open fails at once while no reader has the pipe open, so the
            // test thread cannot block itself; the loop then tries again.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_EQ(result.get(), c.expected);
    }
}

} // namespace
