/*
 * Drives a program's window from another process and reads back what it shows. ToolProcess starts
 * and ends the program, the Find functions poll through WaitFor for its windows, and mouse and
 * keyboard input goes through SendInput to the desktop as a whole. The target must therefore be
 * uncovered for clicks and have the focus for keys. Text is read by message, colours from the
 * screen itself.
 */
#include "window_probe.h"

#include "platform/wide_text_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace probe {

// The condition is tested before the clock, so it runs at least once even with a limit of zero. A
// slow condition can overrun the limit, as the time is looked at only between calls.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

ToolProcess::ToolProcess(const std::wstring& exe, const std::wstring& arguments) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, hence a modifiable string. The quotes keep a
    // path with spaces together as the first argument.
    std::wstring command = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // The program starts in its own folder. The path needs a folder part: without a separator
    // find_last_of gives npos and the whole name would be passed as the folder.
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                   &m_info);
}

ToolProcess::~ToolProcess() {
    if (!m_info.hProcess)
        return;
    if (Running()) {
        TerminateProcess(m_info.hProcess, 1);
        // TerminateProcess returns before the process is gone, so its end is awaited, for five
        // seconds at the longest.
        WaitForSingleObject(m_info.hProcess, 5000);
    }
    CloseHandle(m_info.hThread);
    CloseHandle(m_info.hProcess);
}

bool ToolProcess::Running() const {
    return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

int ToolProcess::WaitForExit(std::chrono::milliseconds limit) {
    // -1 stands for a start that failed and for a limit that ran out; in the second case the
    // process goes on running.
    if (!m_info.hProcess ||
        WaitForSingleObject(m_info.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return static_cast<int>(code);
}

HWND FindMainWindow(std::chrono::milliseconds limit) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            found = FindWindowA(window::kWindowClassName, nullptr);
            return found && IsWindowVisible(found);
        },
        limit);
    // The last poll may have found a window that was still hidden when the time ran out, so
    // visibility is asked again.
    return found && IsWindowVisible(found) ? found : nullptr;
}

