#include "helper_root.h"
#include "update_fixture.h"

#include "update/helper_exit.h"
#include "update/tool_package.h"
#include "update/update_config.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

std::string Signed(const std::string& name) {
    return SignedPackages() / name;
}

// Relative on purpose: below a TempDir it is the user's file, and passed as it stands it is the "a
// relative path" case.
constexpr const char* kUserPackage = "Packages/firmware-update-tool.deb";

// The package (and its signature, when it has one) where the tool's update leaves it.
std::string UserPackage(const TempDir& dir, const std::string& made) {
    const std::string path = dir.Write(kUserPackage, ReadFileBytes(Signed(made)));
    // Without a signature file none is written, which is how "unsigned.deb" reaches the helper as
    // unsigned.
    if (Exists(Signed(made) + ".p7s"))
        dir.Write(std::string(kUserPackage) + ".p7s", ReadFileBytes(Signed(made) + ".p7s"));
    return path;
}

// Shell that puts a made package (and its signature) in place of the user's.
std::string SwapTo(const TempDir& dir, const std::string& made) {
    // The redirection rewrites the existing files in place instead of putting new ones under their
    // names, so even a process that already has the package open would read the new bytes.
    return "cat '" + Signed(made) + "' > '" + (dir / kUserPackage) + "'; cat '" + Signed(made) + ".p7s' > '" +
           (dir / kUserPackage) + ".p7s'";
}

// The condition is tested before the clock, so it is tried at least once and a result that is
// already there costs no wait. The steady clock keeps the limit independent of changes to the
// system time.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(InstallHelper, InstallsExactlyTheCopyItCheckedAndRemovesIt) {
    HelperRoot root;
    TempDir user;
    const std::string package = UserPackage(user, "tool.deb");
    ASSERT_EQ(root.Run({package}), kHelperInstalled);
    const std::vector<std::string> args = root.ManagerArguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "install");
    EXPECT_EQ(args[1], "--yes");
    // rfind with position 0 can match only at the start, so this tests for a prefix: the manager
    // got a copy in the work folder and not the user's path.
    EXPECT_EQ(args[2].rfind(root.Work() + "/install-", 0), 0u) << args[2];
    EXPECT_EQ(root.InstalledBytes(), ReadFileBytes(Signed("tool.deb")));
    EXPECT_FALSE(Exists(args[2]));
    EXPECT_TRUE(root.WorkLeftovers().empty());
    struct stat st {};
    ASSERT_EQ(::stat(root.Work().c_str(), &st), 0);
    // The mask keeps the bits of group and others: 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the work folder is for its owner alone";
    EXPECT_EQ(ReadFileBytes(package), ReadFileBytes(Signed("tool.deb"))) << "the user's file is left alone";
}

