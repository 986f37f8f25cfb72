// The Windows window of the tool, driven from another process of the same Wine prefix on a virtual display:
// tests/wine/window_test.sh prepares the program folder (FWTOOL_TOOL names the executable in it), the
// language (FWTOOL_LANGUAGE), the fonts, and for the programming case the simulated device on a COM port.
#include "window_probe.h"

#include "platform/wide_text_win32.h"
#include "settings/settings_context.h"
#include "window/popup_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace window {
void PrintTo(const Rect& r, std::ostream* out) {
    *out << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
}
} // namespace window

namespace {

using namespace std::chrono_literals;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Records the status line the settings give while they load, as the window shows it.
class StatusRecorder final : public IToolWindow {
public:
    void ShowStatus(const std::string& text, bool) override { status = text; }
    void EnableJobButtons(bool) override {}
    int PopupBox(const PopupBoxInfo&) override { return 1; }
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void StartProgressTimer(int) override {}
    std::string status;
};

int Luminance(COLORREF c) {
    return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
}

class ToolWindow : public testing::Test {
protected:
    void SetUp() override {
        const std::string tool = Env("FWTOOL_TOOL");
        ASSERT_FALSE(tool.empty()) << "FWTOOL_TOOL names the tool in its program folder (window_test.sh)";
        m_exe = platform::Widen(tool);
        m_texts.m_strAppFolder = tool.substr(0, tool.find_last_of("\\/"));
        m_texts.m_strLanguage = Env("FWTOOL_LANGUAGE").empty() ? "en" : Env("FWTOOL_LANGUAGE");
        m_texts.AttachWindow(&m_status);
        m_texts.LoadVersionInfo();
        m_texts.AttachWindow(nullptr);
        m_tool = std::make_unique<probe::ToolProcess>(m_exe);
        m_main = probe::FindMainWindow();
        ASSERT_NE(m_main, nullptr) << "no window of class " << window::kWindowClassName;
    }

    std::string Text(const char* section, const char* key) const { return m_texts.GetLangText(section, key); }
    HWND Item(int id) const { return GetDlgItem(m_main, id); }

    // Answers the message box on the main window with the button `id`, after checking its message.
    void Answer(const std::string& message, int id, std::chrono::milliseconds limit = 10s) {
        HWND box = probe::FindPopup(m_main, limit);
        ASSERT_NE(box, nullptr) << "no message box with \"" << message << "\"";
        EXPECT_EQ(probe::ControlText(GetDlgItem(box, window::id::kPopupMessage)),
                  window::PopupBoxCopy({1, "", "", "", message}).strText);
        probe::Click(GetDlgItem(box, id));
        EXPECT_TRUE(probe::WaitFor([&] { return !IsWindow(box); })) << "the message box stayed";
    }