HWND FindPopup(HWND owner, std::chrono::milliseconds limit) {
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    WaitFor(
        [&] {
            // Cleared in each poll, so that the result comes from the latest enumeration.
            search.found = nullptr;
            EnumWindows(
                [](HWND hWnd, LPARAM p) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(p);
                    // Popups are top-level windows tied to the main one by ownership, not as
                    // children. Returning FALSE stops the enumeration at the first visible match.
                    if (GetWindow(hWnd, GW_OWNER) == s->owner && IsWindowVisible(hWnd)) {
                        s->found = hWnd;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        limit);
    return search.found;
}

std::string ControlText(HWND control) {
    // WM_GETTEXT is sent directly because GetWindowText does not fetch a control's text from
    // another process. The length leaves out the terminator, so five characters need a buffer of
    // six.
    const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    std::string narrow = platform::Narrow(text.data());
    std::erase(narrow, '\r');
    return narrow;
}

window::Rect ClientRect(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // Maps the rectangle's two corners from the screen to the parent's client area. With the
    // parent's origin at (100, 50), corners (110, 70) and (190, 95) give left 10, top 20, width
    // 80, height 25.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

int ProgressPos(HWND progress) {
    return static_cast<int>(SendMessageW(progress, PBM_GETPOS, 0, 0));
}

void MovePointer(POINT screen) {
    // Absolute input is in 0..65535 over the primary screen.
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Dividing by w - 1 puts the last pixel on the end of the range: on a screen 1024 wide, x =
    // 1023 gives 65535.
    input.mi.dx = MulDiv(screen.x, 65535, w - 1);
    input.mi.dy = MulDiv(screen.y, 65535, h - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // Under load Wine can take in the display's report of an earlier warp after this move and put the pointer
    // back there: the move is sent again until the pointer is where it was sent.
    const auto arrived = [&] {
        POINT now{};
        // One pixel of difference is accepted, as scaling to the absolute range and back can
        // round.
        return GetCursorPos(&now) && std::abs(now.x - screen.x) <= 1 && std::abs(now.y - screen.y) <= 1;
    };
    // Forty tries of 50 ms make about two seconds; after that it returns without telling the
    // caller.
    for (int attempt = 0; attempt < 40; ++attempt) {
        SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (arrived())
            return;
    }
}

POINT CentreOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(HWND control) {
    MovePointer(CentreOf(control));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // The button events carry no position and act where the pointer is, so the move has to come
    // first.
    SendInput(2, inputs, sizeof inputs[0]);
}

void Drag(POINT from, const std::vector<POINT>& via) {
    MovePointer(from);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &input, sizeof input);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Each point is waited for before the next is sent. The button is released at the last one, or
    // at the start if the list is empty.
    for (POINT p : via)
        MovePointer(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

void PressKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof inputs[0]);
}

void PressChord(WORD modifier, WORD key) {
    INPUT inputs[4]{};
    for (INPUT& input : inputs)
        input.type = INPUT_KEYBOARD;
    // The modifier encloses the key: modifier down, key down, key up, modifier up.
    inputs[0].ki.wVk = inputs[3].ki.wVk = modifier;
    inputs[1].ki.wVk = inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, inputs, sizeof inputs[0]);
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus answers only for the caller's own thread queue, so the thread that owns the window
    // is asked instead.
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

std::string ClipboardText() {
    // Another process may hold the clipboard for a moment.
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, std::chrono::seconds(2)))
        return "(clipboard not opened)";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The handle stays the clipboard's property: the text is copied out before closing,
            // and the memory is unlocked but not freed.
            text = platform::Narrow(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    std::erase(text, '\r');
    return text;
}

void SetClipboardText(const std::string& text) {
    const std::wstring wide = platform::Widen(text);
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, std::chrono::seconds(2)))
        return;
    EmptyClipboard();
    if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t))) {
        if (auto* copy = static_cast<wchar_t*>(GlobalLock(data))) {
            // The terminator is copied too, as CF_UNICODETEXT requires: "ab" takes three wide
            // characters.
            std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, copy);
            GlobalUnlock(data);
            // Once SetClipboardData succeeds the system owns the memory; only after a failure is
            // it still ours to free.
            if (!SetClipboardData(CF_UNICODETEXT, data))
                GlobalFree(data);
        } else {
            GlobalFree(data);
        }
    }
    CloseClipboard();
}

COLORREF ScreenPixel(POINT screen) {
    HDC dc = GetDC(nullptr);
    // Read from the screen, so a window lying over the control gives its own colour here.
    const COLORREF c = GetPixel(dc, screen.x, screen.y);
    ReleaseDC(nullptr, dc);
    return c;
}

COLORREF PixelIn(HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    return ScreenPixel(p);
}

std::vector<COLORREF> RowIn(HWND control, int y) {
    RECT client;
    GetClientRect(control, &client);
    const int width = client.right;
    POINT origin{0, y};
    ClientToScreen(control, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // One row at 32 bits a pixel, fetched with a single copy instead of a GetPixel call for each
    // pixel.
    HBITMAP row = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<COLORREF> pixels;
    if (row && bits) {
        HGDIOBJ old = SelectObject(memory, row);
        BitBlt(memory, 0, 0, width, 1, screen, origin.x, origin.y, SRCCOPY);
        // GDI may hold drawing calls back in a batch; the copy must be finished before the bits
        // are read directly.
        GdiFlush();
        const auto* bgrx = static_cast<const std::uint8_t*>(bits);
        for (int x = 0; x < width; ++x)
            pixels.push_back(RGB(bgrx[4 * x + 2], bgrx[4 * x + 1], bgrx[4 * x]));
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        DeleteObject(row);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

} // namespace probe
