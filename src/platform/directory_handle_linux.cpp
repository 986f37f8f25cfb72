#include "platform/directory_handle.h"

#include "platform/ascii_case.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

DirectoryHandle::~DirectoryHandle() {
    if (m_fd >= 0)
        close(m_fd);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DirectoryHandle DirectoryHandle::Open(const std::string& path) {
    if (path.empty())
        return DirectoryHandle();
    return DirectoryHandle(open(path.c_str(), kFolderFlags));
}

DirectoryHandle DirectoryHandle::OpenNoFinalLink(const std::string& path) {
    if (path.empty())
        return DirectoryHandle();
    return DirectoryHandle(open(path.c_str(), kFolderFlags | O_NOFOLLOW));
}

DirectoryHandle DirectoryHandle::Duplicate() const {
    return DirectoryHandle(m_fd < 0 ? -1 : fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
}

DirectoryHandle DirectoryHandle::OpenBelow(const std::string& name) const {
    if (m_fd < 0 || name.empty())
        return DirectoryHandle();
    return DirectoryHandle(openat(m_fd, name.c_str(), kFolderFlags | O_NOFOLLOW));
}

DirectoryHandle DirectoryHandle::MakeBelow(const std::string& name) const {
    if (m_fd < 0 || name.empty())
        return DirectoryHandle();
    // Made by someone else meanwhile counts as well; whatever is there is opened only if it is a folder.
    if (mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST)
        return DirectoryHandle();
    return OpenBelow(name);
}

NodeKind DirectoryHandle::KindOf(const std::string& name) const {
    struct stat st {};
    if (m_fd < 0 || name.empty() || fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return NodeKind::Missing;
    if (S_ISDIR(st.st_mode))
        return NodeKind::Directory;
    if (S_ISREG(st.st_mode))
        return NodeKind::File;
    return NodeKind::Other;
}

std::vector<DirEntry> DirectoryHandle::List() const {
    std::vector<DirEntry> entries;
    // The listing consumes its descriptor; this handle keeps its own.
    DirectoryHandle copy = Duplicate();
    if (!copy.IsOpen())
        return entries;
    DIR* dir = fdopendir(copy.m_fd);
    if (dir == nullptr)
        return entries;
    copy.m_fd = -1;
    rewinddir(dir);
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN)
            isDir = KindOf(name) == NodeKind::Directory;
        entries.push_back({name, isDir});
    }
    closedir(dir);
    return entries;
}

std::string DirectoryHandle::ExistingSpelling(const std::string& name) const {
    if (KindOf(name) != NodeKind::Missing)
        return name;
    const std::vector<DirEntry> entries = List();
    const DirEntry* match = FindNoCase(entries, name);
    return match ? match->name : name;
}

bool DirectoryHandle::Remove(const std::string& name) const {
    if (m_fd < 0 || name.empty())
        return false;
    // Unlinking needs no rights on the entry itself; a read-only file goes like any other.
    if (unlinkat(m_fd, name.c_str(), 0) == 0)
        return true;
    return errno == EISDIR && unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool DirectoryHandle::MakeAccessibleBelow(const std::string& name) const {
    struct stat st {};
    if (m_fd < 0 || fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & S_IRWXU) == S_IRWXU)
        return true;
    // A link put there since the check is refused by the flag, so no target's rights change.
    return fchmodat(m_fd, name.c_str(), (st.st_mode | S_IRWXU) & 07777, AT_SYMLINK_NOFOLLOW) == 0;
}

bool DirectoryHandle::MoveTo(const std::string& name, const DirectoryHandle& to,
                             const std::string& toName) const {
    return m_fd >= 0 && to.m_fd >= 0 && renameat(m_fd, name.c_str(), to.m_fd, toName.c_str()) == 0;
}

bool DirectoryHandle::CreateOutputFile(const std::string& name, OutputFile& out) const {
    DirectoryHandle copy = Duplicate();
    if (!copy.IsOpen() || name.empty())
        return false;
    return out.Begin(std::exchange(copy.m_fd, -1), name);
}

const DirEntry* FindNoCase(const std::vector<DirEntry>& entries, const std::string& name) {
    for (const DirEntry& entry : entries) {
        if (EqualNoCase(entry.name, name))
            return &entry;
    }
    return nullptr;
}

} // namespace platform
