#include "platform/command_line.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <climits>
#include <cstring>

namespace platform {

namespace {

// argv's text is in the ANSI code page; what it cannot spell is lost already, the rest is passed on as UTF-8.
std::string FromAnsi(const char* text) {
    const std::size_t size = std::strlen(text);
    if (size == 0 || size > INT_MAX)
        return {};
    const int length = static_cast<int>(size);
    const int count = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (count <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), count);
    return Narrow(wide);
}

} // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        for (int i = 1; i < argc; ++i)
            arguments.push_back(FromAnsi(argv[i]));
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

} // namespace platform
