/*
 * Builds the output file at a wide path through an unshared handle, then moves it over the target.
 * AimAt works out the target's path and fails when EntryPath gives none, CreateTemp opens the
 * file, WriteSome fills it, and Place closes and moves it. The handle and tempPath are cleared
 * separately, so Discard can still delete a file whose handle is already closed.
 */
#include "platform/output_file.h"

#include "platform/directory_handle.h"
#include "platform/directory_native_win32.h"

namespace platform {

namespace {

// Seconds since 1970 as the system's 100-nanosecond count since 1601; a time before 1601 is taken as 1601.
FILETIME FileTimeOf(std::time_t t) {
    constexpr long long kEpochGap = 11644473600LL;
    const long long seconds =
        static_cast<long long>(t) < -kEpochGap ? 0 : static_cast<long long>(t) + kEpochGap;
    // One second is 10,000,000 ticks: t = 0 gives 11644473600 seconds, so 116444736000000000
    // ticks, which are split below into two 32-bit halves.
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

unsigned long OutputFile::ProcessNumber() {
    return GetCurrentProcessId();
}

bool OutputFile::AimAt(DirectoryHandle folder, const std::string& target) {
    m_native->folder = std::move(folder);
    const DirectoryHandle::Native* dir = m_native->folder.m_native.get();
    m_native->targetPath = dir ? EntryPath(*dir, target) : std::wstring();
    return !m_native->targetPath.empty();
}

OutputFile::TempCreated OutputFile::CreateTemp(const std::string& name) {
    // AimAt has already failed for a folder without native state, so there is one to dereference
    // here.
    const std::wstring path = EntryPath(*m_native->folder.m_native, name);
    // Not shared: nobody else writes or deletes it while it is ours.
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS ? TempCreated::NameTaken : TempCreated::Failed;
    m_native->file = h;
    m_native->tempPath = path;
    return TempCreated::Created;
}

bool OutputFile::IsWriting() const {
    return m_native->file != INVALID_HANDLE_VALUE;
}

std::size_t OutputFile::WriteSome(const char* data, std::size_t size) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count: a size of 4 GiB cast directly would become 0 and look like a
    // failure. Pieces of at most 1 GiB avoid that, and Write loops over the rest.
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(m_native->file, data, chunk, &written, nullptr))
        return 0;
    return written;
}

bool OutputFile::SetTimes(std::time_t access, std::time_t modification) {
    const FILETIME accessed = FileTimeOf(access);
    const FILETIME modified = FileTimeOf(modification);
    return SetFileTime(m_native->file, nullptr, &accessed, &modified) != 0;
}

bool OutputFile::Place(bool readOnly) {
    // Closed before the move, which a handle that shares nothing would block.
    const bool closed = CloseHandle(m_native->file) != 0;
    m_native->file = INVALID_HANDLE_VALUE;
    const wchar_t* temp = m_native->tempPath.c_str();
    const wchar_t* target = m_native->targetPath.c_str();
    if (!closed || (readOnly && SetFileAttributesW(temp, FILE_ATTRIBUTE_READONLY) == 0))
        return false;
    // A read-only file at the target is replaced like any other.
    const DWORD existing = GetFileAttributesW(target);
    // MoveFileExW does not replace a read-only file, so the attribute is taken off first. A
    // directory is left alone, and the move onto it then fails.
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (existing & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(target, existing & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        return false;
    m_native->tempPath.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_native->file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_native->file);
        m_native->file = INVALID_HANDLE_VALUE;
    }
    if (!m_native->tempPath.empty()) {
        // Place may have made the file read-only before the move failed, and DeleteFileW refuses
        // such a file.
        SetFileAttributesW(m_native->tempPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(m_native->tempPath.c_str());
        m_native->tempPath.clear();
    }
}

} // namespace platform
