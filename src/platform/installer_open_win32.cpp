/*
 * Widens the path and hands it to the shell, failing early on empty text.
 */
#include "platform/installer_open.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

bool OpenInstaller(const std::string& path) {
    const std::wstring file = Widen(path);
    if (file.empty())
        return false;
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values up to 32 are error codes: 2, file not found, gives false.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace platform
