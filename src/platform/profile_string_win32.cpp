#include "platform/profile_string.h"

#include "platform/file_system.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

std::optional<std::string> ReadSystemProfileString(const std::string& path, const std::string& section,
                                                   const std::string& key) {
    // Only a regular file at that very path is read: the profile API takes a bare name from the Windows
    // folder and would open a pipe or a device as well. An empty key would list the section's keys instead.
    const std::wstring wideKey = Widen(key);
    if (wideKey.empty() || !IsRegularFile(path))
        return std::string();
    const std::wstring file = FullPath(Widen(path));
    if (file.empty())
        return std::string();
    const std::wstring wideSection = Widen(section);
    wchar_t value[260] = {};
    const DWORD n =
        GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), L"", value, 260, file.c_str());
    return Narrow(std::wstring_view(value, n));
}

} // namespace platform