    std::wstring m_exe;
    CSettingsContext m_texts;
    StatusRecorder m_status;
    std::unique_ptr<probe::ToolProcess> m_tool;
    HWND m_main = nullptr;
};

TEST_F(ToolWindow, StartsWithEveryControlAtItsRectangleAndTheLanguagesTexts) {
    RECT client;
    GetClientRect(m_main, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    const std::string title = Text("GUI", "app_FirmwareUpdateTool") + "(" + m_texts.m_strToolVersion + ")";
    struct Control {
        int id;
        window::Rect rect;
        std::string text;
    };
    // The rectangles as the window's design gives them, at 96 DPI.
    const Control controls[] = {
        {window::id::kTitle, {35, 45, 730, 40}, title},
        {window::id::kProgram, {32, 220, 338, 157}, Text("GUI", "button_ProgramFirmware")},
        {window::id::kUpdate, {420, 212, 338, 63}, Text("GUI", "button_NewVersionQuery")},
        {window::id::kExit, {420, 320, 338, 63}, Text("GUI", "button_Exit")},
        {window::id::kProgress, {32, 460, 770, 40}, ""},
        {window::id::kStatus, {32, 520, 725, 80}, m_status.status},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        ASSERT_NE(Item(c.id), nullptr);
        EXPECT_EQ(probe::ClientRect(Item(c.id)), c.rect);
        EXPECT_EQ(probe::ControlText(Item(c.id)), c.text);
        EXPECT_TRUE(IsWindowEnabled(Item(c.id)));
    }
    EXPECT_EQ(probe::ControlText(m_main), title) << "the taskbar shows the title";
    EXPECT_EQ(probe::ProgressPos(Item(window::id::kProgress)), 0);
    EXPECT_FALSE(m_texts.m_strToolVersion.empty());
}

TEST_F(ToolWindow, StatusBoxIsBlackWithTextInTheWindowsColour) {
    HWND status = Item(window::id::kStatus);
    const window::Rgb text = window::colour::kText;
    // Somewhere in the first line a pixel has the text's colour (the edges are smoothed), and the ground
    // past the text is black.
    bool textSeen = false;
    probe::WaitFor([&] {
        for (int x = 0; x < 400 && !textSeen; ++x) {
            for (int y = 0; y < 30 && !textSeen; ++y) {
                const COLORREF c = probe::PixelIn(status, x, y);
                textSeen = std::abs(GetRValue(c) - text.r) < 12 && std::abs(GetGValue(c) - text.g) < 12 &&
                           std::abs(GetBValue(c) - text.b) < 12;
            }
        }
        return textSeen;
    });
    EXPECT_TRUE(textSeen) << "no pixel of the status text in RGB(200, 200, 200): drawn grey?";
    EXPECT_EQ(probe::PixelIn(status, 700, 70), RGB(0, 0, 0));
}

TEST_F(ToolWindow, HoverBrightensAButtonAndLeavingRestoresIt) {
    HWND exit = Item(window::id::kExit);
    POINT start{60, 150};
    ClientToScreen(m_main, &start);
    probe::MovePointer(start);
    // A point of the button's picture away from its caption.
    const int x = 20;
    const int y = 10;
    COLORREF normal = 0;
    ASSERT_TRUE(probe::WaitFor([&] {
        normal = probe::PixelIn(exit, x, y);
        return Luminance(normal) > 20;
    }));
    probe::MovePointer(probe::CentreOf(exit));
    EXPECT_TRUE(probe::WaitFor([&] { return Luminance(probe::PixelIn(exit, x, y)) > Luminance(normal) + 5; }))
        << "hovering left the button as it was";
    // Onto the window's background beside the button.
    POINT background{60, 150};
    ClientToScreen(m_main, &background);
    probe::MovePointer(background);
    COLORREF last = 0;
    EXPECT_TRUE(probe::WaitFor([&] { return (last = probe::PixelIn(exit, x, y)) == normal; }))
        << "leaving did not restore the button: " << std::hex << normal << " now " << last << " hot "
        << Luminance(last);
}

TEST_F(ToolWindow, SecondCopyBringsTheFirstForwardAndEnds) {
    ShowWindow(m_main, SW_HIDE);
    ASSERT_TRUE(probe::WaitFor([&] { return !IsWindowVisible(m_main); }));
    probe::ToolProcess second(m_exe);
    EXPECT_EQ(second.WaitForExit(10s), 0) << "the second copy did not end";
    EXPECT_TRUE(IsWindowVisible(m_main)) << "the first copy's window was not shown";
    EXPECT_EQ(GetForegroundWindow(), m_main);
    EXPECT_TRUE(m_tool->Running());
}

// Each way of asking to leave brings the question; Cancel keeps the tool, OK ends it.
TEST_F(ToolWindow, ExitQuestionOnEscapeAndTheExitButton) {
    const std::string question = Text("GUI", "tip_ConfirmExit");
    struct Case {
        const char* what;
        std::function<void()> ask;
        int answer;
    };
    const Case cases[] = {
        {"Escape, Cancel", [] { probe::PressKey(VK_ESCAPE); }, window::id::kPopupCancel},
        {"Exit button, Cancel", [&] { probe::Click(Item(window::id::kExit)); }, window::id::kPopupCancel},
        {"Escape, OK", [] { probe::PressKey(VK_ESCAPE); }, window::id::kPopupOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetForegroundWindow(m_main);
        c.ask();
        HWND box = probe::FindPopup(m_main);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(probe::ControlText(GetDlgItem(box, window::id::kTitle)),
                  Text("GUI", "app_FirmwareUpdateTool"));
        EXPECT_EQ(probe::ClientRect(GetDlgItem(box, window::id::kPopupOK)),
                  (window::Rect{100, 190, 258, 63}));
        EXPECT_EQ(probe::ClientRect(GetDlgItem(box, window::id::kPopupCancel)),
                  (window::Rect{100, 260, 258, 63}));
        EXPECT_FALSE(IsWindowEnabled(m_main)) << "the main window takes input beside its question";
        Answer(question, c.answer);
        if (c.answer == window::id::kPopupCancel) {
            std::this_thread::sleep_for(300ms);
            EXPECT_TRUE(m_tool->Running());
            EXPECT_TRUE(IsWindowEnabled(m_main));
        } else {
            EXPECT_EQ(m_tool->WaitForExit(10s), 0);
        }
    }
}

// Enter presses the focused button: the focus starts on the programming button, and without a device the
// tool says so; in the box Enter is OK.
TEST_F(ToolWindow, EnterPressesTheFocusedButton) {
    SetForegroundWindow(m_main);
    probe::PressKey(VK_RETURN);
    HWND box = probe::FindPopup(m_main);
    ASSERT_NE(box, nullptr) << "Enter did nothing";
    EXPECT_EQ(probe::ControlText(GetDlgItem(box, window::id::kPopupMessage)),
              Text("ProgramInfo", "Info_NoDevice"));
    probe::PressKey(VK_RETURN);
    EXPECT_TRUE(probe::WaitFor([&] { return !IsWindow(box); }));
    EXPECT_TRUE(m_tool->Running()) << "Enter ended the tool";
}

TEST_F(ToolWindow, ProgrammingWithoutADeviceTellsAndGivesTheButtonsBack) {
    probe::Click(Item(window::id::kProgram));
    HWND box = probe::FindPopup(m_main);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, window::id::kPopupCancel)));
    EXPECT_EQ(probe::ClientRect(GetDlgItem(box, window::id::kPopupOK)), (window::Rect{100, 260, 258, 63}));
    EXPECT_FALSE(IsWindowEnabled(Item(window::id::kProgram)));
    EXPECT_FALSE(IsWindowEnabled(Item(window::id::kUpdate)));
    EXPECT_TRUE(IsWindowEnabled(Item(window::id::kExit)));
    EXPECT_EQ(probe::ControlText(Item(window::id::kStatus)), Text("ProgramInfo", "Info_NoDevice"));
    Answer(Text("ProgramInfo", "Info_NoDevice"), window::id::kPopupOK);
    EXPECT_TRUE(probe::WaitFor([&] { return IsWindowEnabled(Item(window::id::kProgram)); }));
    EXPECT_TRUE(IsWindowEnabled(Item(window::id::kUpdate)));
}

// With the simulated device on the COM port the prefix describes (window_test.sh checks the image it got).
TEST_F(ToolWindow, ProgramsTheDeviceWithTheButtonsDisabledAndTheBarRising) {
    HWND progress = Item(window::id::kProgress);
    probe::Click(Item(window::id::kProgram));
    EXPECT_TRUE(probe::WaitFor([&] { return probe::ProgressPos(progress) > 0; }, 60s))
        << "the bar never moved";
    EXPECT_FALSE(IsWindowEnabled(Item(window::id::kProgram)));
    EXPECT_FALSE(IsWindowEnabled(Item(window::id::kUpdate)));
    Answer(Text("ProgramInfo", "Info_FirmwareUpdateSuccess"), window::id::kPopupOK, 120s);
    EXPECT_TRUE(probe::WaitFor([&] { return IsWindowEnabled(Item(window::id::kProgram)); }, 3s))
        << "the buttons did not come back within the timer's tick";
    EXPECT_EQ(probe::ProgressPos(progress), 0);
    EXPECT_EQ(probe::ControlText(Item(window::id::kStatus)),
              Text("ProgramInfo", "Info_FirmwareUpdateSuccess"));
}

} // namespace
