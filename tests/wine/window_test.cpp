// The Windows window of the tool, driven from another process of the same Wine prefix on a virtual display:
// tests/wine/window_test.sh prepares the program folder (FWTOOL_TOOL names the executable in it), the
// language (FWTOOL_LANGUAGE), the fonts, and for the programming case the simulated device on a COM port.
#include "window_probe.h"

#include "platform/wide_text_win32.h"
#include "settings/settings_context.h"
#include "window/popup_text.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    void SetUp() override { StartTool(Env("FWTOOL_TOOL")); }

    // Starts the tool from `tool`'s folder, ending a copy this test started before, and finds its window.
    void StartTool(const std::string& tool) {
        ASSERT_FALSE(tool.empty()) << "the environment names no tool in its program folder (window_test.sh)";
        // The rectangles read are the window's own pixels, whatever DPI the prefix gives.
        SetProcessDPIAware();
        m_tool.reset();
        m_exe = platform::Widen(tool);
        LoadTexts(tool);
        m_tool = std::make_unique<probe::ToolProcess>(m_exe);
        m_main = probe::FindMainWindow();
        ASSERT_NE(m_main, nullptr) << "no window of class " << window::kWindowClassName;
    }

    // The language's texts and the version line, read from `tool`'s folder as the tool reads them.
    void LoadTexts(const std::string& tool) {
        m_texts.m_strAppFolder = tool.substr(0, tool.find_last_of("\\/"));
        m_texts.m_strLanguage = Env("FWTOOL_LANGUAGE").empty() ? "en" : Env("FWTOOL_LANGUAGE");
        m_texts.AttachWindow(&m_status);
        m_texts.LoadVersionInfo();
        m_texts.AttachWindow(nullptr);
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

// At the DPI the prefix is set to (FWTOOL_EXPECTED_DPI, 96 when unset) every rectangle is the design's,
// scaled.
TEST_F(ToolWindow, StartsWithEveryControlAtItsRectangleAndTheLanguagesTexts) {
    const int dpi = Env("FWTOOL_EXPECTED_DPI").empty() ? 96 : std::stoi(Env("FWTOOL_EXPECTED_DPI"));
    const auto px = [dpi](int at96) { return MulDiv(at96, dpi, 96); };
    const auto scaled = [&](window::Rect r) {
        return window::Rect{px(r.x), px(r.y), px(r.width), px(r.height)};
    };
    RECT client;
    GetClientRect(m_main, &client);
    EXPECT_EQ(client.right, px(800));
    EXPECT_EQ(client.bottom, px(600));
    const std::string title = Text("GUI", "app_FirmwareUpdateTool") + "(" + m_texts.m_strToolVersion + ")";
    struct Control {
        int id;
        window::Rect rect;
        std::string text;
    };
    // The rectangles as the window's design gives them at 96 DPI.
    const Control controls[] = {
        {window::id::kTitle, {35, 45, 730, 40}, title},
        {window::id::kProgram, {32, 220, 338, 157}, Text("GUI", "button_ProgramFirmware")},
        {window::id::kUpdate, {420, 212, 338, 63}, Text("GUI", "button_NewVersionQuery")},
        {window::id::kExit, {420, 320, 338, 63}, Text("GUI", "button_Exit")},
        {window::id::kProgress, {32, 460, 770, 40}, Text("GUI", "label_Progress")}, // its name, not shown
        {window::id::kStatus, {32, 520, 725, 80}, m_status.status},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        ASSERT_NE(Item(c.id), nullptr);
        EXPECT_EQ(probe::ClientRect(Item(c.id)), scaled(c.rect));
        EXPECT_EQ(probe::ControlText(Item(c.id)), c.text);
        EXPECT_TRUE(IsWindowEnabled(Item(c.id)));
    }
    EXPECT_EQ(probe::ControlText(m_main), title) << "the taskbar shows the title";
    EXPECT_TRUE(IsWindowUnicode(m_main)) << "the window's class is not a Unicode class";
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

// A user reads a cause to a colleague: Tab reaches the status box, Ctrl+A selects its whole text and Ctrl+C
// copies it; the mouse selects part of it without moving the window; keys that would edit it change nothing,
// and Escape there still asks the exit question.
TEST_F(ToolWindow, StatusBoxTextIsSelectedAndCopiedButNotEdited) {
    HWND status = Item(window::id::kStatus);
    const std::string text = probe::ControlText(status);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(GetWindowLongW(status, GWL_STYLE) & ES_READONLY, 0);
    const auto selection = [status] {
        const auto sel = static_cast<DWORD>(SendMessageW(status, EM_GETSEL, 0, 0));
        return std::pair<int, int>{LOWORD(sel), HIWORD(sel)};
    };
    const int length = static_cast<int>(SendMessageW(status, WM_GETTEXTLENGTH, 0, 0));

    // The mouse, across the first line.
    RECT before;
    GetWindowRect(m_main, &before);
    POINT from{6, 12};
    ClientToScreen(status, &from);
    probe::Drag(from, {{from.x + 60, from.y}, {from.x + 160, from.y}});
    EXPECT_TRUE(probe::WaitFor([&] { return selection().second > selection().first; }, 3s))
        << "dragging over the text selected nothing";
    RECT after;
    GetWindowRect(m_main, &after);
    EXPECT_EQ(after.left, before.left) << "dragging over the status box moved the window";
    EXPECT_EQ(after.top, before.top);

    // The keyboard, from the first button.
    probe::SetClipboardText("left from before");
    SetForegroundWindow(m_main);
    probe::Click(Item(window::id::kExit)); // focus on a button, then away from its question
    Answer(Text("GUI", "tip_ConfirmExit"), window::id::kPopupCancel);
    for (int tabs = 0; tabs < 4 && probe::FocusOf(m_main) != status; ++tabs) {
        probe::PressKey(VK_TAB);
        probe::WaitFor([&] { return probe::FocusOf(m_main) == status; }, 1s);
    }
    ASSERT_EQ(probe::FocusOf(m_main), status) << "Tab never reached the status box";
    probe::PressChord(VK_CONTROL, VK_END); // whatever Tab selected is let go, so Ctrl+A is what selects
    ASSERT_TRUE(probe::WaitFor([&] { return selection() == std::pair<int, int>{length, length}; }, 3s));
    probe::PressChord(VK_CONTROL, 'A');
    const auto wholeText = [&] { return selection() == std::pair<int, int>{0, length}; };
    EXPECT_TRUE(probe::WaitFor(wholeText, 3s))
        << "Ctrl+A selected " << selection().first << " to " << selection().second << " of " << length;
    probe::PressChord(VK_CONTROL, 'C');
    EXPECT_TRUE(probe::WaitFor([&] { return probe::ClipboardText() == text; }, 3s))
        << "the clipboard holds \"" << probe::ClipboardText() << "\"";

    for (WORD key : {WORD{'X'}, WORD{VK_DELETE}, WORD{VK_BACK}, WORD{VK_SPACE}})
        probe::PressKey(key);
    probe::PressChord(VK_CONTROL, 'V');
    probe::PressChord(VK_CONTROL, 'X');
    // Escape comes after those keys: once its question is up, they have all been handled.
    probe::PressKey(VK_ESCAPE);
    Answer(Text("GUI", "tip_ConfirmExit"), window::id::kPopupCancel);
    EXPECT_EQ(probe::ControlText(status), text) << "the status box was edited";
    EXPECT_TRUE(m_tool->Running());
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
    // The button's own picture, settled: not the window's background it is drawn on (a pixel read before the
    // button's first paint), and the same a moment later.
    ASSERT_TRUE(probe::WaitFor([&] {
        const COLORREF first = probe::PixelIn(exit, x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        normal = probe::PixelIn(exit, x, y);
        return normal == first && Luminance(normal) > 20 && normal != probe::PixelIn(m_main, 60, 150);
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

// The caption-less window moves with the pointer dragged on its background, in steps, by exactly the
// pointer's travel; a drag that starts on a button moves nothing and, released off the button, presses
// nothing.
TEST_F(ToolWindow, DraggingTheBackgroundMovesTheWindowAndAButtonDoesNot) {
    struct Case {
        const char* what;
        HWND on;
        POINT at; // in `on`'s client area
        SIZE travel;
        bool moves;
    };
    const Case cases[] = {
        {"background", m_main, {60, 150}, {70, 45}, true},
        {"Exit button", Item(window::id::kExit), {169, 31}, {-60, 90}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT before;
        GetWindowRect(m_main, &before);
        POINT from = c.at;
        ClientToScreen(c.on, &from);
        const POINT half{from.x + c.travel.cx / 2, from.y + c.travel.cy / 2};
        const POINT end{from.x + c.travel.cx, from.y + c.travel.cy};
        probe::Drag(from, {half, end});
        const SIZE expected = c.moves ? c.travel : SIZE{0, 0};
        RECT after{};
        EXPECT_TRUE(probe::WaitFor(
            [&] {
                GetWindowRect(m_main, &after);
                return after.left - before.left == expected.cx && after.top - before.top == expected.cy;
            },
            3s))
            << "moved by " << after.left - before.left << ", " << after.top - before.top;
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_EQ(probe::FindPopup(m_main, 500ms), nullptr) << "the drag pressed the button";
    }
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
        EXPECT_EQ(probe::ControlText(box), Text("GUI", "app_FirmwareUpdateTool"))
            << "a screen reader announces the box by its window text";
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

// A keyboard user: Tab walks the buttons with the focus mark drawn on the focused one; Return on the
// programming button starts it, and once its box (no device) is answered with Return the focus is back on
// that button, so Return starts it again. (The button is disabled while it runs: a focus left on it would
// take no key.)
TEST_F(ToolWindow, AJobStartedFromTheKeyboardGivesTheFocusBackToItsButton) {
    HWND program = Item(window::id::kProgram);
    HWND update = Item(window::id::kUpdate);
    SetForegroundWindow(m_main);
    ASSERT_TRUE(probe::WaitFor([&] { return probe::FocusOf(m_main) == program; }))
        << "the focus does not start on the programming button";
    const auto focusOn = [&](HWND control) {
        return probe::WaitFor([&] { return probe::FocusOf(m_main) == control; }, 3s);
    };

    // The mark: a row through its top edge changes when the button takes the focus and is as before when
    // the focus moves on.
    const int markRow = window::kFocusInset;
    probe::PressKey(VK_TAB);
    ASSERT_TRUE(focusOn(update)) << "Tab did not reach the update button";
    probe::PressKey(VK_TAB);
    ASSERT_TRUE(focusOn(Item(window::id::kExit))) << "Tab did not reach the Exit button";
    std::vector<COLORREF> plain;
    // Wine shows a window's painting on the X display a while later, later still on a loaded machine: the
    // row counts as settled once three readings, 300 ms apart, agree.
    ASSERT_TRUE(probe::WaitFor([&] {
        const std::vector<COLORREF> first = probe::RowIn(update, markRow);
        std::this_thread::sleep_for(300ms);
        const std::vector<COLORREF> second = probe::RowIn(update, markRow);
        std::this_thread::sleep_for(300ms);
        plain = probe::RowIn(update, markRow);
        return first == second && second == plain;
    }));
    probe::PressChord(VK_SHIFT, VK_TAB);
    ASSERT_TRUE(focusOn(update));
    EXPECT_TRUE(probe::WaitFor([&] { return probe::RowIn(update, markRow) != plain; }, 3s))
        << "no focus mark";
    probe::PressKey(VK_TAB);
    ASSERT_TRUE(focusOn(Item(window::id::kExit)));
    EXPECT_TRUE(probe::WaitFor([&] { return probe::RowIn(update, markRow) == plain; }, 3s))
        << "the mark stayed on the button the focus left";
    probe::PressChord(VK_SHIFT, VK_TAB);
    ASSERT_TRUE(focusOn(update));
    probe::PressChord(VK_SHIFT, VK_TAB);
    ASSERT_TRUE(focusOn(program));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        probe::PressKey(VK_RETURN);
        HWND box = probe::FindPopup(m_main);
        ASSERT_NE(box, nullptr) << "Return on the focused programming button did nothing";
        EXPECT_EQ(probe::ControlText(GetDlgItem(box, window::id::kPopupMessage)),
                  Text("ProgramInfo", "Info_NoDevice"));
        probe::PressKey(VK_RETURN);
        ASSERT_TRUE(probe::WaitFor([&] { return !IsWindow(box); })) << "Return did not answer the box";
        EXPECT_TRUE(probe::WaitFor([&] { return IsWindowEnabled(program); }));
        EXPECT_TRUE(focusOn(program)) << "the focus did not come back to the programming button";
    }
    EXPECT_TRUE(m_tool->Running());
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
    // The buttons come back one after the other; this process may look in between.
    EXPECT_TRUE(probe::WaitFor([&] {
        return IsWindowEnabled(Item(window::id::kProgram)) && IsWindowEnabled(Item(window::id::kUpdate));
    }));
}

bool Near(COLORREF c, window::Rgb expected) {
    return std::abs(GetRValue(c) - expected.r) <= 6 && std::abs(GetGValue(c) - expected.g) <= 6 &&
           std::abs(GetBValue(c) - expected.b) <= 6;
}

// The width the bar is painted in its colour, read on a row between the gloss's light upper half and its dark
// lower edge: one unbroken run of the bar's colour from the left with the trough's colour after it (a blended
// pixel allowed at each end of the run). -1 when the row is anything else, such as a bar in a wrong colour.
int PaintedFill(HWND progress) {
    RECT client;
    GetClientRect(progress, &client);
    const std::vector<COLORREF> row = probe::RowIn(progress, client.bottom * 5 / 8);
    int first = -1;
    int last = -1;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        if (Near(row[x], window::colour::kBar)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    if (row.empty() || first > 2)
        return -1;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        const bool inBar = first >= 0 && x >= first && x <= last;
        const bool edge = first >= 0 && (x == first - 1 || x == last + 1);
        if (inBar ? !Near(row[x], window::colour::kBar)
                  : !edge && x > 0 && !Near(row[x], window::colour::kTrough))
            return -1;
    }
    return first < 0 ? 0 : last - first + 1;
}

// The width the position gives the bar inside its one-pixel frame.
int ExpectedFill(HWND progress, int pos) {
    RECT client;
    GetClientRect(progress, &client);
    const int upper = static_cast<int>(SendMessageW(progress, PBM_GETRANGE, FALSE, 0));
    return upper > 0 ? static_cast<int>(static_cast<float>(static_cast<double>(pos) / upper) *
                                        static_cast<float>(client.right - 2))
                     : 0;
}

// With the simulated device on the COM port the prefix describes (window_test.sh checks the image it got).
// The bar's pixels follow its position as it rises: repainted after each tick, so they are polled.
TEST_F(ToolWindow, ProgramsTheDeviceWithTheButtonsDisabledAndTheBarRising) {
    HWND progress = Item(window::id::kProgress);
    EXPECT_TRUE(probe::WaitFor([&] { return PaintedFill(progress) == 0; }, 3s))
        << "the idle bar is not its trough";
    probe::Click(Item(window::id::kProgram));
    // A position with the fill painted for it (read between two equal readings of the position).
    const auto painted = [&](int& pos, int& fill) {
        pos = probe::ProgressPos(progress);
        fill = PaintedFill(progress);
        return pos > 0 && probe::ProgressPos(progress) == pos &&
               std::abs(fill - ExpectedFill(progress, pos)) <= 2;
    };
    int firstPos = 0;
    int firstFill = -1;
    EXPECT_TRUE(probe::WaitFor([&] { return painted(firstPos, firstFill); }, 60s))
        << "the bar never showed a position: at " << probe::ProgressPos(progress) << " painted " << firstFill
        << " pixels, not " << ExpectedFill(progress, probe::ProgressPos(progress));
    // Leaving now would leave the device unprogrammed, and the question says so; Cancel lets the job go on.
    probe::Click(Item(window::id::kExit));
    Answer(Text("GUI", "tip_ConfirmExitProgramming"), window::id::kPopupCancel);
    int pos = 0;
    int fill = -1;
    EXPECT_TRUE(probe::WaitFor([&] { return painted(pos, fill) && pos > firstPos && fill > firstFill; }, 30s))
        << "the painted bar did not rise from " << firstFill << " pixels at " << firstPos;
    EXPECT_FALSE(IsWindowEnabled(Item(window::id::kProgram)));
    EXPECT_FALSE(IsWindowEnabled(Item(window::id::kUpdate)));
    Answer(Text("ProgramInfo", "Info_FirmwareUpdateSuccess"), window::id::kPopupOK, 120s);
    EXPECT_TRUE(probe::WaitFor([&] { return IsWindowEnabled(Item(window::id::kProgram)); }, 3s))
        << "the buttons did not come back within the timer's tick";
    EXPECT_EQ(probe::ProgressPos(progress), 0);
    EXPECT_TRUE(probe::WaitFor([&] { return PaintedFill(progress) == 0; }, 3s))
        << "the emptied bar still shows";
    EXPECT_EQ(probe::ControlText(Item(window::id::kStatus)),
              Text("ProgramInfo", "Info_FirmwareUpdateSuccess"));
}

// What Windows sends a window when the session is to end; true in `answered` when the window answered.
LRESULT SendSessionMessage(HWND target, UINT message, WPARAM wParam, bool& answered) {
    DWORD_PTR result = 0;
    answered =
        SendMessageTimeoutW(target, message, wParam, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 60000, &result) != 0;
    return static_cast<LRESULT>(result);
}

// Shutdown, restart or logoff while programming: the window says no while the job runs; when the session ends
// all the same, the job is stopped before the window answers (the system ends the process right after).
TEST_F(ToolWindow, TheSessionDoesNotEndUnderAJobAndItsEndStopsTheJob) {
    bool answered = false;
    EXPECT_EQ(SendSessionMessage(m_main, WM_QUERYENDSESSION, 0, answered), TRUE)
        << "idle, the session may end";
    EXPECT_TRUE(answered);
    HWND progress = Item(window::id::kProgress);
    probe::Click(Item(window::id::kProgram));
    ASSERT_TRUE(probe::WaitFor([&] { return probe::ProgressPos(progress) > 0; }, 60s))
        << "the job never moved";
    EXPECT_EQ(SendSessionMessage(m_main, WM_QUERYENDSESSION, 0, answered), FALSE);
    EXPECT_TRUE(answered);
    const int before = probe::ProgressPos(progress);
    EXPECT_TRUE(probe::WaitFor([&] { return probe::ProgressPos(progress) > before; }, 30s))
        << "the job did not go on after the refusal";

    SendSessionMessage(m_main, WM_ENDSESSION, TRUE, answered);
    EXPECT_TRUE(answered);
    EXPECT_EQ(SendSessionMessage(m_main, WM_QUERYENDSESSION, 0, answered), TRUE)
        << "the job still ran when the window answered the session's end";
    EXPECT_TRUE(m_tool->Running()) << "the system, not the tool, ends the process";
}

// The session ends while the worker's message (the job's success) waits for OK: as for the exit question, the
// window does not wait for a worker that waits for the box, and the box stays until it is answered.
TEST_F(ToolWindow, TheSessionsEndLeavesAWorkersMessageBoxToBeAnswered) {
    probe::Click(Item(window::id::kProgram));
    HWND box = probe::FindPopup(m_main, 120s);
    ASSERT_NE(box, nullptr) << "the job ended without its message";
    bool answered = false;
    EXPECT_EQ(SendSessionMessage(m_main, WM_QUERYENDSESSION, 0, answered), FALSE) << "its worker still lives";
    SendSessionMessage(m_main, WM_ENDSESSION, TRUE, answered);
    EXPECT_TRUE(answered) << "the window hung on the worker below its message box";
    EXPECT_TRUE(IsWindow(box));
    Answer(Text("ProgramInfo", "Info_FirmwareUpdateSuccess"), window::id::kPopupOK);
    EXPECT_TRUE(probe::WaitFor([&] {
        return SendSessionMessage(m_main, WM_QUERYENDSESSION, 0, answered) == TRUE;
    })) << "the job did not end once its message was answered";
}

// The command line's jobs are held the same way, by a hidden window of its own (found by its class).
TEST(CommandLineSession, DoesNotEndUnderAJobAndItsEndStopsTheJob) {
    const std::string tool = Env("FWTOOL_TOOL");
    ASSERT_FALSE(tool.empty());
    const std::wstring cli =
        platform::Widen(tool.substr(0, tool.find_last_of("\\/")) + "\\FirmwareUpdateToolCli.exe");
    probe::ToolProcess run(cli, L"program --quiet");
    HWND watch = nullptr;
    ASSERT_TRUE(probe::WaitFor(
        [&] { return (watch = FindWindowW(L"FirmwareUpdateToolCliSession", nullptr)) != nullptr; }, 60s))
        << "no hidden window while the command line programs";
    bool answered = false;
    EXPECT_EQ(SendSessionMessage(watch, WM_QUERYENDSESSION, 0, answered), FALSE);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(run.Running());
    SendSessionMessage(watch, WM_ENDSESSION, TRUE, answered);
    EXPECT_TRUE(answered);
    // Stopped as at Ctrl-C: its own exit code, with the job wound down.
    EXPECT_EQ(run.WaitForExit(60s), 130);
}

// The update button against the stand-in service (FWTOOL_SERVICE), in a program folder of its own
// (FWTOOL_UPDATE_TOOL) whose recorded versions each case writes before the tool starts.
class UpdateThroughTheWindow : public ToolWindow {
protected:
    void SetUp() override {
        m_updateTool = Env("FWTOOL_UPDATE_TOOL");
        ASSERT_FALSE(m_updateTool.empty()) << "FWTOOL_UPDATE_TOOL names the update's program folder";
        m_folder = m_updateTool.substr(0, m_updateTool.find_last_of("\\/"));
        LoadTexts(m_updateTool);
    }

    void Write(const std::string& file, const std::string& content) const {
        std::ofstream out(m_folder + "\\" + file, std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good()) << "cannot write " << file;
    }
    std::string Read(const std::string& file) const {
        std::ifstream in(m_folder + "\\" + file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string m_updateTool;
    std::string m_folder;
};

TEST_F(UpdateThroughTheWindow, UpToDateNewerFirmwareAndNoServiceEachEndInTheirMessage) {
    const std::string service = Env("FWTOOL_SERVICE");
    ASSERT_FALSE(service.empty()) << "FWTOOL_SERVICE names the stand-in service";
    const char kOldImage[] = "image before the update";
    struct Case {
        const char* what;
        std::string host;            // the service and its download site
        const char* firmwareVersion; // the service publishes the tool V9.9.9 (installed) and firmware V2.1.0
        std::string message;         // the message box's, with its line break
        bool buttonsWhileShown;      // a failed query gives the buttons back before its message
        const char* imageAfter;
        const char* firmwareVersionAfter;
    };
    const std::string toolNewest = "1. " + Text("WebInfo", "Info_FirmwareToolIsNewest") + "\n2. ";
    const Case cases[] = {
        {"up to date", service, "V2.1.0", toolNewest + Text("WebInfo", "Info_FirmwareIsNewest"), false,
         kOldImage, "V2.1.0"},
        {"newer firmware", service, "V2.0.0",
         toolNewest + Text("WebInfo", "Info_FirmwareUpdateComplete") + "(V2.1.0)", false,
         "new image from the service", "V2.1.0"},
        // Nothing listens on port 1: the connection is refused.
        {"service unreachable", "http://127.0.0.1:1", "V2.0.0", Text("WebError", "Error_Unknow"), true,
         kOldImage, "V2.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Write("DodiriveDadiVer.ini", "[Info]\r\nVersion=V9.9.9\r\n"));
        ASSERT_NO_FATAL_FAILURE(
            Write("Download\\DOWNLOAD.ini", std::string("[Info]\r\nVersion=") + c.firmwareVersion + "\r\n"));
        ASSERT_NO_FATAL_FAILURE(Write("Download\\DOWNLOAD.bin", kOldImage));
        // The language picks the site: both point at the service.
        std::string site = "[Environment]\r\naction=release\r\n";
        for (const char* region : {"CN", "US"})
            site += std::string("[WebServiceHost_") + region + "]\r\nhost=" + c.host + "\r\n[HttpDownload_" +
                    region + "]\r\nsite=" + c.host + "\r\n";
        ASSERT_NO_FATAL_FAILURE(Write("configs\\DodiriveDadiSite.ini", site));
        ASSERT_NO_FATAL_FAILURE(StartTool(m_updateTool));
        probe::Click(Item(window::id::kUpdate));

        HWND box = probe::FindPopup(m_main, 30s);
        ASSERT_NE(box, nullptr) << "no message box";
        const std::string shown = probe::ControlText(GetDlgItem(box, window::id::kPopupMessage));
        if (c.buttonsWhileShown) {
            // The transport's error number follows the text, then the cause in brackets.
            EXPECT_EQ(shown.substr(0, c.message.size()), c.message);
            const std::size_t cause = shown.find(" (", c.message.size());
            ASSERT_NE(cause, std::string::npos) << shown;
            EXPECT_GT(cause, c.message.size()) << shown;
            EXPECT_EQ(shown.find_first_not_of("-0123456789", c.message.size()), cause) << shown;
            EXPECT_EQ(shown.back(), ')') << shown;
        } else {
            EXPECT_EQ(shown, c.message);
        }
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, window::id::kPopupCancel)));
        EXPECT_EQ(IsWindowEnabled(Item(window::id::kProgram)) != FALSE, c.buttonsWhileShown);
        EXPECT_EQ(IsWindowEnabled(Item(window::id::kUpdate)) != FALSE, c.buttonsWhileShown);
        probe::Click(GetDlgItem(box, window::id::kPopupOK));
        EXPECT_TRUE(probe::WaitFor([&] { return !IsWindow(box); })) << "the message box stayed";
        EXPECT_TRUE(probe::WaitFor([&] { return IsWindowEnabled(Item(window::id::kUpdate)); }, 3s));
        EXPECT_TRUE(IsWindowEnabled(Item(window::id::kProgram)));
        // The status box keeps the message on one line.
        std::string line = shown;
        std::replace(line.begin(), line.end(), '\n', ' ');
        EXPECT_TRUE(probe::WaitFor([&] { return probe::ControlText(Item(window::id::kStatus)) == line; }, 3s))
            << probe::ControlText(Item(window::id::kStatus));
        EXPECT_EQ(Read("Download\\DOWNLOAD.bin"), c.imageAfter);
        EXPECT_EQ(Read("Download\\DOWNLOAD.ini"),
                  std::string("[Info]\r\nVersion=") + c.firmwareVersionAfter + "\r\n");
        EXPECT_EQ(probe::FindPopup(m_main, 300ms), nullptr) << "a question followed";
    }
}

} // namespace
