// Stands in for the tool's installer in the Windows tests: writes its own path and its working folder, a line
// each, into the file FWTOOL_STAND_IN_REPORT names; then, when FWTOOL_STAND_IN_RELEASE names a file, runs on
// until that file exists (ten seconds at most).
#include <windows.h>

#include <string>

namespace {

bool WriteLine(HANDLE file, const std::wstring& text) {
    const std::wstring line = text + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace

int main() {
    wchar_t report[MAX_PATH * 4];
    const DWORD reportLength = GetEnvironmentVariableW(L"FWTOOL_STAND_IN_REPORT", report, MAX_PATH * 4);
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    wchar_t folder[MAX_PATH * 4];
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH * 4, folder);
    if (reportLength == 0 || reportLength >= MAX_PATH * 4 || length == 0 || length >= MAX_PATH * 4 ||
        folderLength == 0 || folderLength >= MAX_PATH * 4)
        return 1;
    const HANDLE file = CreateFileW(report, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const bool written =
        WriteLine(file, std::wstring(path, length)) && WriteLine(file, std::wstring(folder, folderLength));
    CloseHandle(file);
    wchar_t release[MAX_PATH * 4];
    const DWORD releaseLength = GetEnvironmentVariableW(L"FWTOOL_STAND_IN_RELEASE", release, MAX_PATH * 4);
    for (int i = 0; releaseLength > 0 && releaseLength < MAX_PATH * 4 && i < 200; ++i) {
        if (GetFileAttributesW(release) != INVALID_FILE_ATTRIBUTES)
            break;
        Sleep(50);
    }
    return written ? 0 : 1;
}
