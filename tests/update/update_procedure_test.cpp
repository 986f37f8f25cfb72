/*
 * Calls the update worker, UpdateThreadProc, directly and then reads what it left behind: status
 * lines, popups, requests, files on disk and failure codes. A test that reaches the service starts
 * a loopback server answering from a Site, points the context at it with two URLs, sets the
 * installed version numbers and calls the worker. The worker queries the service, handles the
 * tool, then the firmware, and ends with a summary, which an installation question can follow.
 * URLs, versions and the popup answer must be set before the call, because the worker runs through
 * without returning in between.
 */
#include "loopback_server.h"
#include "service_site.h"
#include "update_fixture.h"

#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

// The only program in it is a Windows installer, so the worker can fetch this package but finds
// nothing in it to offer here.
const std::string kToolZip =
    StoredZip({{"FIRMWARETOOL_setup.exe", "MZ new installer"}, {"notes.txt", "tool"}});
// Both names also exist in the Download folder that Scenarios prepares, so unpacking has to
// replace the old image and the old version text.
const std::string kFirmwareZip =
    StoredZip({{"DOWNLOAD.bin", "new image"}, {"DOWNLOAD.ini", "[Version]\nversion=V2.1.0\n"}});

// Expected texts are looked up by key instead of being spelled out, so rewording a message does
// not break the tests.
std::string W(const char* key) {
    return En("WebInfo", key);
}

