#include "platform/output_file.h"

#include "platform/file_system.h"

#include <cerrno>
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

NodeKind NodeKindAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return NodeKind::Missing;
    if (S_ISDIR(st.st_mode))
        return NodeKind::Directory;
    if (S_ISREG(st.st_mode))
        return NodeKind::File;
    return NodeKind::Other;
}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Create(const std::string& target) {
    Discard();
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string pattern = folder + "/.fwtool-XXXXXX";
    // mkstemp opens with O_EXCL: the name is new, never a link planted there.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    m_fd = fd;
    m_tempPath = pattern;
    m_target = target;
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(m_fd, p, size);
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
    return futimens(m_fd, times) == 0;
}

bool OutputFile::Commit(bool readOnly) {
    if (m_fd < 0)
        return false;
    // mkstemp makes the file private; an extracted file gets the ordinary rights of a new file.
    const mode_t mode = (readOnly ? 0444 : 0666) & ~CurrentUmask();
    const bool ok = fchmod(m_fd, mode) == 0 && close(m_fd) == 0;
    m_fd = -1;
    if (!ok || rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        Discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void OutputFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

} // namespace platform
