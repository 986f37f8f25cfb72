#pragma once

#include "platform/directory_handle.h"

#include <unistd.h>

namespace platform {

// Used only by the Linux sources of this folder.
struct DirectoryHandle::Native {
    explicit Native(int descriptor) : fd(descriptor) {}
    ~Native() { close(fd); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    const int fd;
};

// The folder's descriptor; -1 when it is not open.
inline int FolderFd(const DirectoryHandle::Native* native) {
    return native ? native->fd : -1;
}

} // namespace platform