TEST(UpdateProcedure, Scenarios) {
    // The statuses that open every run here, even one that downloads nothing; they go in front of
    // each case's own steps.
    const std::vector<std::string> queried = {W("Info_QueryInternetConnectStatus"),
                                              W("Info_QueryProductInformation"),
                                              W("Info_QueryProductInformationSuccess")};
    // A tool package for another system is downloaded but not unpacked, and no unpack is announced.
    const std::vector<std::string> toolFetchedForOtherSystem = {W("Info_DownloadingFirmwareTool"),
                                                                W("Info_DownloadFirmwareToolSuccessed")};
    // A complete firmware fetch in order. The case with the failing tool download expects the same
    // four after the tool's two, which shows that the tool's failure does not shorten the firmware
    // step.
    const std::vector<std::string> firmwareFetched = {
        W("Info_DownloadingFirmware"), W("Info_DownloadFirmwareSuccessed"), W("Info_UnzipFirmwareing"),
        W("Info_UnzipFirmwareComplete")};
    // Appends the lists in the order given. An empty list adds nothing, so the up-to-date case
    // expects just the three query statuses and the summary line.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };

    // The members from the answer onwards have defaults, so a case can stop early; one that leaves
    // out its files has nothing checked on disk by the last loop.
    struct Case {
        const char* name;
        // Read from the cases: product numbers, then product, version and download id, then the
        // package for each id. An id that is announced but has no package, such as 31 beside
        // V1.5.0, makes that download fail.
        Site site;
        // The value {0, 0, 7} counts as no installed tool: V0.0.1 is fetched although 0.0.1 is
        // below 0.0.7.
        VersionNumber tool;
        VersionNumber firmware;
        int answer = 1; // to the installation question
        std::vector<std::string> stepStatuses = {};
        // Download ids in the order they were requested, failed downloads included.
        std::vector<int> downloaded = {};
        std::string summary = "";
        bool asked = false;
        std::map<std::string, std::string> files = {}; // below the program folder; "" = must not exist
    };
    // Versions compare by number: as text "1.2.9" would sort after "1.2.10" and nothing would be
    // fetched. Of the two entries with V1.2.10, ids 32 and 33, the first listed wins, and only 32
    // has a package. The broken archive is the first half of a good one; a zip keeps its directory
    // at the end, so the cut removes it and unpacking fails before the installed image is touched.
    const Case cases[] = {
        {"both up to date",
         {{465, 385}, {{465, "V1.2.10", 31}, {385, "V2.0.0", 41}}, {{31, kToolZip}, {41, kFirmwareZip}}},
         {1, 3, 0},
         {2, 0, 0},
         1,
         {},
         {},
         "1. " + W("Info_FirmwareToolIsNewest") + "\r\n2. " + W("Info_FirmwareIsNewest"),
         false,
         {{"Download/DOWNLOAD.bin", "old image"}, {"Packages", ""}}},
        {"no tool version, newer firmware",
         {{385}, {{385, "V2.1.0", 41}}, {{41, kFirmwareZip}}},
         {1, 0, 0},
         {2, 0, 0},
         1,
         firmwareFetched,
         {41},
         "1. " + W("Info_CanNotGetFirmwareTool") + "\r\n2. " + W("Info_FirmwareUpdateComplete") + "(V2.1.0)",
         false,
         {{"Packages/41.zip", kFirmwareZip},
          {"Download/DOWNLOAD.bin", "new image"},
          {"Download/DOWNLOAD.ini", "[Version]\nversion=V2.1.0\n"},
          {"Download/keep.txt", "kept"},
          {"Packages/DOWNLOAD.bin", ""}}},
        // A Windows installer is never offered on this system: the summary says how the tool is updated.
        {"installed tool absent: fetched whatever its version",
         {{465, 385}, {{465, "V0.0.1", 31}, {385, "V2.0.0", 41}}, {{31, kToolZip}}},
         {0, 0, 7},
         {2, 0, 0},
         2,
         toolFetchedForOtherSystem,
         {31},
         "1. " + WithValue(W("Info_FirmwareToolForOtherSystem"), "V0.0.1") + "\r\n2. " +
             W("Info_FirmwareIsNewest"),
         false,
         // Nothing in it is for this system: the package is kept as downloaded, not unpacked.
         {{"Packages/FIRMWARETOOL_setup.exe", ""},
          {"Packages/notes.txt", ""},
          {"Packages/31.zip", kToolZip}}},
        {"numbers not texts: 1.2.9 < 1.2.10; the newest of several",
         {{465, 385},
          {{465, "V1.2.10", 32}, {465, "V1.2.8", 30}, {465, "V1.2.10", 33}, {385, "V2.0.0", 41}},
          {{32, kToolZip}}},
         {1, 2, 9},
         {2, 0, 0},
         1,
         toolFetchedForOtherSystem,
         {32},
         "1. " + WithValue(W("Info_FirmwareToolForOtherSystem"), "V1.2.10") + "\r\n2. " +
             W("Info_FirmwareIsNewest"),
         false},
        {"tool download fails, firmware still runs",
         {{465, 385}, {{465, "V1.5.0", 31}, {385, "V2.1.0", 41}}, {{41, kFirmwareZip}}},
         {1, 0, 0},
         {2, 0, 0},
         1,
         join({{W("Info_DownloadingFirmwareTool"), W("Info_DownloadFirmwareToolFailed")}, firmwareFetched}),
         {31, 41},
         "1. " + W("Info_DownloadFirmwareToolFailed") + "\r\n2. " + W("Info_FirmwareUpdateComplete") +
             "(V2.1.0)",
         false},
        {"firmware archive broken: the installed image stays",
         {{385}, {{385, "V2.1.0", 41}}, {{41, kFirmwareZip.substr(0, kFirmwareZip.size() / 2)}}},
         {1, 0, 0},
         {2, 0, 0},
         1,
         {W("Info_DownloadingFirmware"), W("Info_DownloadFirmwareSuccessed"), W("Info_UnzipFirmwareing"),
          W("Info_UnzipFirmwareFailed")},
         {41},
         "1. " + W("Info_CanNotGetFirmwareTool") + "\r\n2. " + W("Info_UnzipFirmwareFailed"),
         false,
         {{"Download/DOWNLOAD.bin", "old image"}, {"Download/DOWNLOAD.ini", "[Version]\nversion=V2.0.0\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server and the fixture are new for each case, so requests, popups and files of one
        // case cannot leak into the next.
        LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { c.site(r, p); });
        UpdateFixture f;
        // The installed state before the run. keep.txt is in no package and must survive, which
        // shows that the firmware is unpacked over the folder rather than in place of it.
        f.dir.Write("Download/DOWNLOAD.bin", "old image");
        f.dir.Write("Download/DOWNLOAD.ini", "[Version]\nversion=V2.0.0\n");
        f.dir.Write("Download/keep.txt", "kept");
        // Sits in a subfolder, so removing only the files directly in Packages would not be
        // enough.
        f.dir.Write("Packages/left-over/old.zip", "earlier run");
        f.window.SetPopupAnswer(c.answer);
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        // The URL ends at the equals sign because the worker appends the download id to it.
        f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
        // The texts set beside the numbers are not versions at all, so the expected results rest
        // on the numbers alone.
        f.ctx.m_toolVersion = c.tool;
        f.ctx.m_strToolVersion = "installed tool";
        f.ctx.m_firmwareVersion = c.firmware;
        f.ctx.m_strFirmwareVersion = "installed firmware";

        // Zero is expected even where a download or an unpacking fails: those failures show up in
        // the statuses and the summary, not in the return value.
        EXPECT_EQ(UpdateThreadProc(&f.ctx), 0);

        std::vector<int> downloaded;
        // Counting only GET leaves the service queries out. "/dl?versionDetailId=31" gives 31; a
        // GET without an equals sign would make npos + 1 wrap to 0, and stoi would throw on the
        // leading slash.
        for (const HttpRequest& r : server.Requests())
            if (r.method == "GET")
                downloaded.push_back(std::stoi(r.target.substr(r.target.find('=') + 1)));
        EXPECT_EQ(downloaded, c.downloaded);

        std::string line = c.summary;
        // The status line shows the summary on one line: "1. A\r\n2. B" becomes "1. A 2. B". A
        // summary without the line break would make replace throw, so each case must supply both
        // lines.
        line.replace(line.find("\r\n"), 2, " ");
        std::vector<std::string> expected = join({queried, c.stepStatuses, {line}});
        std::vector<std::string> statuses;
        for (const auto& s : f.window.statuses()) {
            // A failed package step is told in the status line and the summary, never in a message
            // box of its own.
            EXPECT_FALSE(s.popup) << s.text;
            statuses.push_back(s.text);
        }
        EXPECT_EQ(statuses, expected);

        const auto popups = f.window.popups();
        // Has to be an ASSERT, because the checks below index into the list.
        ASSERT_EQ(popups.size(), c.asked ? 2u : 1u);
        EXPECT_EQ(popups[0].nType, 1);
        EXPECT_EQ(popups[0].strText, c.summary);
        EXPECT_EQ(popups[0].strTitle, En("GUI", "app_FirmwareUpdateTool"));
        EXPECT_EQ(popups[0].strOK, En("GUI", "button_OK"));
        EXPECT_EQ(popups[0].strCancel, En("GUI", "button_Cancel"));
        if (c.asked) {
            EXPECT_EQ(popups[1].nType, 2);
            EXPECT_EQ(popups[1].strText, W("Info_WhetherInstallFrimwareToolNow"));
        }
        EXPECT_EQ(f.restarts, 0);
        // The worker is called directly, so no button press disabled anything first; the one
        // recorded change is the worker enabling the buttons at its end.
        EXPECT_EQ(f.window.buttonStates(), std::vector<bool>{true});
        EXPECT_EQ(f.ctx.m_bJobRunning.load(), 0);
        // The timer belongs to downloading: it must start when something was requested, even if
        // that download failed, and stay off otherwise.
        EXPECT_EQ(f.window.timerStarts().empty(), c.downloaded.empty());
        if (!c.downloaded.empty()) {
            EXPECT_FALSE(Exists(f.dir / "Packages/left-over")) << "the earlier run's packages stay";
        }
        // Empty content stands for a file that must be absent, so this table cannot express a file
        // that exists but is empty.
        for (const auto& [file, content] : c.files) {
            if (content.empty())
                EXPECT_FALSE(Exists(f.dir / file)) << file;
            else
                EXPECT_EQ(ReadFileBytes(f.dir / file), content) << file;
        }
    }
}

// An installation whose folders and files are spelled in another case than the package's: the update joins
// them under their spelling, no second folder or file appears, and the versions read afterwards are the new.
TEST(UpdateProcedure, PackagesLandOnTheInstallationsSpelling) {
    // Each name differs in case from the installed DOWNLOAD.ini and DOWNLOAD.bin. On a
    // case-sensitive file system a plain unpack would leave four files instead of two.
    const std::string firmwareZip =
        StoredZip({{"DOWNLOAD.INI", "[Info]\nVersion=V2.1.0\n"}, {"Download.bin", "new image"}});
    // Nothing of this name is installed in any spelling, so the file must keep the package's own.
    const std::string toolZip = StoredZip({{"Firmware-Update-Tool.DEB", "a package in odd case"}});
    struct Case {
        const char* name;
        const char* download; // the installation's spelling of the firmware folder
        const char* packages; // and of the packages folder
    };
    // In the first case the folders already match and only the file names differ; the other two
    // add the folder spelling.
    const Case cases[] = {
        {"as written", "Download", "Packages"},
        {"lower-case folders", "download", "packages"},
        {"upper-case folders", "DOWNLOAD", "PACKAGES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Site site{
            {465, 385}, {{465, "V1.3.0", 31}, {385, "V2.1.0", 41}}, {{31, toolZip}, {41, firmwareZip}}};
        LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { site(r, p); });
        UpdateFixture f;
        const std::string download = c.download;
        const std::string packages = c.packages;
        f.dir.Write(download + "/DOWNLOAD.ini", "[Info]\nVersion=V2.0.0\n");
        f.dir.Write(download + "/DOWNLOAD.bin", "old image");
        f.dir.Write(packages + "/left-over.zip", "earlier run");
        // Declines the installation if it is offered, so the run can end without installing
        // anything.
        f.window.SetPopupAnswer(2);
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
        f.ctx.m_toolVersion = {1, 2, 0};
        f.ctx.m_firmwareVersion = {2, 0, 0};

        EXPECT_EQ(UpdateThreadProc(&f.ctx), 0);
        // The return value stays 0 when a package step fails, so the two failure codes are needed
        // to show that both steps worked.
        EXPECT_EQ(f.ctx.m_nToolFailure, 0);
        EXPECT_EQ(f.ctx.m_nFirmwareFailure, 0);
        EXPECT_EQ(ReadFileBytes(f.dir / (download + "/DOWNLOAD.ini")), "[Info]\nVersion=V2.1.0\n");
        EXPECT_EQ(ReadFileBytes(f.dir / (download + "/DOWNLOAD.bin")), "new image");
        EXPECT_EQ(ReadFileBytes(f.dir / (packages + "/Firmware-Update-Tool.DEB")), "a package in odd case");
        std::vector<std::string> top;
        for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
            top.push_back(entry.path().filename().string());
        // Counts the top-level names equal to the given one once lowered. The argument must be
        // lower case itself, or it would match nothing; a second folder such as Download beside
        // download would give 2.
        const auto spellings = [&top](const char* lower) {
            return std::count_if(top.begin(), top.end(), [lower](const std::string& name) {
                return platform::AsciiLower(name) == lower;
            });
        };
        EXPECT_EQ(spellings("download"), 1);
        EXPECT_EQ(spellings("packages"), 1);
        std::vector<std::string> firmware;
        for (const auto& entry : std::filesystem::directory_iterator(f.dir / download))
            firmware.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before the comparison.
        std::sort(firmware.begin(), firmware.end());
        EXPECT_EQ(firmware, (std::vector<std::string>{"DOWNLOAD.bin", "DOWNLOAD.ini"}));

        // Reads the versions from disk again, which proves that the replaced ini file is the one
        // the program finds.
        f.ctx.LoadVersionInfo();
        EXPECT_EQ(f.ctx.m_strFirmwareVersion, "V2.1.0");
    }
}

// The tool package as a Linux system takes it: a Debian package with its signature beside it. Only a package
// that may be installed is offered; any other gets the reason in the summary and no question.
TEST(UpdateProcedure, ALinuxPackageIsOfferedOnlyWhenItMayBeInstalled) {
    // The architecture name as the summary quotes it. The last character is cut off where it is
    // used, so the file must end in exactly one character that is not part of the name.
    const std::string foreign = ReadFileBytes(SignedPackages() / "foreign");
    // Every package gets the same name inside the zip and its signature that name plus ".p7s", so
    // the cases differ in content only. An empty signature name leaves the signature out.
    const auto zipOf = [](const std::string& deb, const char* signature) {
        std::vector<std::pair<std::string, std::string>> entries = {
            {"firmware-update-tool.deb", ReadFileBytes(SignedPackages() / deb)}, {"notes.txt", "tool"}};
        if (*signature)
            entries.push_back({"firmware-update-tool.deb.p7s", ReadFileBytes(SignedPackages() / signature)});
        return StoredZip(entries);
    };
    struct Case {
        const char* name;
        std::string zip;
        int answer;
        std::string line1;
        bool asked;
        bool installed;
    };
    // OK and Cancel share this line, because the summary is shown before the question is answered.
    const std::string updated = W("Info_FirmwareToolUpdateComplete") + "(V2.0.0)";
    // The last case is announced as V2.0.0, yet the message names 0.9.0: the version inside the
    // package is what is compared with the running 1.5.0.
    const Case cases[] = {
        {"signed, OK", zipOf("tool.deb", "tool.deb.p7s"), 1, updated, true, true},
        {"signed, Cancel", zipOf("tool.deb", "tool.deb.p7s"), 2, updated, true, false},
        {"unsigned", zipOf("tool.deb", ""), 1, W("Info_FirmwareToolUnsigned"), false, false},
        {"another signer", zipOf("by_other.deb", "by_other.deb.p7s"), 1, W("Info_FirmwareToolBadSignature"),
         false, false},
        {"tampered after signing", zipOf("tampered.deb", "tampered.deb.p7s"), 1,
         W("Info_FirmwareToolBadSignature"), false, false},
        {"another architecture", zipOf("foreign.deb", "foreign.deb.p7s"), 1,
         WithValue(W("Info_FirmwareToolOtherArchitecture"), foreign.substr(0, foreign.size() - 1)), false,
         false},
        {"older than the running tool", zipOf("old.deb", "old.deb.p7s"), 1,
         WithValue(W("Info_FirmwareToolNotNewer"), "0.9.0"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No firmware product is listed, so the second summary line is the same in every case.
        const Site site{{465}, {{465, "V2.0.0", 31}}, {{31, c.zip}}};
        LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { site(r, p); });
        TempDir bin;
        UpdateFixture f(TrustingConfig());
        // The anchor and the configuration have to be in place before the worker runs, since it
        // judges the signature during the run.
        InstallTrustAnchor(f);
        // Starting a program with raised rights is replaced by one that writes its arguments to
        // args.log, so a missing log means that no installation was started.
        f.ctx.m_systemCalls.elevateProgram = InstallerStandIn(bin, bin / "args.log", 0);
        f.window.SetPopupAnswer(c.answer);
        f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
        f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
        f.ctx.m_toolVersion = {1, 5, 0};

        EXPECT_EQ(UpdateThreadProc(&f.ctx), 0);
        const auto popups = f.window.popups();
        // The summary always comes, then the question, then the success message: OK gives 3
        // popups, Cancel 2 and a rejected package 1.
        ASSERT_EQ(popups.size(), 1u + (c.asked ? 1u : 0u) + (c.installed ? 1u : 0u));
        EXPECT_EQ(popups[0].strText, "1. " + c.line1 + "\r\n2. " + W("Info_CanNotGetFirmware"));
        if (c.asked) {
            EXPECT_EQ(popups[1].strText, W("Info_WhetherInstallFrimwareToolNow"));
        }
        if (c.installed) {
            EXPECT_EQ(popups[2].strText, WithValue(W("Info_FirmwareToolInstalled"), "2.0.0"));
            // The helper and the package path must arrive as exactly two arguments, one per line
            // of the log.
            EXPECT_EQ(ReadFileBytes(bin / "args.log"), f.ctx.m_systemCalls.installHelper + "\n" +
                                                           (f.dir / "Packages/firmware-update-tool.deb") +
                                                           "\n");
        } else {
            EXPECT_FALSE(Exists(bin / "args.log"));
        }
        // The program restarts only after a completed installation, not after a declined one.
        EXPECT_EQ(f.restarts, c.installed ? 1 : 0);
    }
}

// Needs no server: the connection check fails before the service is asked.
TEST(UpdateProcedure, FailedQueryEnablesTheButtonsBeforeItsMessage) {
    UpdateFixture f;
    f.connected = false;
    EXPECT_EQ(UpdateThreadProc(&f.ctx), RESULT_NO_NETWORK);
    EXPECT_EQ(f.window.buttonStates(), std::vector<bool>{true});
    const auto statuses = f.window.statuses();
    // The first status announces the check and the second reports its failure. Unlike a failed
    // package step it is shown as a popup, and no summary follows.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1], (RecordingWindow::Status{W("Info_NetworkNotConnected"), true}));
    EXPECT_TRUE(f.window.popups().empty());
}

// Both runs share one context. The second appends the same two versions, so the list holds 4, and
// id 31 is still chosen. The declined tool leaves the installed version at 1.0.0, so it is
// downloaded again.
TEST(UpdateProcedure, SecondPressAppendsAndChoosesTheSame) {
    Site site{{465}, {{465, "V1.1.0", 31}, {465, "V1.0.0", 30}}, {{31, kToolZip}}};
    LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) { site(r, p); });
    UpdateFixture f;
    f.window.SetPopupAnswer(2);
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
    f.ctx.m_toolVersion = {1, 0, 0};
    ASSERT_EQ(UpdateThreadProc(&f.ctx), 0);
    ASSERT_EQ(UpdateThreadProc(&f.ctx), 0);
    EXPECT_EQ(f.ctx.m_toolVersionList.size(), 4u);
    std::vector<std::string> targets;
    for (const HttpRequest& r : server.Requests())
        if (r.method == "GET")
            targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/dl?versionDetailId=31", "/dl?versionDetailId=31"}));
}

} // namespace

