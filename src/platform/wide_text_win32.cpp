/*
 * Converts text between UTF-8 and UTF-16 in two calls, one that measures and one that fills, and
 * builds wide paths. Widen, Narrow and FullPath answer a failure with the same empty string as an
 * empty input, so a caller cannot tell the two apart.
 */
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <climits>

namespace platform {

std::wstring Widen(std::string_view utf8) {
    // The system call takes its length as an int and fails on a length of 0, so both cases end
    // before the cast.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(utf8.size());
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (count <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), count);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(wide.size());
    // A lone surrogate (possible in a Windows file name) becomes U+FFFD rather than failing the whole text.
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return {};
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
    return utf8;
}

std::wstring FullPath(const std::wstring& path) {
    if (path.empty())
        return {};
    // Asked with no buffer, the call returns the size with the terminator; once it succeeds, the
    // length without it. "C:\a" gives size 5, then n 4. An n of size or more means the path grew
    // between the calls, for instance because the current directory changed.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD n = size == 0 ? 0 : GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size)
        return {};
    full.resize(n);
    return full;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        return folder + name;
    return folder + L'\\' + name;
}

} // namespace platform
