#include "platform/terminal.h"

#include "platform/console_restore_win32.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <mutex>
#include <optional>

namespace platform {

namespace {

// What ConsoleSetup changed, to be put back.
struct ConsoleChanges {
    UINT outputCodePage = 0; // 0: left as it was
    HANDLE handles[2] = {};
    DWORD modes[2] = {};
    int modeCount = 0;
};

std::mutex g_consoleMutex;
std::optional<ConsoleChanges> g_consoleChanges;

HANDLE HandleOf(StdStream stream) {
    switch (stream) {
    case StdStream::Input:
        return GetStdHandle(STD_INPUT_HANDLE);
    case StdStream::Output:
        return GetStdHandle(STD_OUTPUT_HANDLE);
    case StdStream::Error:
        return GetStdHandle(STD_ERROR_HANDLE);
    }
    return nullptr;
}

} // namespace

// A console, not a file or pipe (a character device such as NUL is none either).
bool IsTerminal(StdStream stream) {
    DWORD mode = 0;
    const HANDLE h = HandleOf(stream);
    return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

int TerminalColumns(StdStream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool TerminalTakesEscapes(StdStream stream) {
    DWORD mode = 0;
    const HANDLE h = HandleOf(stream);
    return stream != StdStream::Input && h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

ConsoleSetup::ConsoleSetup() {
    const std::lock_guard lock(g_consoleMutex);
    if (g_consoleChanges)
        return;
    ConsoleChanges changes;
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        changes.outputCodePage = codePage;
    // A console that refuses escape sequences (before Windows 10) keeps its mode; the live lines are left out
    // there (TerminalTakesEscapes). Output and error share one screen buffer as a rule: its mode is kept
    // once, as it was before the change.
    for (const StdStream stream : {StdStream::Output, StdStream::Error}) {
        const HANDLE h = HandleOf(stream);
        DWORD mode = 0;
        if (h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) &&
            (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
            SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            changes.handles[changes.modeCount] = h;
            changes.modes[changes.modeCount] = mode;
            ++changes.modeCount;
        }
    }
    g_consoleChanges = changes;
    m_owner = true;
}

ConsoleSetup::~ConsoleSetup() {
    if (m_owner)
        RestoreConsole();
}

void RestoreConsole() {
    const std::lock_guard lock(g_consoleMutex);
    if (!g_consoleChanges)
        return;
    const ConsoleChanges& changes = *g_consoleChanges;
    for (int i = changes.modeCount - 1; i >= 0; --i)
        SetConsoleMode(changes.handles[i], changes.modes[i]);
    if (changes.outputCodePage != 0)
        SetConsoleOutputCP(changes.outputCodePage);
    g_consoleChanges.reset();
}

LineRead ReadInputLine(std::string& line, const StopSignal* stop) {
    line.clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE)
        return LineRead::End;
    const bool console = IsTerminal(StdStream::Input);
    const HANDLE stopEvent = stop && stop->Native() != 0 ? reinterpret_cast<HANDLE>(stop->Native()) : nullptr;
    bool typing = false;
    // A console is read in UTF-16: its bytes come in the input code page, which cannot spell every answer.
    std::wstring typed;
    for (;;) {
        if (stop && stop->Raised())
            return LineRead::Stopped;
        // A console's handle is signalled while input events wait. Once a key came, the console hands out the
        // line only when it is complete, and keeps its rest for the reads after the first character,
        // unsignalled: from then on the line is read without waiting. Other inputs are read as they come.
        if (console && stopEvent && !typing) {
            const HANDLE events[2] = {input, stopEvent};
            const DWORD wait = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (wait == WAIT_OBJECT_0 + 1)
                return LineRead::Stopped;
            if (wait != WAIT_OBJECT_0)
                return LineRead::End;
            DWORD pending = 0;
            // Events that are no key presses (focus, mouse, resizing) signal the handle too.
            if (GetNumberOfConsoleInputEvents(input, &pending) && pending > 0) {
                INPUT_RECORD record{};
                DWORD peeked = 0;
                if (PeekConsoleInputW(input, &record, 1, &peeked) && peeked == 1 &&
                    !(record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)) {
                    ReadConsoleInputW(input, &record, 1, &peeked);
                    continue;
                }
            }
            typing = true;
        }
        // One character at a time: what follows the line stays for whoever reads the input next.
        if (console) {
            wchar_t c = 0;
            DWORD n = 0;
            // Ctrl-C ends the read; Ctrl-Z at the start of a line is the console's end of input.
            if (!ReadConsoleW(input, &c, 1, &n, nullptr) || n == 0 || (c == L'\x1a' && typed.empty())) {
                if (stop && stop->Raised())
                    return LineRead::Stopped;
                line = Narrow(typed);
                return typed.empty() ? LineRead::End : LineRead::Line;
            }
            if (c == L'\n') {
                line = Narrow(typed);
                return LineRead::Line;
            }
            if (c != L'\r' && typed.size() < 4096)
                typed += c;
            continue;
        }
        char c = 0;
        DWORD n = 0;
        if (!ReadFile(input, &c, 1, &n, nullptr) || n == 0)
            return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n')
            return LineRead::Line;
        if (c != '\r' && line.size() < 4096)
            line += c;
    }
}

} // namespace platform
