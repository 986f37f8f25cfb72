#include "platform/process_run.h"

#include "platform/stop_signal.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a blank, a tab or
// a quote (or is empty), with the backslashes before a quote (and before the closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (h)
            CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Release() {
        HANDLE released = h;
        h = nullptr;
        return released;
    }
};

// The child's output, read on a thread of its own so that the wait for the child can watch the stop signal;
// left to end alone when the run is cut short.
struct OutputReader {
    OutputReader(HANDLE pipe, std::size_t limit)
        : readEnd(pipe), limit(limit), done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~OutputReader() {
        if (done)
            CloseHandle(done);
    }
    OutputReader(const OutputReader&) = delete;
    OutputReader& operator=(const OutputReader&) = delete;

    void Run() {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd.h, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::lock_guard lock(mutex);
            const std::size_t room = limit - std::min(limit, output.size());
            output.append(buffer, std::min<std::size_t>(room, got));
        }
        SetEvent(done);
    }

    Handle readEnd;
    std::size_t limit;
    HANDLE done;
    std::mutex mutex;
    std::string output;
};

DWORD MillisecondsLeft(ULONGLONG deadline, int timeoutMs) {
    if (timeoutMs < 0)
        return INFINITE;
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

// Waits for the object, the stop signal or the deadline.
StopWait WaitFor(HANDLE object, ULONGLONG deadline, const RunOptions& options) {
    const HANDLE stopEvent = options.stop && options.stop->Native() != 0
                                 ? reinterpret_cast<HANDLE>(options.stop->Native())
                                 : nullptr;
    const HANDLE events[2] = {object, stopEvent};
    const DWORD wait = WaitForMultipleObjects(stopEvent ? 2 : 1, events, FALSE,
                                              MillisecondsLeft(deadline, options.timeoutMs));
    if (wait == WAIT_OBJECT_0)
        return StopWait::Ready;
    return wait == WAIT_TIMEOUT ? StopWait::TimedOut : StopWait::Stopped;
}

} // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    RunResult result;
    std::wstring line;
    AppendQuoted(line, Widen(program));
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, Widen(argument));
    }

    std::shared_ptr<OutputReader> reader;
    PROCESS_INFORMATION process{};
    {
        // Handles are inherited by whichever child starts while they are inheritable: one start at a time,
        // and the child's ends are closed here before the next, so two runs never share a pipe.
        static std::mutex starting;
        std::lock_guard lock(starting);
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Handle input(options.inheritInput
                         ? nullptr
                         : CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                       OPEN_EXISTING, 0, nullptr));
        Handle outputWrite;
        if (options.captureOutput) {
            HANDLE readEnd = nullptr;
            if (!CreatePipe(&readEnd, &outputWrite.h, &inheritable, 0))
                return result;
            reader = std::make_shared<OutputReader>(readEnd, options.outputLimit);
            if (!SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0))
                return result;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = options.inheritInput ? GetStdHandle(STD_INPUT_HANDLE) : input.h;
        startup.hStdOutput = options.captureOutput ? outputWrite.h : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                            nullptr, &startup, &process)) {
            const DWORD error = GetLastError();
            result.end = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                                 error == ERROR_ACCESS_DENIED || error == ERROR_BAD_EXE_FORMAT
                             ? RunEnd::NotFound
                             : RunEnd::NotStarted;
            return result;
        }
        // Leaving the scope closes the write end here: only the child (and its children) hold it, and their
        // end ends the output.
    }
    CloseHandle(process.hThread);
    Handle child(process.hProcess);

    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(options.timeoutMs, 0));
    if (reader) {
        std::thread([reader] { reader->Run(); }).detach();
        const StopWait wait = WaitFor(reader->done, deadline, options);
        if (wait != StopWait::Ready) {
            result.end = wait == StopWait::Stopped ? RunEnd::Stopped : RunEnd::TimedOut;
            return result;
        }
        std::lock_guard lock(reader->mutex);
        result.output = reader->output;
    }
    const StopWait wait = WaitFor(child.h, deadline, options);
    if (wait != StopWait::Ready) {
        // Left running: what it does is better finished than cut off.
        result.end = wait == StopWait::Stopped ? RunEnd::Stopped : RunEnd::TimedOut;
        return result;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(child.h, &code))
        return result;
    result.end = RunEnd::Exited;
    result.exitCode = static_cast<int>(code);
    return result;
}

} // namespace platform
