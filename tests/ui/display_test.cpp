// The window on a real display server, as tests/ui/run_on_display.sh starts one: Xvfb (X11) or weston's
// headless back-end (Wayland). The platform is the environment's; nothing of the window is replaced but the
// program folder's location and, for the programming, the device search.
#include "ui/gdip_button.h"
#include "ui/popup_box.h"
#include "ui/status_box.h"
#include "ui/tool_dialog.h"
#include "ui/window_drag.h"
#include "ui_test_support.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool Exposed(QWidget& window) {
    return window.windowHandle() && window.windowHandle()->isExposed();
}

// What an X11 tool prints; empty when it fails.
std::string RunX11Tool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed().toStdString();
}

// The window's place as the X server has it.
std::string XPosition(WId window) {
    std::istringstream shell(
        RunX11Tool("xdotool", {"getwindowgeometry", "--shell", QString::number(window)}));
    std::string x, y;
    for (std::string line; std::getline(shell, line);) {
        if (line.starts_with("X="))
            x = line.substr(2);
        if (line.starts_with("Y="))
            y = line.substr(2);
    }
    return x.empty() || y.empty() ? std::string() : x + "," + y;
}

// Whether X window `upper` lies above `lower` among the root's children.
bool Above(unsigned long upper, unsigned long lower) {
    // xwininfo lists the root's children from the top of the stack down, each line starting with its id in
    // hex.
    std::istringstream tree(RunX11Tool("xwininfo", {"-root", "-children"}));
    std::vector<unsigned long> stack;
    for (std::string line; std::getline(tree, line);) {
        const size_t id = line.find_first_not_of(' ');
        if (id != std::string::npos && line.compare(id, 2, "0x") == 0)
            stack.push_back(std::stoul(line.substr(id), nullptr, 16));
    }
    const auto top = std::find(stack.begin(), stack.end(), upper);
    const auto bottom = std::find(stack.begin(), stack.end(), lower);
    return top != stack.end() && bottom != stack.end() && top < bottom;
}

std::string Offset(const std::string& position, int dx, int dy) {
    const size_t comma = position.find(',');
    return std::to_string(std::stoi(position.substr(0, comma)) + dx) + "," +
           std::to_string(std::stoi(position.substr(comma + 1)) + dy);
}

std::vector<std::uint8_t> DemoImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    std::uint32_t x = 2024;
    for (auto& byte : image) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return image;
}

void CopyProgramFolder(const TempDir& folder) {
    for (const char* item : {"langs", "configs", "DodiriveDadiVer.ini"})
        fs::copy(fs::path(FWTOOL_PROGRAM_DIR) / item, fs::path(folder.path()) / item,
                 fs::copy_options::recursive);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole programming job from the window, its message boxes answered as a user does.
TEST(OnDisplay, TheWindowProgramsTheSimulatedDevice) {
    TempDir folder;
    CopyProgramFolder(folder);
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path()); // the communication log goes below the current folder
    const std::vector<std::uint8_t> image = DemoImage(30000);
    folder.Write("download/DOWNLOAD.bin", std::string(image.begin(), image.end()));

    devsim::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    devsim::DeviceSimulator sim(devsim::DeviceScript{});
    sim.Start(pty.master());
    std::vector<std::string> popups;
    {
        CTORVAN_FIRMWARE_UPDATE_TOOLDlg w;
        CSystemContext::SystemHooks& hooks = w.m_context.m_hooks;
        hooks.programFolder = [&folder] { return folder.path(); };
        hooks.systemLanguage = [] { return std::string("en"); };
        const std::string port = pty.portPath();
        hooks.discoverDevice = [port](CSystemContext& c) {
            c.SetComPort(port);
            c.m_bDeviceSeen = 1;
            return 1;
        };
        // A message box is answered once the display server shows it; it runs its own event loop, so a timer
        // looks for it.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = dynamic_cast<PopupBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !Exposed(*box))
                return;
            popups.push_back(box->m_info.strText);
            box->findChild<QAbstractButton*>("ok")->click();
        });
        answer.start();
        w.OnInitDialog();
        w.show();
        ASSERT_TRUE(WaitUntil([&] { return Exposed(w); }, 10000)) << "the display server shows the window";
        w.m_btnProgram->click();
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !popups.empty() && w.m_context.m_bJobRunning.load() == 0 &&
                       w.m_btnProgram->isEnabled();
            },
            20000));
        sim.Stop();
        const std::string success = w.m_context.GetLangText("ProgramInfo", "Info_FirmwareUpdateSuccess");
        EXPECT_EQ(popups, std::vector<std::string>{success});
        EXPECT_EQ(w.m_editStatus->toPlainText().toStdString(), success);
    }
    const devsim::DeviceRecord record = sim.Record();
    EXPECT_TRUE(record.image == image) << "the device holds the image";
    EXPECT_TRUE(record.digestMatched);
    fs::current_path(previous);
}

