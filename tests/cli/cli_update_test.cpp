// check and update of the command line against the loopback service of the update tests: the same service
// conversation and update procedure as the window's, told on the terminal and in the JSON document.
#include "cli/cli_run.h"
#include "cli/exit_codes.h"
#include "platform/folder_lock.h"

#include "../update/loopback_server.h"
#include "../update/update_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <pthread.h>

namespace {

struct Published {
    int type;
    std::string versionNo;
    int id;
};

// The service and the download site on one loopback server. A version query in any language but `answers`
// is refused with 401, as a service without texts in that language does.
struct Site {
    std::vector<Published> versions;
    std::map<int, std::string> packages; // id -> archive; a missing id answers 404
    std::string answers = "en";
    int typesCode = 0; // the product-type query's result code

    void operator()(const HttpRequest& request, LoopbackPeer& peer) const {
        if (request.method != "POST") {
            const int id = std::stoi(request.target.substr(request.target.find('=') + 1));
            const auto it = packages.find(id);
            peer.Send(it == packages.end() ? HttpAnswer(404, "gone")
                                           : HttpAnswer(200, it->second,
                                                        "Content-Disposition: attachment; filename=\"" +
                                                            std::to_string(id) + ".zip\"\r\n"));
            return;
        }
        if (request.body.find("queryPdtTypes>") != std::string::npos) {
            peer.Send(
                SoapAnswer(Envelope("<tns:queryPdtTypesResponse><return><code>" + std::to_string(typesCode) +
                                    "</code><pdtTypeList>"
                                    "<pdtType><pdtTypeId>465</pdtTypeId></pdtType>"
                                    "<pdtType><pdtTypeId>385</pdtTypeId></pdtType>"
                                    "</pdtTypeList></return></tns:queryPdtTypesResponse>")));
            return;
        }
        if (ElementText(request.body, "displayLan") != answers) {
            peer.Send(
                SoapAnswer(Envelope("<tns:queryFirmwareVersionsByPdtTypeIdResponse><return><code>401</code>"
                                    "</return></tns:queryFirmwareVersionsByPdtTypeIdResponse>")));
            return;
        }
        const int type = std::stoi(ElementText(request.body, "pdtTypeId"));
        std::string items;
        for (const Published& p : versions)
            if (p.type == type)
                items += "<firmwareVersion><softName>pkg</softName><versionDetailId>" + std::to_string(p.id) +
                         "</versionDetailId><versionNo>" + p.versionNo + "</versionNo></firmwareVersion>";
        peer.Send(SoapAnswer(Envelope(
            "<tns:queryFirmwareVersionsByPdtTypeIdResponse><return><code>0</code>"
            "<firmwareVersionList>" +
            items + "</firmwareVersionList></return></tns:queryFirmwareVersionsByPdtTypeIdResponse>")));
    }
};

const std::string kToolZip = StoredZip({{"FIRMWARETOOL_setup.exe", "MZ unsigned installer"}});
const std::string kFirmwareZip =
    StoredZip({{"DOWNLOAD.bin", "new image"}, {"DOWNLOAD.ini", "[Info]\nVersion=V2.1.0\n"}});

// A program folder (tool V1.2.0, firmware V2.0.0) whose site is the loopback server, and a command line run
// on it.
struct CliUpdate {
    explicit CliUpdate(LoopbackServer::Handler site,
                       const std::string& updateConfig = UpdateFixture::DefaultConfig())
        : server(std::move(site)) {
        dir.Write("langs/lang_en.ini",
                  ReadFileBytes(std::string(FWTOOL_SOURCE_DIR) + "/data/langs/lang_en.ini"));
        dir.Write("langs/lang_de.ini",
                  ReadFileBytes(std::string(FWTOOL_SOURCE_DIR) + "/data/langs/lang_de.ini"));
        dir.Write("configs/UpdateService.ini", updateConfig);
        dir.Write("configs/publisher_root.pem", ReadFileBytes(SignedPackages() / "trusted.pem"));
        const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
        dir.Write("configs/DodiriveDadiSite.ini",
                  "[Environment]\naction=release\n[WebServiceHost_US]\nhost=" + base +
                      "\n[HttpDownload_US]\nsite=" + base + "\n");
        dir.Write("DodiriveDadiVer.ini", "[Info]\nVersion=V1.2.0\n");
        dir.Write("Download/DOWNLOAD.ini", "[Info]\nVersion=V2.0.0\n");
        dir.Write("Download/DOWNLOAD.bin", "old image");
    }

