#include "update_fixture.h"

#include "update/helper_exit.h"
#include "update/package_signature.h"
#include "update/tool_package.h"
#include "update/update_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

std::string Signed(const std::string& name) {
    return SignedPackages() / name;
}

// Strips trailing newlines so that the text can be compared with a package field: "arm64\n"
// becomes "arm64". The check for empty must come first, because back() on an empty string is
// undefined; a file of nothing but newlines gives "".
std::string Line(const std::string& file) {
    std::string text = ReadFileBytes(file);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Builds the settings in memory, with the anchor's full path. HandOver takes the other way: it
// writes the settings file and lets LoadUpdateConfig read it.
UpdateConfig Trusting() {
    UpdateConfig config;
    config.publisher = "Test Publisher";
    config.trustAnchorPath = Signed("trusted.pem");
    return config;
}

// Expected messages are put together from the shipped English texts, so rewording a text does not
// break the tests. The value stays empty for texts that show none.
std::string W(const char* key, const std::string& value = "") {
    return WithValue(En("WebInfo", key), value);
}

TEST(PackageSignature, OnlyTheSignersOwnBytesUnderTheAnchorVerify) {
    struct Case {
        const char* file;
        const char* publisher;
        const char* anchor;
        bool ok;
    };
    const Case cases[] = {
        {"tool.deb", "Test Publisher", "trusted.pem", true},
        {"tool.deb", "Other Publisher", "trusted.pem", false}, // another signer expected
        {"tool.deb", "Test Publisher", "stranger.pem", false}, // another anchor
        {"tool.deb", "", "trusted.pem", false},                // not configured
        {"tool.deb", "Test Publisher", "", false},
        {"by_other.deb", "Test Publisher", "trusted.pem", false},
        {"by_impostor.deb", "Test Publisher", "trusted.pem", false}, // same name, untrusted root
        {"by_mailer.deb", "Test Publisher", "trusted.pem", false},   // certificate not for code
        {"tampered.deb", "Test Publisher", "trusted.pem", false},
        {"embedded.deb", "Test Publisher", "trusted.pem", false}, // not a detached signature
        {"swapped.deb", "Test Publisher", "trusted.pem", false},  // another package's signature
    };
    for (const Case& c : cases) {
        // One file appears in several rows, so the trace needs publisher and anchor as well to
        // tell which row failed.
        SCOPED_TRACE(std::string(c.file) + " / " + c.publisher + " / " + c.anchor);
        // An empty anchor must stay empty. Signed() would turn it into a path, and the row would
        // no longer stand for a missing setting.
        const std::string anchor = *c.anchor ? Signed(c.anchor) : "";
        EXPECT_EQ(VerifyDetachedSignature(Signed(c.file), Signed(c.file) + ".p7s", c.publisher, anchor),
                  c.ok);
    }
}

TEST(PackageSignature, AFifoOrAMissingFileIsRefusedWithoutWaiting) {
    TempDir dir;
    // One FIFO takes the place of the signature, the other that of the package, so the opening of
    // both files is covered. Nobody ever writes to them.
    ASSERT_EQ(::mkfifo((dir / "tool.deb.p7s").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.deb").c_str(), 0600), 0);
    const std::string package = Signed("tool.deb"); // made before the clock starts
    const auto start = std::chrono::steady_clock::now();
    // Each call pairs one bad file with a good counterpart, so a refusal can only come from the
    // bad one. A read that blocked for ever would hang here; the time check at the end catches
    // waits that do end, but late.
    EXPECT_FALSE(
        VerifyDetachedSignature(package, dir / "tool.deb.p7s", "Test Publisher", Signed("trusted.pem")));
    EXPECT_FALSE(VerifyDetachedSignature(dir / "fifo.deb", Signed("tool.deb.p7s"), "Test Publisher",
                                         Signed("trusted.pem")));
    EXPECT_FALSE(VerifyDetachedSignature(dir / "none.deb", Signed("tool.deb.p7s"), "Test Publisher",
                                         Signed("trusted.pem")));
    // A FIFO opened for reading would wait for a writer for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ToolPackage, EachPackageIsJudgedBySignatureNameArchitectureAndVersion) {
    // The foreign architecture depends on the machine that runs the tests, so its name is read
    // from what the script wrote.
    const std::string foreign = Line(Signed("foreign"));
    struct Case {
        const char* file;
        ToolPackageVerdict verdict;
        // What goes with the verdict: the package's version for Installable and NotNewer, its
        // architecture or its name when that is the obstacle, and empty for the verdicts on
        // signatures and missing files.
        std::string detail;
    };
    // The installed version is 1.5.0. The detail keeps the version as the package gives it, epoch
    // and revision included ("1:2.0.0-3"), but a revision alone does not make a package newer:
    // 1.5.0-2 against {1, 5, 0} is NotNewer. A package without a signature and one with a wrong
    // signature get different verdicts.
    const Case cases[] = {
        {"tool.deb", ToolPackageVerdict::Installable, "2.0.0"},
        {"epoch.deb", ToolPackageVerdict::Installable, "1:2.0.0-3"},
        {"old.deb", ToolPackageVerdict::NotNewer, "0.9.0"},
        {"same.deb", ToolPackageVerdict::NotNewer, "1.5.0-2"},
        {"foreign.deb", ToolPackageVerdict::OtherArchitecture, foreign},
        {"stranger.deb", ToolPackageVerdict::OtherProgram, "other-tool"},
        {"unsigned.deb", ToolPackageVerdict::Unsigned, ""},
        {"by_other.deb", ToolPackageVerdict::BadSignature, ""},
        {"by_impostor.deb", ToolPackageVerdict::BadSignature, ""},
        {"by_mailer.deb", ToolPackageVerdict::BadSignature, ""},
        {"tampered.deb", ToolPackageVerdict::BadSignature, ""},
        {"missing.deb", ToolPackageVerdict::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ToolPackage package = ExamineToolPackageFile(Signed(c.file), {1, 5, 0}, Trusting(), nullptr);
        EXPECT_EQ(package.verdict, c.verdict);
        EXPECT_EQ(package.detail, c.detail);
        // The path is reported for refused packages too, even for one that does not exist.
        EXPECT_EQ(package.path, Signed(c.file));
    }
    // Without an installed version, any version of the tool is newer.
    EXPECT_EQ(ExamineToolPackageFile(Signed("old.deb"), {}, Trusting(), nullptr).verdict,
              ToolPackageVerdict::Installable);
    // Without the trust settings nothing can be checked, so nothing is installable.
    EXPECT_EQ(ExamineToolPackageFile(Signed("tool.deb"), {1, 5, 0}, UpdateConfig{}, nullptr).verdict,
              ToolPackageVerdict::NotConfigured);
}

TEST(ToolPackage, TheFolderOffersItsFirstInstallablePackage) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // name in the folder <- made file
        ToolPackageVerdict verdict;
        const char* chosen;
    };
    // Rows with two packages pin down the search order. An unsigned a.deb does not stop the
    // search, so b.deb is chosen; if b.deb is too old as well (0.9.0 against 1.5.0), the result
    // falls back to a.deb and its Unsigned, not to NotNewer. In the row with mixed case, package
    // and signature differ in the case of the whole name, not just of the suffix.
    const Case cases[] = {
        {"only a Windows installer", {}, ToolPackageVerdict::ForOtherSystem, ""},
        {"a signed package",
         {{"tool.deb", "tool.deb"}, {"tool.deb.p7s", "tool.deb.p7s"}},
         ToolPackageVerdict::Installable,
         "tool.deb"},
        {"suffixes in another case",
         {{"Tool.DEB", "tool.deb"}, {"TOOL.DEB.P7S", "tool.deb.p7s"}},
         ToolPackageVerdict::Installable,
         "Tool.DEB"},
        {"an unsigned one first, then a signed one",
         {{"a.deb", "unsigned.deb"}, {"b.deb", "tool.deb"}, {"b.deb.p7s", "tool.deb.p7s"}},
         ToolPackageVerdict::Installable,
         "b.deb"},
        {"nothing installable: the first one's verdict",
         {{"a.deb", "unsigned.deb"}, {"b.deb", "old.deb"}, {"b.deb.p7s", "old.deb.p7s"}},
         ToolPackageVerdict::Unsigned,
         "a.deb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Each folder also holds a Windows installer and a directory whose name ends in .deb. With
        // nothing else there the verdict is ForOtherSystem, which shows that the directory was not
        // taken for a package.
        dir.Write("FIRMWARETOOL_setup.exe", MinimalPe());
        dir.Write("notes.deb/readme.txt", "a folder is no package");
        for (const auto& [name, made] : c.files)
            dir.Write(name, ReadFileBytes(Signed(made)));
        const ToolPackage package = ExamineToolPackage(dir.path(), {1, 5, 0}, Trusting(), nullptr);
        EXPECT_EQ(package.verdict, c.verdict);
        EXPECT_EQ(package.path, *c.chosen ? dir / c.chosen : "");
    }
}

// The hand-over after the user said OK: pkexec (a stand-in) starts the installer helper, whose exit status
// decides.
struct HandOver {
    // The order matters: the fixture writes the settings, then the anchor they name is put in
    // place, and only then can the package be examined as Installable. The examination belongs to
    // the time before the user's answer, so a test can still change the files before it calls
    // InstallToolPackage().
    explicit HandOver(const std::string& elevate) : f(TrustingConfig()) {
        InstallTrustAnchor(f);
        f.ctx.m_systemCalls.elevateProgram = elevate;
        f.ctx.m_toolVersion = {1, 5, 0};
        // Differs from the package's "2.0.0" by the V, so the expected texts show which of the two
        // a message uses: the one about missing settings shows this string, the one about a
        // version that is not newer shows the package's.
        f.ctx.m_strToolVersion = "V2.0.0";
        // Copies, because some cases delete or overwrite the package while the shared set must
        // stay whole.
        f.dir.Write("Packages/tool.deb", ReadFileBytes(Signed("tool.deb")));
        f.dir.Write("Packages/tool.deb.p7s", ReadFileBytes(Signed("tool.deb.p7s")));
        f.ctx.m_toolPackage = ExamineToolPackage(f.dir / "Packages", f.ctx.m_toolVersion,
                                                 LoadUpdateConfig(f.dir.path()), nullptr);
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> texts;
        for (const auto& s : f.window.statuses())
            texts.push_back(s.text);
        return texts;
    }
    UpdateFixture f;
};

TEST(ToolInstall, TheHelpersExitStatusDecidesWhetherTheToolRestarts) {
    struct Case {
        const char* name;
        int code;
        bool standIn; // false: no pkexec where the tool looks for it
        // Runs between the examination and the installation; empty when nothing happens in
        // between.
        std::function<void(HandOver&)> meanwhile;
        std::vector<std::string> statuses;
        bool ran;
        bool restarted;
    };
    TempDir bin;
    const std::string log = bin / "args.log";
    const std::string installing = W("Info_InstallingFirmwareTool");
    // HelperExitCode turns a verdict into an exit status, and the tool is expected to turn that
    // back into the verdict's own message. A status that is no verdict, such as 126, is shown as a
    // number. In the last two rows the "installing" status is missing and nothing ran: the package
    // is checked again before the installer starts.
    const Case cases[] = {
        // The recording restart returns, as one that failed would: the user is then told to start again.
        {"installed", 0, true, {}, {installing, W("Info_RestartFirmwareToolByHand", "2.0.0")}, true, true},
        {"the package manager failed",
         kHelperInstallFailed,
         true,
         {},
         {installing, W("Info_InstallFirmwareToolFailed", std::to_string(kHelperInstallFailed))},
         true,
         false},
        {"pkexec refused (no password)",
         126,
         true,
         {},
         {installing, W("Info_InstallFirmwareToolFailed", "126")},
         true,
         false},
        {"the helper refused the signature",
         HelperExitCode(ToolPackageVerdict::BadSignature),
         true,
         {},
         {installing, W("Info_FirmwareToolBadSignature")},
         true,
         false},
        {"the helper refused the version",
         HelperExitCode(ToolPackageVerdict::NotNewer),
         true,
         {},
         {installing, W("Info_FirmwareToolNotNewer", "2.0.0")},
         true,
         false},
        {"the helper refused the program",
         HelperExitCode(ToolPackageVerdict::OtherProgram),
         true,
         {},
         {installing, W("Info_FirmwareToolOtherProgram")},
         true,
         false},
        {"the installation's settings are not root's alone",
         kHelperSettingsUnsafe,
         true,
         {},
         {installing, W("Info_FirmwareToolInstallNotConfigured", "V2.0.0")},
         true,
         false},
        {"pkexec missing",
         0,
         false,
         {},
         {installing, W("Info_InstallerNotStarted", bin / "none")},
         false,
         false},
        {"package removed while the question was open",
         0,
         true,
         [](HandOver& h) { std::remove((h.f.dir / "Packages/tool.deb").c_str()); },
         {W("Info_FirmwareToolPackageMissing")},
         false,
         false},
        {"package replaced while the question was open",
         0,
         true,
         [](HandOver& h) { h.f.dir.Write("Packages/tool.deb", ReadFileBytes(Signed("tampered.deb"))); },
         {W("Info_FirmwareToolBadSignature")},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one log path. A log left by an earlier case would look like a started
        // installer in the rows that expect none.
        std::remove(log.c_str());
        HandOver h(c.standIn ? InstallerStandIn(bin, log, c.code) : bin / "none");
        ASSERT_EQ(h.f.ctx.m_toolPackage.verdict, ToolPackageVerdict::Installable);
        // Calling an empty std::function would throw.
        if (c.meanwhile)
            c.meanwhile(h);
        h.f.ctx.InstallToolPackage();
        EXPECT_EQ(h.Statuses(), c.statuses);
        EXPECT_EQ(Exists(log), c.ran);
        if (c.ran) {
            EXPECT_EQ(ReadFileBytes(log),
                      h.f.ctx.m_systemCalls.installHelper + "\n" + (h.f.dir / "Packages/tool.deb") + "\n");
        }
        EXPECT_EQ(h.f.restarts, c.restarted ? 1 : 0);
        const auto popups = h.f.window.popups();
        if (c.restarted) {
            // Must be an ASSERT, since the next line reads the first element.
            ASSERT_EQ(popups.size(), 1u);
            EXPECT_EQ(popups[0].strText, W("Info_FirmwareToolInstalled", "2.0.0"));
        } else {
            EXPECT_TRUE(popups.empty());
        }
        // The tool stays usable after every failure.
        const auto buttons = h.f.window.buttonStates();
        // A run refused early may never have switched the buttons, so the last state is checked
        // only if there is one.
        if (!buttons.empty()) {
            EXPECT_TRUE(buttons.back());
        }
        // Failures reach the user as statuses that ask for a message box; the progress text is the
        // one status that must not.
        for (const auto& s : h.f.window.statuses())
            EXPECT_EQ(s.popup, s.text != installing) << s.text;
        EXPECT_EQ(h.f.ctx.m_bStopRequested.load(), false);
    }
}

// The installer (here pkexec's stand-in) cannot end before the test lets it, so a return proves that the stop
// ended the wait, however slow the machine.
TEST(ToolInstall, AStopLeavesTheInstallerRunningAndEndsTheWaitAtOnce) {
    TempDir bin;
    const std::string release = bin / "release";
    HandOver h(InstallerStandIn(bin, bin / "args.log", 0, release));
    // InstallToolPackage() blocks this thread, so the stop has to come from another. Waiting for
    // the log makes sure that the installer is already running when the stop is raised.
    std::thread stopper([&] {
        while (!Exists(bin / "args.log"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h.f.ctx.RequestStop();
    });
    h.f.ctx.InstallToolPackage();
    stopper.join();
    EXPECT_EQ(h.f.restarts, 0);
    EXPECT_TRUE(h.f.window.popups().empty());
    EXPECT_EQ(h.Statuses(), std::vector<std::string>{W("Info_InstallingFirmwareTool")});
    EXPECT_FALSE(h.f.ctx.m_bToolInstalled);
    // The installer writes this file once it has been released, so its absence shows that the call
    // returned while the installer was still waiting.
    EXPECT_FALSE(Exists(bin / "args.log.ended"));
    // Left running, not ended: it goes on once it may.
    std::ofstream(release) << "";
    // The limit matters only on failure; otherwise the loop ends soon after the file appears.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(bin / "args.log.ended") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Exists(bin / "args.log.ended"));
}

} // namespace