namespace {

TEST(UpdateProcedure, ClosingTheToolEndsTheRunAtTheNextStep) {
    Site site{{465, 385}, {{465, "V9.0.0", 31}, {385, "V9.0.0", 41}}, {{41, kFirmwareZip}}};
    const std::string body(50000, 'z');
    UpdateFixture f;
    f.ctx.m_nDownloadStallMs = 60000; // only the close may end the stalled download
    // Declared after the fixture and the body so that it is destroyed first; its handler uses
    // both.
    LoopbackServer server([&](const HttpRequest& r, LoopbackPeer& p) {
        if (r.method == "GET" && r.target.ends_with("=31")) {
            // Promises 50000 bytes but sends 20000, so the client is left waiting for 30000 that
            // never come.
            p.Send("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\nContent-Disposition: attachment; "
                   "filename=\"t.zip\"\r\n\r\n" +
                   body.substr(0, 20000));
            f.ctx.m_bStopRequested = true; // the user confirmed the exit mid-download
            p.Pause(std::chrono::seconds(30));
            return;
        }
        site(r, p);
    });
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    f.ctx.m_strDownloadUrl = server.Url("/dl?versionDetailId=");
    f.ctx.m_toolVersion = {1, 0, 0};
    f.ctx.m_firmwareVersion = {1, 0, 0};
    EXPECT_EQ(UpdateThreadProc(&f.ctx), 0);
    EXPECT_EQ(f.ctx.m_bJobRunning.load(), 0);
    // A stopped run shows nothing at all, not even the summary, and still clears the running flag.
    EXPECT_TRUE(f.window.popups().empty());
    std::vector<std::string> targets;
    for (const HttpRequest& r : server.Requests())
        if (r.method == "GET")
            targets.push_back(r.target);
    // Firmware 41 is newer and the site could serve it, so its absence here comes from the stop
    // alone.
    EXPECT_EQ(targets, std::vector<std::string>{"/dl?versionDetailId=31"}); // the firmware step never ran
    // The interrupted download is recorded like any other failed one.
    EXPECT_EQ(f.ctx.m_nToolFailure, FAIL_DOWNLOAD);
}

} // namespace
