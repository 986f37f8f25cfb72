/*
 * Reaches entries through the open folder's descriptor, so a name is resolved in that folder even
 * if its path has since been moved or replaced. Each opening passes its result through Adopt,
 * which turns failure into a handle that is not open. The other methods test m_native first,
 * except MakeFolderBelow, which leaves that to its caller.
 */
#include "platform/directory_handle.h"

#include "platform/directory_native_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// O_DIRECTORY makes the open itself fail on anything but a folder, so no separate check is needed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A failed open (-1) gives a handle that is not open.
std::unique_ptr<DirectoryHandle::Native> Adopt(int fd) {
    return fd < 0 ? nullptr : std::make_unique<DirectoryHandle::Native>(fd);
}

} // namespace

DirectoryHandle::DirectoryHandle() = default;
DirectoryHandle::~DirectoryHandle() = default;
DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept = default;
DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept = default;
DirectoryHandle::DirectoryHandle(std::unique_ptr<Native> native) : m_native(std::move(native)) {}

DirectoryHandle DirectoryHandle::Open(const std::string& path) {
    if (path.empty())
        return DirectoryHandle();
    return DirectoryHandle(Adopt(open(path.c_str(), kFolderFlags)));
}

DirectoryHandle DirectoryHandle::OpenNoFinalLink(const std::string& path) {
    if (path.empty())
        return DirectoryHandle();
    return DirectoryHandle(Adopt(open(path.c_str(), kFolderFlags | O_NOFOLLOW)));
}

DirectoryHandle DirectoryHandle::Duplicate() const {
    // Shares the descriptor through its owner; it is closed when the last copy goes.
    return m_native ? DirectoryHandle(std::make_unique<Native>(m_native->owner)) : DirectoryHandle();
}

DirectoryHandle DirectoryHandle::OpenBelow(const std::string& name) const {
    if (!m_native || name.empty())
        return DirectoryHandle();
    return DirectoryHandle(Adopt(openat(m_native->fd, name.c_str(), kFolderFlags | O_NOFOLLOW)));
}

bool DirectoryHandle::MakeFolderBelow(const std::string& name) const {
    // EEXIST may also mean a file or a link; MakeBelow's following OpenBelow refuses those.
    return mkdirat(m_native->fd, name.c_str(), 0777) == 0 || errno == EEXIST;
}

NodeKind DirectoryHandle::KindOf(const std::string& name) const {
    struct stat st {};
    // Without following links, a link shows as itself and ends up as Other, even when it points to
    // a folder.
    if (!m_native || name.empty() || fstatat(m_native->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return NodeKind::Missing;
    if (S_ISDIR(st.st_mode))
        return NodeKind::Directory;
    if (S_ISREG(st.st_mode))
        return NodeKind::File;
    return NodeKind::Other;
}

std::vector<DirEntry> DirectoryHandle::List() const {
    std::vector<DirEntry> entries;
    if (!m_native)
        return entries;
    // The listing owns its own descriptor from here on.
    const int fd = fcntl(m_native->fd, F_DUPFD_CLOEXEC, 0);
    // On success the stream takes over fd and closedir closes it; on failure it is still ours to
    // close.
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0)
            close(fd);
        return entries;
    }
    // A duplicated descriptor shares its read position with the original, so an earlier listing
    // would have left it at the end and this one would find nothing.
    rewinddir(dir);
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not give the type in the entry, so it has to be looked up.
        if (e->d_type == DT_UNKNOWN)
            isDir = KindOf(name) == NodeKind::Directory;
        entries.push_back({name, isDir});
    }
    closedir(dir);
    return entries;
}

bool DirectoryHandle::Remove(const std::string& name) const {
    if (!m_native || name.empty())
        return false;
    // Unlinking needs no rights on the entry itself; a read-only file goes like any other.
    if (unlinkat(m_native->fd, name.c_str(), 0) == 0)
        return true;
    // EISDIR says the name is a folder, which needs the other form of the call; that one fails
    // unless the folder is empty.
    return errno == EISDIR && unlinkat(m_native->fd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool DirectoryHandle::MakeAccessibleBelow(const std::string& name) const {
    struct stat st {};
    if (!m_native || fstatat(m_native->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    // Mode 0550 has only 0500 of the owner's 0700, so it goes on and becomes 0750; the mask 07777
    // drops the file type bits that st_mode also carries.
    if ((st.st_mode & S_IRWXU) == S_IRWXU)
        return true;
    // A link put there since the check is refused by the flag, so no target's rights change.
    return fchmodat(m_native->fd, name.c_str(), (st.st_mode | S_IRWXU) & 07777, AT_SYMLINK_NOFOLLOW) == 0;
}

bool DirectoryHandle::MoveTo(const std::string& name, const DirectoryHandle& to,
                             const std::string& toName) const {
    // The rename cannot cross file systems; it then fails and the entry stays where it was.
    return m_native && to.m_native &&
           renameat(m_native->fd, name.c_str(), to.m_native->fd, toName.c_str()) == 0;
}

} // namespace platform