TEST(InstallHelper, RefusesWhatTheInstallationDoesNotTrustAndInstallsNothing) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const TempDir&)> arguments;
        int code;
    };
    // Gives a function and not a path, because the package has to be written into the TempDir of
    // the case, which does not exist until the loop runs.
    const auto made = [](const char* name) {
        return [name](const TempDir& dir) { return std::vector<std::string>{UserPackage(dir, name)}; };
    };
    // Puts a valid signature beside something that is not a plain package, so the refusal cannot
    // come from a missing signature. Writing the signature first also creates the "Packages"
    // folder that `make` needs.
    const auto beside = [](const TempDir& dir, const std::function<void(const std::string&)>& make) {
        dir.Write(std::string(kUserPackage) + ".p7s", ReadFileBytes(Signed("tool.deb.p7s")));
        make(dir / kUserPackage);
        return std::vector<std::string>{dir / kUserPackage};
    };
    const Case cases[] = {
        {"another publisher", made("by_other.deb"), HelperExitCode(ToolPackageVerdict::BadSignature)},
        {"the publisher's name under another root", made("by_impostor.deb"),
         HelperExitCode(ToolPackageVerdict::BadSignature)},
        {"a certificate for mail", made("by_mailer.deb"), HelperExitCode(ToolPackageVerdict::BadSignature)},
        {"changed after signing", made("tampered.deb"), HelperExitCode(ToolPackageVerdict::BadSignature)},
        {"unsigned", made("unsigned.deb"), HelperExitCode(ToolPackageVerdict::Unsigned)},
        {"another program", made("stranger.deb"), HelperExitCode(ToolPackageVerdict::OtherProgram)},
        {"another architecture", made("foreign.deb"), HelperExitCode(ToolPackageVerdict::OtherArchitecture)},
        {"older than the installation", made("old.deb"), HelperExitCode(ToolPackageVerdict::NotNewer)},
        {"as old as the installation", made("same.deb"), HelperExitCode(ToolPackageVerdict::NotNewer)},
        {"gone", [](const TempDir& dir) { return std::vector<std::string>{dir / kUserPackage}; },
         HelperExitCode(ToolPackageVerdict::Missing)},
        {"a symbolic link to a signed package",
         [&](const TempDir& dir) {
             // The target and the signature belong together, so a helper that followed the link
             // would find nothing wrong with the package.
             return beside(dir,
                           [](const std::string& at) { ::symlink(Signed("tool.deb").c_str(), at.c_str()); });
         },
         HelperExitCode(ToolPackageVerdict::Unreadable)},
        {"a FIFO",
         [&](const TempDir& dir) {
             // Opening a FIFO to read normally blocks until someone writes, and nobody does here:
             // a helper that opened it that way would hang the test.
             return beside(dir, [](const std::string& at) { ::mkfifo(at.c_str(), 0644); });
         },
         HelperExitCode(ToolPackageVerdict::Unreadable)},
        {"a folder",
         [&](const TempDir& dir) {
             return beside(dir, [](const std::string& at) { ::mkdir(at.c_str(), 0755); });
         },
         HelperExitCode(ToolPackageVerdict::Unreadable)},
        {"larger than any tool package",
         [&](const TempDir& dir) {
             return beside(dir, [](const std::string& at) {
                 const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT, 0644);
                 // 600 MiB is 629,145,600 bytes, all of them a hole in the file.
                 EXPECT_EQ(::ftruncate(fd, 600LL * 1024 * 1024), 0); // sparse: no disk is used
                 ::close(fd);
             });
         },
         HelperExitCode(ToolPackageVerdict::Unreadable)},
        {"a relative path", [](const TempDir&) { return std::vector<std::string>{kUserPackage}; },
         kHelperCannotRun},
        {"no path", [](const TempDir&) { return std::vector<std::string>{}; }, kHelperCannotRun},
        {"two paths",
         [](const TempDir& dir) {
             // The path is good by itself, so the number of arguments is the one thing to refuse.
             const std::string path = UserPackage(dir, "tool.deb");
             return std::vector<std::string>{path, path};
         },
         kHelperCannotRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case clears "bin", so an args.log from an earlier case cannot make
        // ManagerRan true.
        HelperRoot root;
        TempDir user;
        EXPECT_EQ(root.Run(c.arguments(user)), c.code);
        EXPECT_FALSE(root.ManagerRan());
        EXPECT_TRUE(root.WorkLeftovers().empty());
    }
}

