/*
 * Copies regular files into newly created targets and makes folders that only the effective user
 * can enter. MakePrivateFolder creates the parent if needed, then relies on OnlyOwnerMayChange,
 * which walks the resolved path up to the root. CopyRegularFile opens the source and hands the
 * descriptor to CopyOpened, which checks it, creates the target and copies under a byte limit.
 */
#include "platform/private_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

bool OwnedByUs(const struct stat& st) {
    return st.st_uid == 0 || st.st_uid == geteuid();
}

// Mode 0755 passes and 0775 does not, since group write is enough to change the entry.
bool BelongsToUs(const struct stat& st) {
    return OwnedByUs(st) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder that others may write to but that is sticky and ours (such as /tmp): only an entry's owner, the
// folder's owner or root may rename or remove what is in it, so the entry below it, already found ours,
// stays ours.
bool KeepsOurEntries(const struct stat& st) {
    return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 && OwnedByUs(st);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failed close is seen.
    bool Close() {
        const int fd = m_fd;
        // Cleared before closing, so the destructor does not close the same number again after it
        // may have been reused.
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

// write may take only part of the data, so the loop advances by what was taken until nothing is
// left.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

FileCopy CopyOpened(int in, const std::string& target, std::uint64_t maxBytes) {
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the very file that is
    // read.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return FileCopy::NotRegular;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return FileCopy::TooLarge;
    // O_EXCL makes an existing target, even a symbolic link, a failure instead of something to
    // overwrite.
    Fd out(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return FileCopy::Failed;
    std::vector<char> buffer(64 * 1024);
    std::uint64_t copied = 0;
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileCopy::Failed;
        if (n == 0)
            break;
        // A file that grows while it is read is measured by what was read.
        copied += static_cast<std::uint64_t>(n);
        // Tested before the write, so the target never holds more than maxBytes.
        if (copied > maxBytes)
            return FileCopy::TooLarge;
        if (!WriteAll(out.get(), buffer.data(), static_cast<size_t>(n)))
            return FileCopy::Failed;
    }
    return out.Close() ? FileCopy::Copied : FileCopy::Failed;
}

} // namespace

bool OnlyOwnerMayChange(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), resolved) == nullptr)
        return false;
    std::string at = resolved;
    // For "/tmp/a" the leaf must itself belong to us; "/tmp" with mode 1777 then passes only
    // through KeepsOurEntries, and "/" ends the walk.
    for (bool leaf = true;; leaf = false) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !(BelongsToUs(st) || (!leaf && KeepsOurEntries(st))))
            return false;
        if (at == "/")
            return true;
        const size_t slash = at.rfind('/');
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // An existing parent was accepted above, so it is judged here: lstat refuses a symbolic link,
    // and root as owner is not enough unless we run as root.
    if (lstat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0 || !OnlyOwnerMayChange(parent))
        return {};
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

FileCopy CopyRegularFile(const std::string& source, const std::string& target, std::uint64_t maxBytes) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; O_NOFOLLOW turns a link
    // as the last component into ELOOP, reported as NotRegular below.
    Fd in(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileCopy::Missing
               : errno == ELOOP                    ? FileCopy::NotRegular
                                                   : FileCopy::Failed;
    const FileCopy result = CopyOpened(in.get(), target, maxBytes);
    if (result != FileCopy::Copied)
        unlink(target.c_str());
    return result;
}

} // namespace platform
