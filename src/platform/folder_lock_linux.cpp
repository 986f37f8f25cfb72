/*
 * Locks the folder through its own open descriptor, which m_handle keeps until Unlock() closes it
 * and so drops the lock.
 */
#include "platform/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

bool FolderLock::TryLock(const std::string& folder) {
    Unlock();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    int result = 0;
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        // Read before close(), which may change errno; only EWOULDBLOCK means another holder.
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return !busy;
    }
    m_handle = fd;
    return true;
}

void FolderLock::Unlock() {
    if (m_handle == kNone)
        return;
    close(static_cast<int>(m_handle));
    m_handle = kNone;
}

} // namespace platform
