#include "ui/single_instance.h"
#include "ui_test_support.h"

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr CSingleInstance::Start kFirst = CSingleInstance::Start::First;

TEST(SingleInstance, OnlyTheFirstHoldsTheSessionAndALaterCopyRaisesIt) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    int raised = 0;
    CSingleInstance first(folder);
    ASSERT_EQ(first.BecomeFirst([&](const std::string&) { ++raised; }), kFirst);

    CSingleInstance second(folder);
    EXPECT_EQ(second.BecomeFirst([](const std::string&) {}), CSingleInstance::Start::AnotherRuns);

    // The real tool, started as a second copy in the same session: it asks the first copy and ends.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(FWTOOL_TOOL_EXE), {});
    ASSERT_TRUE(tool.waitForStarted());
    EXPECT_TRUE(WaitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(raised, 1);
}

TEST(SingleInstance, ALockLeftByAnEndedCopyIsTakenOver) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    {
        CSingleInstance earlier(folder);
        ASSERT_EQ(earlier.BecomeFirst([](const std::string&) {}), kFirst);
    }
    CSingleInstance later(folder);
    EXPECT_EQ(later.BecomeFirst([](const std::string&) {}), kFirst);
    // With nobody listening a request finds no copy.
    CSingleInstance other(TempDir().path().c_str());
    EXPECT_FALSE(other.AskFirstToRaise(200));
}

// A peer of the first copy's socket that sends its bytes in pieces, then waits for the first copy to close.
bool SendInPieces(const std::string& socketPath, const std::vector<std::string>& pieces) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    for (const std::string& piece : pieces) {
        if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    shutdown(fd, SHUT_WR);
    char c;
    while (read(fd, &c, 1) > 0) {
    }
    close(fd);
    return true;
}

TEST(SingleInstance, OnlyTheWholeRequestRaises) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    const std::string socketPath = runtime.path() + "/CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS";
    int raised = 0;
    CSingleInstance first(folder);
    ASSERT_EQ(first.BecomeFirst([&](const std::string&) { ++raised; }), kFirst);
    EXPECT_EQ(std::filesystem::status(socketPath).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const struct {
        const char* what;
        std::vector<std::string> pieces;
        int raises;
    } cases[] = {
        {"in pieces", {"ra", "is", "e\n"}, 1},
        {"nothing, then the end", {}, 0},
        {"another request", {"close\n"}, 0},
        {"no line end", {"raise"}, 0},
        {"flood without a line end", {std::string(100000, 'x')}, 0},
        {"request with more after it", {"raise\nraise\n"}, 1},
    };
    for (const auto& c : cases) {
        raised = 0;
        auto peer = std::async(std::launch::async, [&] { return SendInPieces(socketPath, c.pieces); });
        // The first copy always ends the connection, so the peer returns.
        EXPECT_TRUE(WaitUntil(
            [&] { return peer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000))
            << c.what;
        EXPECT_TRUE(peer.get()) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(raised, c.raises) << c.what;
    }
}

// The activation token travels ahead of the raise request, on a connection of its own, and comes with the
// next raise only, whichever copy sends that. What is no token (empty, a space or control character, too
// long, no line end) is dropped and the raise comes without one.
TEST(SingleInstance, ATokenHandedOverComesWithTheNextRaise) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    const std::string socketPath = runtime.path() + "/CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS";
    std::vector<std::string> raises;
    CSingleInstance first(folder);
    ASSERT_EQ(first.BecomeFirst([&](const std::string& token) { raises.push_back(token); }), kFirst);

    const std::string longest(CSingleInstance::kMaxActivationToken, 'x');
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> connections;
        std::vector<std::string> raises;
        std::string nextRaise = ""; // what a plain raise request gets afterwards
    } cases[] = {
        {"token, then raise", {{"token kwin-4711_ab.c\n"}, {"raise\n"}}, {"kwin-4711_ab.c"}},
        {"token in pieces", {{"tok", "en ab", "c\n"}, {"raise\n"}}, {"abc"}},
        {"the longest token", {{"token " + longest + "\n"}, {"raise\n"}}, {longest}},
        {"used by one raise only", {{"token abc\n"}, {"raise\n"}, {"raise\n"}}, {"abc", ""}},
        {"a later token replaces one", {{"token abc\n"}, {"token def\n"}, {"raise\n"}}, {"def"}},
        {"a token alone raises nothing; the next raise takes it", {{"token abc\n"}}, {}, "abc"},
        {"empty", {{"token abc\n"}, {"token \n"}, {"raise\n"}}, {""}},
        {"with a space", {{"token a b\n"}, {"raise\n"}}, {""}},
        {"with a control character", {{"token a\x01z\n"}, {"raise\n"}}, {""}},
        {"with a byte above ASCII", {{"token a\xc3\xa4z\n"}, {"raise\n"}}, {""}},
        {"too long", {{"token " + longest + "y\n"}, {"raise\n"}}, {""}},
        {"no line end", {{"token abc"}, {"raise\n"}}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        raises.clear();
        for (const auto& pieces : c.connections) {
            auto peer = std::async(std::launch::async, [&] { return SendInPieces(socketPath, pieces); });
            ASSERT_TRUE(WaitUntil(
                [&] { return peer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
            EXPECT_TRUE(peer.get());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(raises, c.raises);
        auto ask =
            std::async(std::launch::async, [&] { return CSingleInstance(folder).AskFirstToRaise(2000); });
        EXPECT_TRUE(WaitUntil([&] { return raises.size() == c.raises.size() + 1; }, 5000));
        EXPECT_TRUE(ask.get());
        EXPECT_EQ(raises.back(), c.nextRaise);
    }
}

// The real tool as a later copy passes on its launcher's token, and only a token.
TEST(SingleInstance, ALaterCopyPassesOnItsLaunchersToken) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    std::vector<std::string> raises;
    CSingleInstance first(folder);
    ASSERT_EQ(first.BecomeFirst([&](const std::string& token) { raises.push_back(token); }), kFirst);
    const struct {
        const char* what;
        const char* token; // nullptr: not set
        std::string passed;
    } cases[] = {
        {"a launcher's token", "gnome-shell/Firmware/2211-1-host_TIME3141",
         "gnome-shell/Firmware/2211-1-host_TIME3141"},
        {"none", nullptr, ""},
        {"not a token", "two words", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        raises.clear();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", folder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("XDG_ACTIVATION_TOKEN");
        if (c.token)
            env.insert("XDG_ACTIVATION_TOKEN", c.token);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(FWTOOL_TOOL_EXE), {});
        ASSERT_TRUE(tool.waitForStarted());
        EXPECT_TRUE(WaitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(tool.exitCode(), 0);
        EXPECT_EQ(raises, std::vector<std::string>{c.passed});
    }
}

TEST(SingleInstance, ACopyThatDiedLeavesNothingInTheWay) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    const std::string lockPath = runtime.path() + "/TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock";
    const std::string socketPath = runtime.path() + "/CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS";
    const pid_t child = fork();
    if (child == 0) {
        // Takes the session and ends without any clean-up, as a killed copy would.
        platform::SessionLock lock;
        auto* listener = new platform::SessionListener;
        std::string problem;
        _exit(lock.TryAcquire(lockPath, problem) == platform::LockResult::Acquired &&
                      listener->Listen(socketPath)
                  ? 0
                  : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(std::filesystem::exists(socketPath)) << "left behind";

    int raised = 0;
    CSingleInstance next(folder);
    ASSERT_EQ(next.BecomeFirst([&](const std::string&) { ++raised; }), kFirst);
    auto ask = std::async(std::launch::async, [&] { return CSingleInstance(folder).AskFirstToRaise(2000); });
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }, 5000));
    EXPECT_TRUE(ask.get());
}

TEST(SingleInstance, AFileThatIsNoSocketIsLeftAlone) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    const std::string socketPath = runtime.path() + "/CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS";
    std::ofstream(socketPath) << "kept";
    CSingleInstance first(folder);
    EXPECT_EQ(first.BecomeFirst([](const std::string&) {}), kFirst) << "the copy runs without its socket";
    std::ifstream in(socketPath);
    std::string contents;
    in >> contents;
    EXPECT_EQ(contents, "kept");
}

// Starts the real tool with the given environment changes; true when it still runs after a while, which a
// copy that took itself for a second one does not. Its error output is handed back, and the tool ended.
bool ToolKeepsRunning(const std::map<QString, QString>& set, const QStringList& unset, std::string& errors) {
    TempDir work; // the communication log goes below the current folder
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& name : unset)
        env.remove(name);
    for (const auto& [name, value] : set)
        env.insert(name, value);
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(QString::fromStdString(work.path()));
    tool.start(QStringLiteral(FWTOOL_TOOL_EXE), {});
    if (!tool.waitForStarted())
        return false;
    const bool running = !tool.waitForFinished(3000);
    tool.kill();
    tool.waitForFinished(5000);
    errors = tool.readAllStandardError().toStdString();
    return running;
}

