#include "loopback_server.h"
#include "service_site.h"
#include "stand_in_win32.h"
#include "update_fixture.h"

#include "update/update_outcome.h"

#include "stdsoap2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

// What the Windows build does its own way: the tool's installer judged by the system's signature check and
// started by the shell from a copy of its own, and the service calls made through WinINet.

namespace {

std::string W(const char* key) {
    return En("WebInfo", key);
}

const std::string kSignerSha256(64, 'A');

std::string WithPublisher() {
    return UpdateFixture::DefaultConfig() +
           "[Installer]\npublisher=Test Publisher\npublisherThumbprint=" + kSignerSha256 + "\n";
}

const std::string kFirmwareZip =
    StoredZip({{"DOWNLOAD.bin", "new image"}, {"DOWNLOAD.ini", "[Version]\nversion=V2.1.0\n"}});

// The whole worker: the service over plain http, both packages through WinINet, the tool's installer judged
// after unpacking. Without a trusted signature (Wine has no Authenticode chain) it is never offered.
TEST(WindowsUpdate, AnInstallerThatIsNotTrustedIsNeverOffered) {
    struct Case {
        const char* name;
        std::string config;
        std::string toolZip;
        std::string toolLine;
    };
    const Case cases[] = {
        {"no publisher configured", UpdateFixture::DefaultConfig(),
         StoredZip({{"FIRMWARETOOL_setup.exe", MinimalPe()}}),
         WithValue(W("Info_FirmwareToolInstallNotConfigured"), "V2.0.0")},
        {"the publisher named by its name alone",
         UpdateFixture::DefaultConfig() + "[Installer]\npublisher=Test Publisher\n",
         StoredZip({{"FIRMWARETOOL_setup.exe", MinimalPe()}}),
         WithValue(W("Info_FirmwareToolInstallNotConfigured"), "V2.0.0")},
        {"unsigned installer", WithPublisher(), StoredZip({{"FIRMWARETOOL_setup.exe", MinimalPe()}}),
         W("Info_FirmwareToolUnsigned")},
        {"no installer in the package", WithPublisher(), StoredZip({{"notes.txt", "tool"}}),
         W("Info_FirmwareToolPackageMissing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Site site{
            {465, 385}, {{465, "V2.0.0", 31}, {385, "V2.1.0", 41}}, {{31, c.toolZip}, {41, kFirmwareZip}}};
        LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { site(r, p); });
        UpdateFixture f(c.config);
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
        f.ctx.m_toolVersion = {1, 0, 0};
        f.ctx.m_firmwareVersion = {2, 0, 0};

        EXPECT_EQ(UpdateThreadProc(&f.ctx), 0);

        const auto popups = f.window.popups();
        ASSERT_EQ(popups.size(), 1u) << "an installation question was asked";
        EXPECT_EQ(popups[0].strText,
                  "1. " + c.toolLine + "\r\n2. " + W("Info_FirmwareUpdateComplete") + "(V2.1.0)");
        EXPECT_EQ(ReadFileBytes(f.dir / "Download/DOWNLOAD.bin"), "new image");
        EXPECT_EQ(f.ends, 0);
    }
}

// The installer is judged again after the question: one that changed or went meanwhile is not opened, and
// the user is told why.
TEST(WindowsUpdate, TheInstallerIsJudgedAgainBeforeItIsOpened) {
    struct Case {
        const char* name;
        std::string installer; // empty: gone
        std::string message;
    };
    const Case cases[] = {
        {"unsigned", MinimalPe(), W("Info_FirmwareToolUnsigned")},
        {"gone", "", W("Info_FirmwareToolPackageMissing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f(WithPublisher());
        const std::string path = f.dir / "Packages/FIRMWARETOOL_setup.exe";
        if (!c.installer.empty())
            f.dir.Write("Packages/FIRMWARETOOL_setup.exe", c.installer);
        f.ctx.m_toolPackage = {ToolPackageVerdict::Installable, path, {}};
        f.ctx.InstallToolPackage();
        EXPECT_EQ(f.window.statuses().back(), (RecordingWindow::Status{c.message, true}));
        EXPECT_EQ(f.ends, 0);
    }
}

// Accepted after the question, the installer's copy, not the unpacked file beside whatever else the package
// held, is started from its own folder; the run then ends as the front-end ends it.
TEST(WindowsUpdate, TheAcceptedInstallerStartsFromItsOwnCopy) {
    TempDir reports;
    const std::string report = reports / "report.txt";
    ReportStandInsTo(report);
    const std::string toolZip = StoredZip({{"FIRMWARETOOL_setup.exe", ReadFileBytes(StandIn("newer"))},
                                           {"version.dll", "planted by the package"}});
    const Site site{
        {465, 385}, {{465, "V2.0.0", 31}, {385, "V2.1.0", 41}}, {{31, toolZip}, {41, kFirmwareZip}}};
    LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { site(r, p); });
    UpdateFixture f(WithPublisher());
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
    f.ctx.m_toolVersion = {1, 0, 0};
    f.ctx.m_firmwareVersion = {2, 0, 0};
    int checks = 0;
    f.ctx.m_systemCalls.installerSignature = [&](const platform::InstallerCopy&) {
        ++checks;
        return platform::InstallerSignature{
            platform::InstallerTrust::Trusted, "Test Publisher", {kSignerSha256}};
    };

    EXPECT_EQ(UpdateThreadProc(&f.ctx), 0);

    EXPECT_EQ(f.window.popups().size(), 2u) << "the summary and the question";
    EXPECT_EQ(checks, 2) << "judged when unpacked and again before it starts";
    const std::optional<StandInReport> ran = WaitForStandIn(report);
    ASSERT_TRUE(ran) << "the installer did not run";
    const std::filesystem::path started(ran->path);
    EXPECT_FALSE(SamePath(started.parent_path().string(), f.dir / "Packages")) << ran->path;
    EXPECT_TRUE(SamePath(ran->folder, started.parent_path().string())) << ran->folder;
    EXPECT_FALSE(Exists((started.parent_path() / "version.dll").string()));
    EXPECT_TRUE(f.ctx.m_bInstallerStarted);
    EXPECT_EQ(f.window.statuses().back(),
              (RecordingWindow::Status{WithValue(W("Info_InstallerStarted"), "2.0.0"), false}));
    EXPECT_EQ(f.ends, 1);
}

// An https service whose peer speaks plain http fails with the TLS error; nothing goes out in plain text.
TEST(WindowsUpdate, AnHttpsServiceFailsWithTheTlsError) {
    LoopbackServer server([](const HttpRequest&, LoopbackPeer& peer) { peer.Send(HttpAnswer(500, "")); });
    UpdateFixture f;
    std::string url = server.Url(kServiceTarget);
    url.replace(0, 4, "https");
    f.ctx.m_strServiceUrl = url;
    const std::int32_t result = f.ctx.QueryServer();
    EXPECT_EQ(result, SOAP_SSL_ERROR);
    EXPECT_TRUE(server.Requests().empty());
    f.ctx.ShowQueryResult(result);
    EXPECT_EQ(
        f.window.statuses().back(),
        (RecordingWindow::Status{En("WebError", "Error_Unknow") + std::to_string(SOAP_SSL_ERROR) + " (" +
                                     WithValue(En("WebError", "Error_CauseTlsFailed"), "127.0.0.1") + ")",
                                 true}));
}

// What WinINet says of a failed connection is told after the outcome, as on Linux.
TEST(WindowsUpdate, AServiceThatCannotBeAskedSaysWhy) {
    int closedPort = 0;
    {
        LoopbackServer gone([](const HttpRequest&, LoopbackPeer&) {});
        closedPort = gone.port();
    }
    LoopbackServer silent(
        [](const HttpRequest&, LoopbackPeer& peer) { peer.Pause(std::chrono::seconds(20)); });
    const std::string refusedAt = "127.0.0.1:" + std::to_string(closedPort);
    const std::string silentAt = "127.0.0.1:" + std::to_string(silent.port());
    const struct {
        const char* name;
        std::string url;
        const char* key;
        std::string detail;
    } cases[] = {
        {"refused", "http://" + refusedAt + kServiceTarget, "Error_CauseRefused", refusedAt},
        {"host not found", std::string("http://service.invalid") + kServiceTarget, "Error_CauseHostNotFound",
         "service.invalid"},
        {"never answers", silent.Url(kServiceTarget), "Error_CauseTimedOut", silentAt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        f.ctx.m_nServiceConnectTimeoutSec = 2;
        f.ctx.m_nServiceIoTimeoutSec = 1;
        f.ctx.m_strServiceUrl = c.url;
        const std::int32_t result = f.ctx.QueryServer();
        EXPECT_NE(result, 0);
        f.ctx.ShowQueryResult(result);
        const std::string told = f.window.statuses().back().text;
        const std::string cause = " (" + WithValue(En("WebError", c.key), c.detail) + ")";
        EXPECT_TRUE(told.size() > cause.size() && told.ends_with(cause))
            << told << "\nwanted the end: " << cause;
    }
}

// A download asked for over https from a peer that speaks plain http fails; it never goes on without TLS.
TEST(WindowsUpdate, AnHttpsDownloadNeverFallsBackToHttp) {
    LoopbackServer server([](const HttpRequest&, LoopbackPeer& peer) {
        peer.Send(HttpAnswer(200, "plain", "Content-Disposition: attachment; filename=\"p.zip\"\r\n"));
    });
    UpdateFixture f;
    std::string url = server.Url("/dl?versionDetailId=1");
    url.replace(0, 4, "https");
    std::string path;
    EXPECT_FALSE(f.ctx.DownloadPackage(url, f.dir / "Packages", path));
    EXPECT_FALSE(Exists(f.dir / "Packages/p.zip"));
    EXPECT_TRUE(server.Requests().empty());
}

// A service that sends more than any answer holds is cut off with the length error instead of being read
// to its end.
TEST(WindowsUpdate, AnAnswerBeyondItsBoundIsCutOff) {
    LoopbackServer server([](const HttpRequest&, LoopbackPeer& peer) {
        // An element of the answer that the reader skips, so that the runtime reads on.
        const std::string envelope = Envelope("<tns:queryPdtTypesResponse><return><padding>@");
        if (!peer.Send(
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n\r\n" +
                envelope.substr(0, envelope.find('@'))))
            return;
        const std::string piece(64 * 1024, 'x');
        for (int i = 0; i < 256 && peer.Send(piece); ++i) {
        }
    });
    UpdateFixture f;
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    EXPECT_EQ(f.ctx.QueryServer(), SOAP_LENGTH);
}

} // namespace
