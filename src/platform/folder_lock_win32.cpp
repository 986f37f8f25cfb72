#include "platform/folder_lock.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

bool FolderLock::TryLock(const std::string& folder) {
    Unlock();
    const std::wstring path = Widen(folder + "\\.lock");
    if (path.empty())
        return true;
    // Unshared: a second open fails with a sharing violation while the first holder lives.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_SHARING_VIOLATION;
    m_handle = reinterpret_cast<long long>(h);
    return true;
}

void FolderLock::Unlock() {
    if (m_handle == kNone)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = kNone;
}

} // namespace platform
