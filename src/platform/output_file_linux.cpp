#include "platform/output_file.h"

#include "platform/directory_handle.h"
#include "platform/directory_native_linux.h"
#include "platform/file_system.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Read without changing it: setting the mask to read it back would race with other threads creating files.
mode_t ReadUmask() {
    std::string status;
    if (ReadWholeFile("/proc/self/status", status)) {
        const size_t at = status.find("Umask:");
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(status.c_str() + at + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

// The tool never changes its mask, so it is read once.
mode_t CurrentUmask() {
    static const mode_t mask = ReadUmask();
    return mask;
}

} // namespace

struct OutputFile::Native {
    DirectoryHandle folder;
    int fd = -1;
    std::string tempName;
    std::string target;
};

OutputFile::OutputFile() : m_native(std::make_unique<Native>()) {}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Begin(DirectoryHandle folder, const std::string& target) {
    Discard();
    m_native->folder = std::move(folder);
    m_native->target = target;
    const int folderFd = FolderFd(m_native->folder.m_native.get());
    // O_EXCL: the name is new, never a link planted there. The counter and the time keep names of
    // threads and processes writing at once apart; a clash only costs another try.
    static std::atomic<unsigned> counter{0};
    // Asked once, not for every file: a name that clashes all the same only costs another try.
    static const int pid = static_cast<int>(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        char name[64];
        std::snprintf(name, sizeof name, ".fwtool-%d-%u-%llx", pid, counter++, stamp);
        const int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_native->fd = fd;
            m_native->tempName = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(m_native->fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::SetTimes(std::time_t access, std::time_t modification) {
    const timespec times[2] = {{access, 0}, {modification, 0}};
    return futimens(m_native->fd, times) == 0;
}

bool OutputFile::Commit(bool readOnly) {
    if (m_native->fd < 0)
        return false;
    // The temporary file is private; an extracted file gets the ordinary rights of a new file.
    const mode_t mode = (readOnly ? 0444 : 0666) & ~CurrentUmask();
    const bool ok = fchmod(m_native->fd, mode) == 0 && close(m_native->fd) == 0;
    m_native->fd = -1;
    if (!ok || renameat(FolderFd(m_native->folder.m_native.get()), m_native->tempName.c_str(),
                        FolderFd(m_native->folder.m_native.get()), m_native->target.c_str()) != 0) {
        Discard();
        return false;
    }
    m_native->tempName.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_native->fd >= 0) {
        close(m_native->fd);
        m_native->fd = -1;
    }
    if (!m_native->tempName.empty()) {
        unlinkat(FolderFd(m_native->folder.m_native.get()), m_native->tempName.c_str(), 0);
        m_native->tempName.clear();
    }
}

} // namespace platform
