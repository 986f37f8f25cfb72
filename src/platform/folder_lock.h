#pragma once

#include <string>

namespace platform {

// An exclusive lock on a folder among every process that asks for it (the window and the command line alike),
// dropped by the system when the holder ends in any way. Linux: flock on the folder itself, so nothing is
// left in it. Windows: a hidden file ".lock" in the folder, opened unshared and removed when closed.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { Unlock(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False only when another holder has it. A folder no lock can be had on (it cannot be opened, or the lock
    // file cannot be made in a folder the user may not write) cannot be held by another copy either: true,
    // not Held(), and the job's own writes fail there with their own messages.
    bool TryLock(const std::string& folder);
    void Unlock();
    bool Held() const { return m_handle != kNone; }

private:
    static constexpr long long kNone = -1;
    long long m_handle = kNone; // a descriptor (Linux) or a HANDLE's value (Windows)
};

} // namespace platform
