#include "platform/terminal.h"

#include <windows.h>

namespace platform {

namespace {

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

void UseUtf8Output() {
    SetConsoleOutputCP(CP_UTF8);
}

LineRead ReadInputLine(std::string& line, const StopSignal* stop) {
    line.clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE)
        return LineRead::End;
    const bool console = IsTerminal(StdStream::Input);
    const HANDLE stopEvent = stop && stop->Native() != 0 ? reinterpret_cast<HANDLE>(stop->Native()) : nullptr;
    bool typing = false;
    for (;;) {
        if (stop && stop->Raised())
            return LineRead::Stopped;
        // A console's handle is signalled while input events wait. Once a key came, the console hands out the
        // line only when it is complete, and keeps its rest for the reads after the first byte, unsignalled:
        // from then on the line is read without waiting. Other inputs are read as they come.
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
        // One byte at a time: what follows the line stays for whoever reads the input next.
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