// An X server without a window manager has no system move: the window follows the mouse itself, as the
// server reports its place.
TEST(OnDisplay, WhereTheSystemRefusesTheMoveTheWindowFollowsTheMouse) {
    if (!OnX11())
        GTEST_SKIP() << "a Wayland client cannot place its window; only the compositor moves it";
    TestWindow w;
    w->OnInitDialog();
    w->show();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(w.dlg); }, 10000));
    ASSERT_FALSE(CWindowDrag::StartSystemMove(w->windowHandle())) << "a window manager runs on this display";
    std::string before;
    ASSERT_TRUE(WaitUntil([&] { return !(before = XPosition(w->winId())).empty(); }, 10000));

    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
        QMouseEvent e(type, w->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&w.dlg, &e);
    };
    const QPoint from = w->mapToGlobal(QPoint(10, 150));
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(9, 4), Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(41, -23), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(41, -23), Qt::NoButton);
    const std::string expected = Offset(before, 41, -23);
    std::string now;
    EXPECT_TRUE(WaitUntil([&] { return (now = XPosition(w->winId())) == expected; }, 10000))
        << "the server has the window at " << now << ", not " << expected;
}

// The tool started as its users start it, on this display: it shows its window; a second copy, started with
// a launcher's activation token, hands it over and ends, and the first copy comes forward. weston has no
// activation protocol (xdg-activation-v1), so there only the hand-over and the window are seen.
TEST(OnDisplay, TheToolStartsAndASecondCopyBringsItForward) {
    TempDir runtime;
    fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
    TempDir work;
    const std::string firstLog = work / "first.log";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    env.insert("LC_ALL", "en_US.UTF-8");
    env.remove("XDG_ACTIVATION_TOKEN");
    QProcessEnvironment firstEnv = env;
    // Wayland's own record of the first copy's requests and events shows its window being configured and
    // drawn.
    if (!OnX11())
        firstEnv.insert("WAYLAND_DEBUG", "client");
    QProcess first;
    first.setProcessEnvironment(firstEnv);
    first.setWorkingDirectory(QString::fromStdString(work.path()));
    first.setStandardErrorFile(QString::fromStdString(firstLog));
    first.start(QStringLiteral(FWTOOL_TOOL_EXE), {});
    ASSERT_TRUE(first.waitForStarted());

    std::string toolWindow;
    if (OnX11()) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                toolWindow = RunX11Tool(
                    "xdotool", {"search", "--onlyvisible", "--class", "CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS"});
                return !toolWindow.empty();
            },
            20000))
            << ReadText(firstLog);
    } else {
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string log = ReadText(firstLog);
                return log.find(".ack_configure(") != std::string::npos &&
                       log.find(".attach(wl_buffer@") != std::string::npos;
            },
            20000))
            << "the compositor configured the window and the tool drew it";
    }
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(runtime / "CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS"); }, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Another window lies above the tool's when the second copy starts.
    QWidget other;
    other.setGeometry(300, 300, 200, 100);
    other.show();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(other); }, 10000));
    if (OnX11()) {
        other.raise();
        ASSERT_TRUE(WaitUntil([&] { return Above(other.winId(), std::stoul(toolWindow)); }, 10000));
    }

    QProcess second;
    QProcessEnvironment secondEnv = env;
    secondEnv.insert("XDG_ACTIVATION_TOKEN", "launcher-token-1");
    second.setProcessEnvironment(secondEnv);
    second.setWorkingDirectory(QString::fromStdString(work.path()));
    second.start(QStringLiteral(FWTOOL_TOOL_EXE), {});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Without a window manager, the X server keeps the focus where it was set last: only the stacking shows
    // the first copy coming forward.
    if (OnX11()) {
        EXPECT_TRUE(WaitUntil([&] { return Above(std::stoul(toolWindow), other.winId()); }, 10000));
    }
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy stays";

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

} // namespace
