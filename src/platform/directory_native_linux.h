#pragma once

#include "platform/directory_handle.h"

#include <unistd.h>

#include <memory>
#include <utility>

namespace platform {

// Used only by the Linux sources of this folder. Copies of a handle (Duplicate) share one descriptor, closed
// with the last of them: a copy costs no system call, and nothing here depends on a descriptor's own state
// (a listing reads through a descriptor of its own).
struct DirectoryHandle::Native {
    struct Descriptor {
        explicit Descriptor(int descriptor) : fd(descriptor) {}
        ~Descriptor() { close(fd); }
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        const int fd;
    };

    explicit Native(int descriptor) : Native(std::make_shared<const Descriptor>(descriptor)) {}
    explicit Native(std::shared_ptr<const Descriptor> shared) : owner(std::move(shared)), fd(owner->fd) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    const std::shared_ptr<const Descriptor> owner;
    const int fd;
};

// The folder's descriptor; -1 when it is not open.
inline int FolderFd(const DirectoryHandle::Native* native) {
    return native ? native->fd : -1;
}

} // namespace platform
