#include "platform/reset_script.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

namespace {

// The system's own command interpreter, by its full path: never one found through a search, nor the one an
// environment variable names.
std::wstring SystemCommandInterpreter() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(buffer, static_cast<UINT>(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return {};
    return JoinPath(std::wstring(buffer, length), L"cmd.exe");
}

} // namespace

std::string ResetScriptLocation() {
    return "/reset.bat";
}

bool StartResetScript(const std::string& path, const std::string& folder) {
    const std::wstring script = FullPath(Widen(path));
    const std::wstring directory = Widen(folder);
    const std::wstring interpreter = SystemCommandInterpreter();
    // A quote would end the script's quoted name early; no file name holds one.
    if (script.empty() || interpreter.empty() || script.find(L'"') != std::wstring::npos)
        return false;
    // /d: no AutoRun commands from the registry. cmd takes away the outer pair of quotes after /c and runs
    // the quoted name, blanks and "&" included.
    std::wstring line = L"\"" + interpreter + L"\" /d /c \"\"" + script + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace platform