    int Run(const std::string& line, const std::string& language = "en") {
        std::vector<std::string> words;
        std::string word;
        for (const char c : line + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        const cli::Options options = cli::ParseOptions(words);
        EXPECT_EQ(options.problem, cli::Options::Problem::None);
        cli::CConsole console(options.json);
        CSettingsContext texts;
        texts.m_strAppFolder = dir.path();
        texts.m_strLanguage = language;
        cli::RunContext run{options, dir.path(), language, console, interrupts, texts, false, {}};
        run.adjust = [this](CSystemContext& c) {
            c.m_systemCalls.isConnected = [] { return true; };
            // The program folder stands for the installation, and pkexec for a stand-in or nothing.
            c.m_systemCalls.installationFolder = dir.path();
            c.m_systemCalls.elevateProgram = elevate.empty() ? dir / "no-pkexec" : elevate;
            helper = c.m_systemCalls.installHelper;
            c.m_nServiceConnectTimeoutSec = 2;
            c.m_nServiceIoTimeoutSec = 2;
            c.m_nDownloadStallMs = 1000;
        };
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = options.command == cli::Command::Check ? cli::RunCheck(run) : cli::RunUpdate(run);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return code;
    }

    std::vector<std::string> VersionLanguages() const {
        std::vector<std::string> languages;
        for (const HttpRequest& r : server.Requests())
            if (r.body.find("queryFirmwareVersionsByPdtTypeId>") != std::string::npos)
                languages.push_back(ElementText(r.body, "displayLan"));
        return languages;
    }
    std::vector<std::string> Downloads() const {
        std::vector<std::string> targets;
        for (const HttpRequest& r : server.Requests())
            if (r.method == "GET")
                targets.push_back(r.target.substr(r.target.find('=') + 1));
        return targets;
    }

    TempDir dir;
    std::string elevate; // the stand-in for pkexec
    std::string helper;  // the helper it was to start
    LoopbackServer server;
    platform::InterruptWatch interrupts;
    std::string out;
    std::string err;
};

TEST(CliCheck, TellsInstalledAndNewestAndWhetherAnUpdateIsThere) {
    {
        CliUpdate f(Site{{{465, "V1.2.10", 31}, {385, "V2.0.0", 41}}, {}});
        EXPECT_EQ(f.Run("check"), cli::kExitUpdateAvailable) << f.out << f.err;
        EXPECT_NE(f.out.find("V1.2.0"), std::string::npos) << f.out;
        EXPECT_NE(f.out.find("V1.2.10"), std::string::npos) << f.out;
        EXPECT_NE(f.out.find("An update is available."), std::string::npos) << f.out;
        EXPECT_TRUE(f.Downloads().empty()) << "a check downloads nothing";
    }
    {
        CliUpdate f(Site{{{465, "V1.2.0", 31}, {385, "V1.9.9", 41}}, {}});
        EXPECT_EQ(f.Run("check --json"), cli::kExitOk) << f.out << f.err;
        EXPECT_EQ(f.out,
                  "{\"tool\":{\"installed\":\"V1.2.0\",\"newest\":\"V1.2.0\",\"updateAvailable\":false,"
                  "\"forThisSystem\":true},"
                  "\"firmware\":{\"installed\":\"V2.0.0\",\"newest\":\"V1.9.9\",\"updateAvailable\":false,"
                  "\"forThisSystem\":true},"
                  "\"updateAvailable\":false}\n");
        EXPECT_NE(f.err.find(En("WebInfo", "Info_QueryProductInformationSuccess")), std::string::npos)
            << f.err;
    }
}

// The language the service has no texts for falls back to English, as the window's update does; a service
// that refuses the request ends with its own code.
TEST(CliCheck, LanguageFallBackAndServiceErrors) {
    {
        CliUpdate f(Site{{{465, "V1.3.0", 31}}, {}});
        EXPECT_EQ(f.Run("check", "de"), cli::kExitUpdateAvailable) << f.out << f.err;
        EXPECT_EQ(f.VersionLanguages(), (std::vector<std::string>{"de", "en", "de", "en"}));
        EXPECT_NE(f.out.find("Ein Update ist verfügbar."), std::string::npos) << f.out;
    }
    {
        Site refusing{{{465, "V1.3.0", 31}}, {}};
        refusing.answers = "none";
        CliUpdate f(std::move(refusing));
        // Every language refused: the lists stay empty, and the check says nothing is published.
        EXPECT_EQ(f.Run("check --json"), cli::kExitOk) << f.out << f.err;
        EXPECT_NE(f.out.find("\"newest\":null"), std::string::npos) << f.out;
    }
    {
        Site failing{{{465, "V1.3.0", 31}}, {}};
        failing.typesCode = 500;
        CliUpdate f(std::move(failing));
        EXPECT_EQ(f.Run("check"), cli::kExitService) << f.out << f.err;
        EXPECT_NE(f.out.find(En("WebError", "Error_ServerException")), std::string::npos) << f.out;
        EXPECT_TRUE(f.VersionLanguages().empty());
    }
}

// A script reading --json gets one document for every outcome, a service that cannot be asked included.
TEST(CliCheck, FailuresToReachTheServiceAreDocumentsToo) {
    Site failing{{{465, "V1.3.0", 31}}, {}};
    failing.typesCode = 500;
    for (const char* line : {"check --json", "update --json", "update --firmware-only --json"}) {
        SCOPED_TRACE(line);
        {
            CliUpdate f(failing);
            EXPECT_EQ(f.Run(line), cli::kExitService) << f.out << f.err;
            EXPECT_EQ(f.out, "{\"result\":\"service-error\",\"exitCode\":11,\"message\":\"" +
                                 En("WebError", "Error_ServerException") + "\"}\n");
        }
        {
            // No site configured at all.
            CliUpdate f(failing);
            ASSERT_EQ(std::remove((f.dir / "configs/DodiriveDadiSite.ini").c_str()), 0);
            EXPECT_EQ(f.Run(line), cli::kExitService) << f.out << f.err;
            EXPECT_EQ(f.out.rfind("{\"result\":\"service-error\",\"exitCode\":11,\"message\":", 0), 0u)
                << f.out;
        }
    }
}

TEST(CliUpdate, FirmwareOnlyLeavesTheToolAlone) {
    CliUpdate f(Site{{{465, "V1.3.0", 31}, {385, "V2.1.0", 41}}, {{31, kToolZip}, {41, kFirmwareZip}}});
    EXPECT_EQ(f.Run("update --firmware-only --json"), cli::kExitOk) << f.out << f.err;
    EXPECT_EQ(f.Downloads(), std::vector<std::string>{"41"});
    EXPECT_EQ(ReadFileBytes(f.dir / "Download/DOWNLOAD.bin"), "new image");
    EXPECT_EQ(f.out, "{\"firmware\":{\"result\":\"updated\",\"version\":\"V2.1.0\"}}\n");
    EXPECT_NE(f.err.find(En("WebInfo", "Info_FirmwareUpdateComplete") + "(V2.1.0)"), std::string::npos)
        << f.err;
    // The device still has the old image: the run says where the new one is and what writes it.
    std::string ready = En("Cli", "update_FirmwareReady");
    ready.replace(ready.find("%s"), 2, "firmware-update-tool program");
    EXPECT_NE(f.err.find(ready), std::string::npos) << f.err;

    // Up to date: nothing waits to be written.
    CliUpdate current(Site{{{385, "V2.0.0", 41}}, {}});
    EXPECT_EQ(current.Run("update --firmware-only"), cli::kExitOk) << current.out << current.err;
    EXPECT_EQ(current.out.find(ready), std::string::npos) << current.out;
    EXPECT_EQ(current.err.find(ready), std::string::npos) << current.err;
}

// A version that no file gives is null in the documents, never "".
TEST(CliUpdate, UnknownVersionsAreNull) {
    CliUpdate f(Site{{{465, "V1.2.0", 31}}, {}});
    ASSERT_EQ(std::remove((f.dir / "Download/DOWNLOAD.ini").c_str()), 0);
    EXPECT_EQ(f.Run("check --json"), cli::kExitOk) << f.out << f.err;
    EXPECT_NE(f.out.find("\"firmware\":{\"installed\":null,\"newest\":null,"), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find("\"\""), std::string::npos) << f.out;

    EXPECT_EQ(f.Run("update --firmware-only --json"), cli::kExitOk) << f.out << f.err;
    EXPECT_EQ(f.out, "{\"firmware\":{\"result\":\"no-version\",\"version\":null}}\n");
}

// A service that cannot be reached says why, in the document's message too; a stop during the query speaks
// of no port, as none was opened.
TEST(CliCheck, TheCauseIsToldAndAStopMentionsNoPort) {
    {
        CliUpdate f(Site{});
        f.dir.Write("configs/DodiriveDadiSite.ini",
                    "[Environment]\naction=release\n[WebServiceHost_US]\nhost=http://service.invalid\n"
                    "[HttpDownload_US]\nsite=http://service.invalid\n");
        EXPECT_EQ(f.Run("check --json"), cli::kExitService) << f.out << f.err;
        const std::string cause = WithValue(En("WebError", "Error_CauseHostNotFound"), "service.invalid");
        EXPECT_NE(f.out.find(cause), std::string::npos) << f.out;
    }
    {
        CliUpdate f(Site{});
        f.dir.Write("configs/UpdateService.ini", "[Service]\n");
        EXPECT_EQ(f.Run("check"), cli::kExitService) << f.out << f.err;
        EXPECT_EQ((f.out + f.err).find(En("WebInfo", "Info_QueryInternetConnectStatus")), std::string::npos)
            << "no connection is needed for a service that is not configured: " << f.out << f.err;
        EXPECT_NE(f.out.find(En("WebError", "Error_ServiceNotConfigured")), std::string::npos) << f.out;
    }
    {
        // The service answers only after the stop: Ctrl-C reaches the main thread, which waits for the job.
        const pthread_t main = pthread_self();
        CliUpdate f([main](const HttpRequest&, LoopbackPeer& peer) {
            pthread_kill(main, SIGINT);
            peer.Pause(std::chrono::seconds(20));
        });
        EXPECT_EQ(f.Run("check"), 130) << f.out << f.err;
        EXPECT_NE(f.err.find(En("Cli", "err_StoppedUpdate")), std::string::npos) << f.err;
        EXPECT_EQ(f.err.find(En("Cli", "err_Stopped")), std::string::npos) << f.err;
    }
}

// The installer question as the window asks it: without --yes and without anyone to ask, Cancel; with --yes,
// OK, after which the system's installer (a recording stand-in here) decides. A package this system does not
// install is never offered.
TEST(CliUpdate, TheInstallerQuestionIsAnsweredByYesOrRefused) {
    const std::string signedZip =
        StoredZip({{"firmware-update-tool.deb", ReadFileBytes(SignedPackages() / "tool.deb")},
                   {"firmware-update-tool.deb.p7s", ReadFileBytes(SignedPackages() / "tool.deb.p7s")}});
    const struct {
        const char* line;
        const std::string* zip;
        int installerCode;
        int exitCode;
        const char* installer;
        std::string said;
    } cases[] = {
        {"update --json", &signedZip, 0, cli::kExitOk, "not-asked", "run the command again with --yes"},
        {"update --json --yes", &signedZip, 0, cli::kExitOk, "installed",
         WithValue(En("WebInfo", "Info_RestartFirmwareToolByHand"), "2.0.0")},
        {"update --json --yes", &signedZip, 3, cli::kExitUpdateFailed, "failed",
         WithValue(En("WebInfo", "Info_InstallFirmwareToolFailed"), "3")},
        {"update --json --yes", &kToolZip, 0, cli::kExitOk, "not-offered",
         WithValue(En("WebInfo", "Info_FirmwareToolForOtherSystem"), "V1.3.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.installer);
        TempDir bin;
        const std::string log = bin / "args.log";
        CliUpdate f(Site{{{465, "V1.3.0", 31}, {385, "V2.0.0", 41}}, {{31, *c.zip}, {41, kFirmwareZip}}},
                    TrustingConfig());
        f.elevate = InstallerStandIn(bin, log, c.installerCode);
        EXPECT_EQ(f.Run(c.line), c.exitCode) << f.out << f.err;
        EXPECT_EQ(f.Downloads(), std::vector<std::string>{"31"});
        EXPECT_NE(f.out.find(std::string("\"installer\":\"") + c.installer + "\""), std::string::npos)
            << f.out;
        const bool offered = c.zip == &signedZip;
        EXPECT_NE(f.out.find(std::string("\"tool\":{\"result\":\"") +
                             (offered ? "updated" : "not-for-this-system") + "\",\"version\":\"V1.3.0\"}"),
                  std::string::npos)
            << f.out;
        EXPECT_EQ(f.err.find(En("WebInfo", "Info_WhetherInstallFrimwareToolNow")) != std::string::npos,
                  offered)
            << f.err;
        EXPECT_NE(f.err.find(c.said), std::string::npos) << f.err;
        const bool ran = std::string(c.installer) == "installed" || std::string(c.installer) == "failed";
        EXPECT_EQ(Exists(log), ran);
        if (ran) {
            EXPECT_EQ(ReadFileBytes(log),
                      f.helper + "\n" + (f.dir / "Packages/firmware-update-tool.deb") + "\n");
        }
    }
}

TEST(CliUpdate, AFailedDownloadIsItsOwnExitCode) {
    CliUpdate f(Site{{{385, "V2.1.0", 41}}, {}});
    EXPECT_EQ(f.Run("update"), cli::kExitUpdateFailed) << f.out << f.err;
    EXPECT_NE(f.out.find(En("WebInfo", "Info_DownloadFirmwareFailed")), std::string::npos) << f.out;
    EXPECT_EQ(ReadFileBytes(f.dir / "Download/DOWNLOAD.bin"), "old image");
}

// The service's texts reach the terminal in the messages and the summary, not only in tables: a version
// number carrying control sequences (plain http lets anyone on the path write one) is shown, never obeyed.
TEST(CliUpdate, ControlSequencesFromTheServiceNeverReachTheTerminal) {
    // XML carries C1 controls as they are and others as character references.
    const std::string hostile = "V1.3.0\xc2\x9b"
                                "2J&#x1b;]0;owned&#x7;&#x9b;1A";
    for (const char* line : {"check", "update", "update --yes", "update --json"}) {
        SCOPED_TRACE(line);
        CliUpdate f(Site{{{465, hostile, 31}, {385, "V2.0.0", 41}}, {{31, kToolZip}, {41, kFirmwareZip}}});
        f.Run(line);
        const std::string shown = f.out + f.err;
        EXPECT_NE(shown.find("V1.3.0"), std::string::npos) << shown;
        for (const std::string& control : {std::string("\x1b"), std::string("\x07"), std::string("\xc2\x9b")})
            EXPECT_EQ(shown.find(control), std::string::npos) << shown;
    }
}

// Another copy (the window, or a command line in another terminal) updating the same program folder: this
// update writes nothing and says why, while a check, which writes nothing, goes on.
TEST(CliUpdate, AnUpdateOfAFolderAnotherCopyUpdatesWritesNothing) {
    CliUpdate f(Site{{{465, "V1.3.0", 31}, {385, "V2.1.0", 41}}, {{31, kToolZip}, {41, kFirmwareZip}}});
    f.dir.Write("Packages/left-by-the-other.txt", "theirs");
    platform::FolderLock other;
    ASSERT_TRUE(other.TryLock(f.dir.path()));
    for (const char* line : {"update", "update --firmware-only", "update --json --yes"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(f.Run(line), cli::kExitUpdateFailed) << f.out << f.err;
        EXPECT_NE((f.out + f.err).find(En("WebInfo", "Info_UpdateRunningElsewhere")), std::string::npos)
            << f.out << f.err;
        EXPECT_TRUE(f.Downloads().empty());
        EXPECT_EQ(ReadFileBytes(f.dir / "Packages/left-by-the-other.txt"), "theirs");
        EXPECT_EQ(ReadFileBytes(f.dir / "Download/DOWNLOAD.bin"), "old image");
    }
    EXPECT_NE(f.out.find("\"result\":\"folder-busy\""), std::string::npos) << f.out;
    EXPECT_EQ(f.Run("check"), cli::kExitUpdateAvailable) << f.out << f.err;

    other.Unlock();
    EXPECT_EQ(f.Run("update --firmware-only"), cli::kExitOk) << f.out << f.err;
    EXPECT_EQ(ReadFileBytes(f.dir / "Download/DOWNLOAD.bin"), "new image");
}

// A tool package that holds nothing this system installs (only the Windows installer, on Linux) is no update
// of the tool: it is not unpacked, the result says so, and a later check does not offer it again, so that a
// "check, then update" loop ends.
TEST(CliUpdate, AToolPackageForAnotherSystemIsNoUpdate) {
    CliUpdate f(Site{{{465, "V1.3.0", 31}, {385, "V2.0.0", 41}}, {{31, kToolZip}, {41, kFirmwareZip}}});
    EXPECT_EQ(f.Run("check --json"), cli::kExitUpdateAvailable) << "not known before it was looked at";
    EXPECT_EQ(f.Run("update --json"), cli::kExitOk) << f.out << f.err;
    EXPECT_NE(f.out.find("\"tool\":{\"result\":\"not-for-this-system\""), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("\"installer\":\"not-offered\""), std::string::npos) << f.out;
    EXPECT_FALSE(Exists(f.dir / "Packages/FIRMWARETOOL_setup.exe"))
        << "the other system's installer stays packed";
    for (const char* key : {"Info_UnzipFirmwareTooling", "Info_UnzipFirmwareToolComplete"})
        EXPECT_EQ(f.err.find(En("WebInfo", key)), std::string::npos) << "nothing was unpacked: " << f.err;

    EXPECT_EQ(f.Run("check --json"), cli::kExitOk) << f.out << f.err;
    EXPECT_NE(f.out.find("\"tool\":{\"installed\":\"V1.2.0\",\"newest\":\"V1.3.0\",\"updateAvailable\":false,"
                         "\"forThisSystem\":false}"),
              std::string::npos)
        << f.out;
    EXPECT_EQ(f.Run("check"), cli::kExitOk) << f.out << f.err;
    EXPECT_NE(f.out.find(En("Cli", "check_OtherSystem")), std::string::npos) << f.out;

    // A newer version is an update again, until it too is looked at.
    CliUpdate newer(Site{{{465, "V1.4.0", 32}, {385, "V2.0.0", 41}}, {{32, kToolZip}, {41, kFirmwareZip}}});
    newer.dir.Write("Packages/tool-for-other-system.txt", "V1.3.0");
    EXPECT_EQ(newer.Run("check"), cli::kExitUpdateAvailable) << newer.out << newer.err;
}

} // namespace
