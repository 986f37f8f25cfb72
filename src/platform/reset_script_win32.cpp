#include "platform/reset_script.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

std::string ResetScriptLocation() {
    return "/reset.bat";
}

bool StartResetScript(const std::string& path, const std::string& folder) {
    const std::wstring file = Widen(path);
    const std::wstring directory = Widen(folder);
    if (file.empty())
        return false;
    // The shell runs a batch file through its command interpreter; no window is shown for it.
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), nullptr,
                                           directory.empty() ? nullptr : directory.c_str(), SW_HIDE);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace platform
