#include "platform/output_file.h"

#include "platform/directory_handle.h"
#include "platform/directory_native_win32.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

// Seconds since 1970 as the system's 100-nanosecond count since 1601; a time before 1601 is taken as 1601.
FILETIME FileTimeOf(std::time_t t) {
    constexpr long long kEpochGap = 11644473600LL;
    const long long seconds =
        static_cast<long long>(t) < -kEpochGap ? 0 : static_cast<long long>(t) + kEpochGap;
    const ULONGLONG ticks = static_cast<ULONGLONG>(seconds) * 10000000ULL;
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(ticks);
    result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return result;
}

} // namespace

struct OutputFile::Native {
    DirectoryHandle folder;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring tempPath;
    std::wstring targetPath;
};

OutputFile::OutputFile() : m_native(std::make_unique<Native>()) {}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Begin(DirectoryHandle folder, const std::string& target) {
    Discard();
    m_native->folder = std::move(folder);
    const DirectoryHandle::Native* dir = m_native->folder.m_native.get();
    m_native->targetPath = dir ? EntryPath(*dir, target) : std::wstring();
    if (m_native->targetPath.empty())
        return false;
    // CREATE_NEW: the name is new, never a file or link planted there. The counter and the time keep names of
    // threads and processes writing at once apart; a clash only costs another try.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".fwtool-%lu-%u-%llx", GetCurrentProcessId(), counter++,
                      static_cast<unsigned long long>(GetTickCount64()));
        const std::wstring path = EntryPath(*dir, name);
        // Not shared: nobody else writes or deletes it while it is ours.
        const HANDLE h =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_native->file = h;
            m_native->tempPath = path;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        if (!WriteFile(m_native->file, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        size -= written;
    }
    return true;
}

bool OutputFile::SetTimes(std::time_t access, std::time_t modification) {
    const FILETIME accessed = FileTimeOf(access);
    const FILETIME modified = FileTimeOf(modification);
    return SetFileTime(m_native->file, nullptr, &accessed, &modified) != 0;
}

bool OutputFile::Commit(bool readOnly) {
    if (m_native->file == INVALID_HANDLE_VALUE)
        return false;
    const bool closed = CloseHandle(m_native->file) != 0;
    m_native->file = INVALID_HANDLE_VALUE;
    const wchar_t* temp = m_native->tempPath.c_str();
    const wchar_t* target = m_native->targetPath.c_str();
    bool ok = closed && (!readOnly || SetFileAttributesW(temp, FILE_ATTRIBUTE_READONLY) != 0);
    if (ok) {
        // A read-only file at the target is replaced like any other.
        const DWORD existing = GetFileAttributesW(target);
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (existing & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributesW(target, existing & ~FILE_ATTRIBUTE_READONLY);
        ok = MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!ok) {
        Discard();
        return false;
    }
    m_native->tempPath.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_native->file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_native->file);
        m_native->file = INVALID_HANDLE_VALUE;
    }
    if (!m_native->tempPath.empty()) {
        SetFileAttributesW(m_native->tempPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(m_native->tempPath.c_str());
        m_native->tempPath.clear();
    }
}

} // namespace platform
