#pragma once

#include "window/window_layout.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Drives the tool's window from another process of the same Wine prefix: starts the tool, finds its windows,
// reads their controls and clicks them with the real pointer.
namespace probe {

// Polls `condition` until it holds or `limit` has passed: the window works asynchronously.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

// The tool started from the program folder; ended (if still running) with the object.
class ToolProcess {
public:
    // `arguments` follow the executable's quoted path on its command line.
    explicit ToolProcess(const std::wstring& exe, const std::wstring& arguments = {});
    ~ToolProcess();
    bool Running() const;
    // Waits for the end; its exit code, or -1 after `limit`.
    int WaitForExit(std::chrono::milliseconds limit);
    DWORD Id() const { return m_info.dwProcessId; }

private:
    PROCESS_INFORMATION m_info{};
};

// The main window (by its class), or null after `limit`.
HWND FindMainWindow(std::chrono::milliseconds limit = std::chrono::seconds(20));
// The visible message box that `owner` owns, or null after `limit`.
HWND FindPopup(HWND owner, std::chrono::milliseconds limit = std::chrono::seconds(10));

std::string ControlText(HWND control); // UTF-8, line breaks as "\n"
// A control's rectangle in its dialog's client coordinates.
window::Rect ClientRect(HWND control);
int ProgressPos(HWND progress);

// The real pointer, as a person moves it.
void MovePointer(POINT screen);
POINT CentreOf(HWND control);
void Click(HWND control);
// Presses the left button at `from`, moves the pointer through `via` with the button held and releases it.
void Drag(POINT from, const std::vector<POINT>& via);
void PressKey(WORD key);
// `key` pressed while `modifier` (VK_CONTROL, VK_SHIFT) is held.
void PressChord(WORD modifier, WORD key);
// The control that has the keyboard focus in `window`'s thread, which may be another process's.
HWND FocusOf(HWND window);

// The clipboard's text (UTF-8, line breaks as "\n"); `SetClipboardText` puts one there.
std::string ClipboardText();
void SetClipboardText(const std::string& text);

// A screen pixel; the window paints asynchronously, so callers poll.
COLORREF ScreenPixel(POINT screen);
// The screen pixel at (x, y) of `control`'s client area.
COLORREF PixelIn(HWND control, int x, int y);
// Row `y` of `control`'s client area as the screen shows it, in one read.
std::vector<COLORREF> RowIn(HWND control, int y);

} // namespace probe