// A lock that cannot be had says nothing about other copies: the tool starts and says why on its error
// output. Only a lock held by a live copy turns it away.
TEST(SingleInstance, ALockThatCannotBeHadDoesNotStopTheTool) {
    TempDir runtime;
    std::filesystem::create_directories(runtime / "TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock/inside");
    std::string errors;
    EXPECT_TRUE(ToolKeepsRunning({{"XDG_RUNTIME_DIR", QString::fromStdString(runtime.path())}}, {}, errors));
    EXPECT_NE(errors.find("single-instance"), std::string::npos) << errors;
    EXPECT_NE(errors.find("TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock"), std::string::npos) << errors;
}

TEST(SingleInstance, AnotherUsersHeldLockDoesNotStopTheTool) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a lock file to another user needs root";
    TempDir runtime;
    const std::string lockPath = runtime / "TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock";
    std::ofstream(lockPath).close();
    ASSERT_EQ(chown(lockPath.c_str(), 65534, 65534), 0);
    // That user's process holds its lock for as long as the tool is watched.
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(release[1]);
        const int fd = open(lockPath.c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
            _exit(1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    close(release[0]);
    std::string errors;
    EXPECT_TRUE(ToolKeepsRunning({{"XDG_RUNTIME_DIR", QString::fromStdString(runtime.path())}}, {}, errors));
    EXPECT_NE(errors.find("single-instance"), std::string::npos) << errors;
    close(release[1]);
    int status = -1;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(status, 0) << "the holder had the lock while the tool started";
}

// Without a runtime folder, the fallback below the temporary folder that is a link is not used: the tool
// starts unchecked, and nothing lands in the link's target.
TEST(SingleInstance, AFallbackFolderThatIsALinkIsNotUsed) {
    TempDir temp;
    TempDir target;
    std::filesystem::create_directory_symlink(target.path(), temp / ("fwtool-" + std::to_string(geteuid())));
    std::string errors;
    EXPECT_TRUE(
        ToolKeepsRunning({{"TMPDIR", QString::fromStdString(temp.path())}}, {"XDG_RUNTIME_DIR"}, errors));
    EXPECT_NE(errors.find("single-instance"), std::string::npos) << errors;
    EXPECT_TRUE(std::filesystem::is_empty(target.path()));
}

} // namespace
