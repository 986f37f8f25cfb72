#include "platform/installer_copy.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <random>
#include <vector>

namespace platform {

namespace {

constexpr const wchar_t* kFolderPrefix = L"FirmwareUpdateTool-installer-";

std::wstring TemporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
    if (length == 0 || length >= std::size(buffer))
        return {};
    return std::wstring(buffer, length);
}

// Copies of earlier runs: their installers have ended (one still running keeps its file, and so its folder).
// Only real folders of our prefix, and only the files directly in them; nothing a link points to.
void RemoveLeftovers(const std::wstring& temporary) {
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW(JoinPath(temporary, std::wstring(kFolderPrefix) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD attributes = found.dwFileAttributes;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring folder = JoinPath(temporary, found.cFileName);
        WIN32_FIND_DATAW inner;
        const HANDLE files = FindFirstFileW(JoinPath(folder, L"*").c_str(), &inner);
        if (files != INVALID_HANDLE_VALUE) {
            do {
                if (!(inner.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW(JoinPath(folder, inner.cFileName).c_str());
            } while (FindNextFileW(files, &inner));
            FindClose(files);
        }
        RemoveDirectoryW(folder.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A new folder of unpredictable name; empty when none could be made.
std::wstring MakeFreshFolder(const std::wstring& temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, std::size(name), L"%ls%08x%08x", kFolderPrefix, random(), random());
        const std::wstring folder = JoinPath(temporary, name);
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

bool CopyContents(HANDLE from, HANDLE to) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return false;
        if (got == 0)
            return true;
        DWORD written = 0;
        if (!WriteFile(to, buffer.data(), got, &written, nullptr) || written != got)
            return false;
    }
}

} // namespace

InstallerCopy::~InstallerCopy() {
    Remove();
}

void InstallerCopy::Remove() {
    if (m_handle)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = 0;
    if (!m_started && !m_folder.empty()) {
        DeleteFileW(Widen(m_path).c_str());
        RemoveDirectoryW(Widen(m_folder).c_str());
    }
    m_path.clear();
    m_folder.clear();
    m_started = false;
}

bool InstallerCopy::Make(const std::string& source) {
    Remove();
    const std::wstring from = Widen(source);
    const std::wstring temporary = TemporaryFolder();
    if (from.empty() || temporary.empty())
        return false;
    const size_t separator = from.find_last_of(L"\\/");
    const std::wstring name = separator == std::wstring::npos ? from : from.substr(separator + 1);
    RemoveLeftovers(temporary);

    // No writer may change the source while it is read.
    const HANDLE input =
        CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return false;
    const bool regular = GetFileType(input) == FILE_TYPE_DISK;
    const std::wstring folder = regular ? MakeFreshFolder(temporary) : std::wstring();
    if (folder.empty()) {
        CloseHandle(input);
        return false;
    }
    m_folder = Narrow(folder);
    const std::wstring copy = JoinPath(folder, name);
    m_path = Narrow(copy);
    const HANDLE output =
        CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool copied = output != INVALID_HANDLE_VALUE && CopyContents(input, output);
    CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE)
        copied = CloseHandle(output) && copied;
    // Held from here on with reading shared only: no writer, no rename, no delete until it is closed. What a
    // writer might have done in between is what the judgement of this handle then sees.
    const HANDLE held =
        copied ? CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
               : INVALID_HANDLE_VALUE;
    if (held == INVALID_HANDLE_VALUE) {
        Remove();
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(held);
    return true;
}

bool InstallerCopy::Start() {
    if (!m_handle)
        return false;
    const std::wstring file = Widen(m_path);
    const std::wstring folder = Widen(m_folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    // Its own folder, which holds nothing but the installer, rather than wherever the tool was started.
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32)
        return false;
    m_started = true;
    return true;
}

} // namespace platform
