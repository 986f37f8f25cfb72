// The command line's update on Windows when the new tool's installer starts: the run ends through the command
// line's own end, which writes its result first, rather than being ended by the update's worker.
#include "loopback_server.h"
#include "service_site.h"
#include "stand_in_win32.h"
#include "update_fixture.h"

#include "cli/cli_run.h"
#include "cli/exit_codes.h"
#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>

namespace {

// Has the length of a SHA-256 in hex. The configuration and the signature reported below both use
// it, and they must agree for the installer to be accepted.
const std::string kSignerSha256(64, 'A');

TEST(WindowsCliUpdate, WritesItsDocumentWhenTheInstallerHasStarted) {
    TempDir reports;
    const std::string report = reports / "report.txt";
    // Set before the run, so that the installer knows where to report once it is started.
    ReportStandInsTo(report);
    // The firmware is announced at the installed version, so id 41 needs no package.
    const Site site{{465, 385},
                    {{465, "V2.0.0", 31}, {385, "V2.0.0", 41}},
                    {{31, StoredZip({{"FIRMWARETOOL_setup.exe", ReadFileBytes(StandIn("newer"))}})}}};
    LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { site(r, p); });
    // The program folder is written by hand because RunUpdate makes its own context from these
    // files.
    TempDir dir;
    dir.Write("langs/lang_en.ini", ReadFileBytes(std::string(FWTOOL_SOURCE_DIR) + "/data/langs/lang_en.ini"));
    dir.Write("configs/UpdateService.ini",
              UpdateFixture::DefaultConfig() +
                  "[Installer]\npublisher=Test Publisher\npublisherThumbprint=" + kSignerSha256 + "\n");
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    dir.Write("configs/DodiriveDadiSite.ini", "[Environment]\naction=release\n[WebServiceHost_US]\nhost=" +
                                                  base + "\n[HttpDownload_US]\nsite=" + base + "\n");
    // The installed tool 1.2.0 is below the announced 2.0.0 and gets updated; firmware 2.0.0
    // equals 2.0.0 and counts as up to date.
    dir.Write("DodiriveDadiVer.ini", "[Info]\nVersion=V1.2.0\n");
    dir.Write("Download/DOWNLOAD.ini", "[Info]\nVersion=V2.0.0\n");

    // With --yes the run gets past the installation question without any input.
    const cli::Options options = cli::ParseOptions({"update", "--json", "--yes"});
    ASSERT_EQ(options.problem, cli::Options::Problem::None);
    cli::CConsole console(options.json);
    CSettingsContext texts;
    texts.m_strAppFolder = dir.path();
    texts.m_strLanguage = "en";
    platform::InterruptWatch interrupts;
    cli::RunContext run{options, dir.path(), "en", console, interrupts, texts, false, {}};
    int endedByTheWorker = 0;
    // RunUpdate hands over the context it made, which is the only chance to replace its system
    // calls and shorten its time limits.
    run.adjust = [&](CSystemContext& c) {
        c.m_systemCalls.isConnected = [] { return true; };
        c.m_systemCalls.installerSignature = [](const platform::InstallerCopy&) {
            return platform::InstallerSignature{
                platform::InstallerTrust::Trusted, "Test Publisher", {kSignerSha256}};
        };
        // What the window does; the command line must end its own run instead.
        c.m_systemCalls.endProcess = [&] { ++endedByTheWorker; };
        c.m_nServiceConnectTimeoutSec = 2;
        c.m_nServiceIoTimeoutSec = 2;
        c.m_nDownloadStallMs = 1000;
    };
    // Capturing starts before the run and both streams are fetched before the first check, so a
    // failure message can print them.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = cli::RunUpdate(run);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, cli::kExitOk) << out << err;
    EXPECT_EQ(endedByTheWorker, 0);
    // Compared as a whole: one stray line on standard output would spoil the JSON document for a
    // program reading it.
    EXPECT_EQ(out,
              "{\"tool\":{\"result\":\"updated\",\"version\":\"V2.0.0\"},"
              "\"firmware\":{\"result\":\"up-to-date\",\"version\":\"V2.0.0\"},\"installer\":\"started\"}\n")
        << err;
    // Searched rather than compared, since progress messages may share the error stream.
    EXPECT_NE(err.find(WithValue(En("WebInfo", "Info_InstallerStarted"), "2.0.0")), std::string::npos) << err;
    // The installer is a process of its own and may report after RunUpdate has returned, so the
    // test waits for it.
    EXPECT_TRUE(WaitForStandIn(report)) << "the installer did not run";
}

} // namespace