// Starts from the tree HelperRoot lays out, which the helper accepts, and spoils one thing per
// case. The folders count as well as the files, since whoever can write to a folder can replace a
// file in it whatever the file's own mode is.
TEST(InstallHelper, TheInstallationsSettingsCountOnlyWhenNoOneButTheirOwnerCanChangeThem) {
    struct Case {
        const char* name;
        const char* path; // below the installation folder
        int mode;         // -1: removed
    };
    // The modes add a single write bit to the usual 0644 or 0755: 0664 and 0775 for the group,
    // 0646 and 0757 for others.
    const Case cases[] = {
        {"settings writable by the group", "configs/UpdateService.ini", 0664},
        {"settings writable by others", "configs/UpdateService.ini", 0646},
        {"their folder writable by others", "configs", 0757},
        {"the trust anchor writable by the group", "configs/publisher_root.pem", 0664},
        {"the installation folder writable by the group", "", 0775},
        {"no settings", "configs/UpdateService.ini", -1},
        {"no version", "DodiriveDadiVer.ini", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperRoot root;
        // An empty path means the installation folder itself, and then no slash is added.
        const std::string path = root.Installation() + (*c.path ? "/" : "") + c.path;
        if (c.mode < 0) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
        } else {
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        TempDir user;
        // The package is one the helper installs elsewhere in these tests, so the refusal comes
        // from the changed installation.
        EXPECT_EQ(root.Run({UserPackage(user, "tool.deb")}), kHelperSettingsUnsafe);
        EXPECT_FALSE(root.ManagerRan());
        EXPECT_TRUE(root.WorkLeftovers().empty());
    }
}

TEST(InstallHelper, AFailedInstallationIsItsOwnCodeAndLeavesNoCopy) {
    HelperRoot root;
    // Replaces the script that the constructor wrote. The helper has to answer with its own code
    // and not pass the 100 on.
    root.SetPackageManager(100);
    TempDir user;
    EXPECT_EQ(root.Run({UserPackage(user, "tool.deb")}), kHelperInstallFailed);
    EXPECT_TRUE(root.ManagerRan());
    EXPECT_TRUE(root.WorkLeftovers().empty());
}

// Where the foreground job's sentinel leaves its mark when the terminal's Ctrl-C reaches it; set before the
// fork, read by its signal handler.
const char* g_interruptedMark = nullptr;

// Keeps to open, close and _exit, which POSIX allows in a signal handler. The file stays empty, as
// its existence is the message.
void MarkInterrupted(int) {
    const int fd = ::open(g_interruptedMark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    ::_exit(0);
}

// Waits for a child a while, then ends it.
void Reap(pid_t pid) {
    // 1500 rounds of 20 ms make about 30 seconds. A result other than 0 ends the wait, be it the
    // child's id or -1 when there is no such child to wait for.
    for (int i = 0; i < 1500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A terminal's session as a person has it: a job in the foreground runs pkexec (here its stand-in, which
// asks for the password on the terminal as pkexec does) and the helper. Ctrl-C once the package manager runs
// reaches the job in the foreground (a sentinel there tells it did), but not the helper, which left the
// session once the password was given, nor the package manager it started.
TEST(InstallHelper, ACtrlCAtTheTerminalDuringTheInstallationLetsItFinish) {
    HelperRoot root;
    // The manager waits for Release, so it is certain to be still running when the Ctrl-C is sent.
    root.SetPackageManager(0, "", true);
    TempDir user;
    const std::string package = UserPackage(user, "tool.deb");
    // The script uses /dev/tty, which opens only for a process with a controlling terminal; the
    // session set up below provides it. PkexecStandIn writes pkexec.log before this part runs.
    const std::string pkexec = PkexecStandIn(
        user, "printf 'Password: ' > /dev/tty; read -r answer < /dev/tty; echo \"$answer\" > '" +
                  (user / "answer") + "'");
    const std::string job = "'" + pkexec + "' '" + HelperRoot::Helper() + "' '" + package + "'";
    const std::string interrupted = user / "interrupted";
    // Points into `interrupted`, which lives to the end of the test; the forked sentinel reads its
    // own copy of that memory.
    g_interruptedMark = interrupted.c_str();

    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios modes {};
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    // The interrupt character is taken from the terminal's settings, so the test does not assume
    // which byte it is.
    const char interrupt = static_cast<char>(modes.c_cc[VINTR]);
    // Built before the fork, because the child must not allocate memory: another thread could have
    // held the allocator's lock at that moment.
    const char* argv[] = {"/bin/sh", "-c", job.c_str(), nullptr};
    const pid_t shell = ::fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        // Only calls that are safe after a fork: the shell leads a new session whose terminal is the
        // pseudo-terminal, with Ctrl-C as a shell started there has it, and its job in the foreground.
        sigset_t none;
        // A blocked or ignored signal stays so across exec. If the test runner had SIGINT in that
        // state, the job would inherit it and the Ctrl-C would prove nothing.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::close(master);
        ::close(slave);
        // Forked after setsid and TIOCSCTTY, so it shares the shell's process group, which is the
        // terminal's foreground group and the one that a Ctrl-C signals.
        if (::fork() == 0) {
            // The sentinel: in the foreground job beside pkexec, it marks the Ctrl-C and ends.
            ::signal(SIGINT, MarkInterrupted);
            ::alarm(300);
            // The alarm set above ends this loop by its default action after 300 seconds, so the
            // sentinel does not stay behind when no Ctrl-C arrives.
            for (;;)
                ::pause();
        }
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(slave);
    // Whatever the terminal shows is read and dropped, so that no write there blocks.
    std::atomic<bool> stop{false};
    // Started after the fork, so the child is not a copy of a process with this thread in it.
    std::thread drain([master, &stop] {
        char buffer[256];
        while (!stop) {
            struct pollfd readable {
                master, POLLIN, 0
            };
            // The poll times out after 100 ms so that `stop` is noticed on a silent terminal. A
            // read that gives nothing or fails, as on Linux once the other side is closed
            // everywhere, ends the thread.
            if (::poll(&readable, 1, 100) > 0 && ::read(master, buffer, sizeof buffer) <= 0)
                return;
        }
    });
    // The thread is joined before `master` is closed, because it still reads from that descriptor.
    // Each way out of the test from here on must call this: destroying a thread that was not
    // joined ends the whole process.
    const auto finish = [&] {
        stop = true;
        drain.join();
        ::close(master);
        Reap(shell);
    };

    EXPECT_TRUE(WaitFor([&] { return Exists(user / "pkexec.log"); }, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the stand-in is reading the terminal
    // Six letters and the newline, which completes the line for the script's `read`.
    EXPECT_EQ(::write(master, "secret\n", 7), 7);
    // FAIL returns from the test at once, so the clean-up has to come before it.
    if (!WaitFor([&] { return Exists(root.Marker("started")); }, std::chrono::seconds(60))) {
        finish();
        FAIL() << "the package manager did not start";
    }
    EXPECT_EQ(ReadFileBytes(user / "answer"), "secret\n") << "the question was answered on the terminal";

    // The terminal turns this byte into SIGINT for its foreground group; it is not delivered as
    // input.
    EXPECT_EQ(::write(master, &interrupt, 1), 1);
    // Waiting for the sentinel's mark shows that the signal was delivered. Without it, a manager
    // that goes on could just mean that no signal was sent.
    EXPECT_TRUE(WaitFor([&] { return Exists(interrupted); }, std::chrono::seconds(60)))
        << "the Ctrl-C did not reach the foreground job";
    EXPECT_FALSE(Exists(root.Marker("finished")));
    root.Release();
    // A manager hit by the signal would have died in its waiting loop and never have written
    // "finished".
    EXPECT_TRUE(WaitFor([&] { return Exists(root.Marker("finished")); }, std::chrono::seconds(60)))
        << "the package manager was cut off";
    // The helper is not a child of this test, so its end is seen by its work: it removes its copy
    // after the manager has ended.
    EXPECT_TRUE(WaitFor([&] { return root.WorkLeftovers().empty(); }, std::chrono::seconds(60)))
        << "the helper did not finish";
    EXPECT_EQ(root.InstalledBytes(), ReadFileBytes(Signed("tool.deb")));
    finish();
}

// The hand-over of the user's tool through pkexec (a stand-in) and the helper (its test build).
struct ThroughHelper {
    ThroughHelper(const std::string& userSettings, const std::string& made) : f(userSettings) {
        // The same version as HelperRoot's installed 1.5.0, so the tool and the helper compare the
        // package with the same number.
        f.ctx.m_toolVersion = {1, 5, 0};
        f.ctx.m_strToolVersion = "V2.0.0";
        f.dir.Write("configs/user_root.pem", ReadFileBytes(Signed("stranger.pem")));
        f.dir.Write("configs/publisher_root.pem", ReadFileBytes(Signed("trusted.pem")));
        UserPackage(f.dir, made);
        f.ctx.m_systemCalls.installationFolder = root.Installation();
        f.ctx.m_systemCalls.elevateProgram = PkexecStandIn(bin);
        f.ctx.m_systemCalls.installHelper = HelperRoot::Helper();
        // As the update left it: judged once with the installation's settings.
        f.ctx.m_toolPackage = ExamineToolPackage(f.dir / "Packages", f.ctx.m_toolVersion,
                                                 LoadUpdateConfig(root.Installation()), nullptr);
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> texts;
        for (const auto& s : f.window.statuses())
            texts.push_back(s.text);
        return texts;
    }
    // Members are built in this order and destroyed in reverse: `f`, whose context holds paths
    // into `root` and `bin`, goes first, and the lock in `root` is released last.
    HelperRoot root;
    TempDir bin;
    UpdateFixture f;
};

std::string W(const char* key, const std::string& value = "") {
    return WithValue(En("WebInfo", key), value);
}

// The user's settings may name their own publisher, trust anchor and install command.
std::string UserSettings(const std::string& publisher, const std::string& anchor,
                         const std::string& command) {
    // Adds an [Installer] section after the default settings. "{package}" goes into the file
    // literally, as the place for the package's path.
    return UpdateFixture::DefaultConfig() + "[Installer]\npublisher=" + publisher + "\ntrustAnchor=configs/" +
           anchor + "\ncommand=" + command + " {package}\n";
}

struct HandOverCase {
    const char* name;
    std::string settings; // the user's
    const char* made;
    // Both scripts are functions of the user's folder, because its path is not known until
    // ThroughHelper has made it.
    std::function<std::string(const TempDir&)> question;   // shell run while pkexec asks
    std::function<std::string(const TempDir&)> installing; // shell run while the package manager runs
    // All statuses in order, so an extra one fails the case as well.
    std::vector<std::string> statuses;
    // Together with `installed` this tells who refused: false and false means the tool did so
    // before asking, true and false means the helper did.
    bool asked; // pkexec was started
    bool installed;
};

std::string Nothing(const TempDir&) {
    return {};
}

// `recorder` outlives the cases and would hold the log of the user's install command. It is
// shared, so a run of that command in one case would also fail the cases after it.
void HandOverEach(const std::vector<HandOverCase>& cases, const TempDir& recorder) {
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        ThroughHelper h(c.settings, c.made);
        h.f.ctx.m_systemCalls.elevateProgram = PkexecStandIn(h.bin, c.question(h.f.dir));
        h.root.SetPackageManager(0, c.installing(h.f.dir));
        h.f.ctx.InstallToolPackage();
        EXPECT_EQ(h.Statuses(), c.statuses);
        EXPECT_EQ(Exists(h.bin / "pkexec.log"), c.asked);
        EXPECT_EQ(h.root.ManagerRan(), c.installed);
        if (c.installed) {
            // Compares with "tool.deb" whatever `made` says, so a case that expects an
            // installation has to start from that package.
            EXPECT_EQ(h.root.InstalledBytes(), ReadFileBytes(Signed("tool.deb")));
        }
        EXPECT_EQ(h.f.restarts, c.installed ? 1 : 0);
        EXPECT_TRUE(h.root.WorkLeftovers().empty());
        EXPECT_FALSE(Exists(recorder / "command.log")) << "the user's install command ran";
    }
}

// What the user's own settings say is used neither to widen what is installed nor to narrow it.
TEST(ToolInstallThroughHelper, TheUsersSettingsNeitherWidenNorNarrowWhatIsInstalled) {
    TempDir recorder;
    const std::string command = InstallerStandIn(recorder, recorder / "command.log", 0);
    const std::string installed = W("Info_RestartFirmwareToolByHand", "2.0.0");
    const std::string installing = W("Info_InstallingFirmwareTool");
    // The refused cases expect one status and no question: the package was judged by the
    // installation's settings before the hand-over, so "by_impostor.deb" stops there although the
    // user's anchor is the one that signed it.
    HandOverEach(
        {
            {"they trust nothing",
             UpdateFixture::DefaultConfig(),
             "tool.deb",
             Nothing,
             Nothing,
             {installing, installed},
             true,
             true},
            {"their anchor and command would refuse it",
             UserSettings("Test Publisher", "user_root.pem", command),
             "tool.deb",
             Nothing,
             Nothing,
             {installing, installed},
             true,
             true},
            {"their anchor is the one that signed it",
             UserSettings("Test Publisher", "user_root.pem", command),
             "by_impostor.deb",
             Nothing,
             Nothing,
             {W("Info_FirmwareToolBadSignature")},
             false,
             false},
            {"they trust its publisher",
             UserSettings("Other Publisher", "publisher_root.pem", command),
             "by_other.deb",
             Nothing,
             Nothing,
             {W("Info_FirmwareToolBadSignature")},
             false,
             false},
        },
        recorder);
}

// Another process of the user may swap the package at any time: the installed bytes are the checked ones,
// or nothing is installed.
TEST(ToolInstallThroughHelper, APackageSwappedMeanwhileIsNeverInstalled) {
    TempDir recorder;
    const std::string installing = W("Info_InstallingFirmwareTool");
    // Leaves the folder open until the case runs; `made` is a string literal, so the pointer stays
    // valid.
    const auto swap = [](const char* made) { return [made](const TempDir& d) { return SwapTo(d, made); }; };
    // In each case the tool has already accepted "tool.deb", so the installing status appears and
    // pkexec is asked. A swap during the question comes before the helper reads the package, and
    // the helper refuses what it finds. In the last case the swap comes before the manager's
    // script copies its package, so finding the bytes of "tool.deb" there shows that it was given
    // the helper's copy.
    HandOverEach(
        {
            {"for another publisher's package during the question",
             UpdateFixture::DefaultConfig(),
             "tool.deb",
             swap("by_other.deb"),
             Nothing,
             {installing, W("Info_FirmwareToolBadSignature")},
             true,
             false},
            {"for a changed one during the question",
             UpdateFixture::DefaultConfig(),
             "tool.deb",
             swap("tampered.deb"),
             Nothing,
             {installing, W("Info_FirmwareToolBadSignature")},
             true,
             false},
            // The text names the version this tool saw; the helper judged what it found.
            {"for an older signed one during the question",
             UpdateFixture::DefaultConfig(),
             "tool.deb",
             swap("old.deb"),
             Nothing,
             {installing, W("Info_FirmwareToolNotNewer", "2.0.0")},
             true,
             false},
            {"while the package manager runs",
             UpdateFixture::DefaultConfig(),
             "tool.deb",
             Nothing,
             swap("old.deb"), // other bytes: another publisher's copy of the tool has the same
             {installing, W("Info_RestartFirmwareToolByHand", "2.0.0")},
             true,
             true},
        },
        recorder);
}

} // namespace
