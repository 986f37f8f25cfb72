#include "platform/profile_string.h"

#include "platform/file_system.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

std::optional<std::string> ReadSystemProfileString(const std::string& path, const std::string& section,
                                                   const std::string& key) {
    // The profile API takes a name without a folder from the Windows folder, and would wait on a pipe; only a
    // regular file at that very path is read. An empty key would list the section's keys instead.
    const std::wstring file = Widen(path);
    const std::wstring wideKey = Widen(key);
    if (file.empty() || wideKey.empty() || !IsRegularFile(path))
        return std::string();
    const std::wstring wideSection = Widen(section);
    wchar_t value[260] = {};
    const DWORD n =
        GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), L"", value, 260, file.c_str());
    return Narrow(std::wstring_view(value, n));
}

} // namespace platform
