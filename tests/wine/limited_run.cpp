// Runs a program with the caller's limited token (an administrator's token without its elevation, as UAC
// gives a program started normally) and ends with its exit code: limited_run PROGRAM [ARGS...]. Wine runs
// every program elevated otherwise.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 125;
    // The program's part of the command line, as this one was given it.
    std::wstring line = GetCommandLineW();
    const bool quoted = !line.empty() && line.front() == L'"';
    const size_t end = quoted ? line.find(L'"', 1) : line.find_first_of(L" \t");
    line = end == std::wstring::npos ? std::wstring() : line.substr(end + 1);
    line.erase(0, line.find_first_not_of(L" \t"));

    HANDLE token = nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    HANDLE primary = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY,
                          &token) ||
        !GetTokenInformation(token, TokenLinkedToken, &linked, sizeof(linked), &size) ||
        !DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                          &primary))
        return 126;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessAsUserW(primary, argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &process))
        return 127;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
