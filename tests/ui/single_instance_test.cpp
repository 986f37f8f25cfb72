#include "ui/single_instance.h"
#include "ui_test_support.h"

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SingleInstance, OnlyTheFirstHoldsTheSessionAndALaterCopyRaisesIt) {
    TempDir runtime;
    const QString folder = QString::fromStdString(runtime.path());
    int raised = 0;
    CSingleInstance first(folder);
    ASSERT_TRUE(first.BecomeFirst([&] { ++raised; }));

    CSingleInstance second(folder);
    EXPECT_FALSE(second.BecomeFirst([] {}));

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
        ASSERT_TRUE(earlier.BecomeFirst([] {}));
    }
    CSingleInstance later(folder);
    EXPECT_TRUE(later.BecomeFirst([] {}));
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
    ASSERT_TRUE(first.BecomeFirst([&] { ++raised; }));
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
        _exit(lock.TryAcquire(lockPath) && listener->Listen(socketPath) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(std::filesystem::exists(socketPath)) << "left behind";

    int raised = 0;
    CSingleInstance next(folder);
    ASSERT_TRUE(next.BecomeFirst([&] { ++raised; }));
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
    EXPECT_TRUE(first.BecomeFirst([] {})) << "the copy runs without its socket";
    std::ifstream in(socketPath);
    std::string contents;
    in >> contents;
    EXPECT_EQ(contents, "kept");
}

} // namespace
