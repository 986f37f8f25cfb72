/*
 * Builds the output file under its temporary name, relative to the folder's descriptor, then
 * renames it onto the target within that folder. AimAt stores folder and name, CreateTemp opens
 * the file, WriteSome fills it and Place renames it. Native's fd and tempName tell Discard what is
 * left to undo: a descriptor to close, a name to unlink, or both.
 */
#include "platform/output_file.h"

#include "platform/directory_handle.h"
#include "platform/directory_native_linux.h"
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
        // The value is octal and follows a label of six characters: 0022 after "Umask:" gives 022,
        // with strtoul skipping the blank between.
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(status.c_str() + at + 6, nullptr, 8)) & 0777;
    }
    // The customary mask, used when the status file cannot be read or has no such line.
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

unsigned long OutputFile::ProcessNumber() {
    return static_cast<unsigned long>(getpid());
}

bool OutputFile::AimAt(DirectoryHandle folder, const std::string& target) {
    m_native->folder = std::move(folder);
    m_native->target = target;
    return true;
}

OutputFile::TempCreated OutputFile::CreateTemp(const std::string& name) {
    // O_EXCL refuses a name already present, even a dangling link, and 0600 keeps the contents
    // private until Place sets the final mode.
    const int fd = openat(FolderFd(m_native->folder.m_native.get()), name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? TempCreated::NameTaken : TempCreated::Failed;
    m_native->fd = fd;
    m_native->tempName = name;
    return TempCreated::Created;
}

bool OutputFile::IsWriting() const {
    return m_native->fd >= 0;
}

std::size_t OutputFile::WriteSome(const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = write(m_native->fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A short count is fine, as Write comes back with the rest; 0 stands for failure.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

bool OutputFile::SetTimes(std::time_t access, std::time_t modification) {
    const timespec times[2] = {{access, 0}, {modification, 0}};
    return futimens(m_native->fd, times) == 0;
}

// With a mask of 022 the file ends as 0644, or as 0444 when read-only. A failure leaves tempName
// set, so that the Discard in Commit unlinks the file.
bool OutputFile::Place(bool readOnly) {
    // The temporary file is private; an extracted file gets the ordinary rights of a new file.
    const mode_t mode = (readOnly ? 0444 : 0666) & ~CurrentUmask();
    const bool ok = fchmod(m_native->fd, mode) == 0 && close(m_native->fd) == 0;
    m_native->fd = -1;
    const int folderFd = FolderFd(m_native->folder.m_native.get());
    if (!ok || renameat(folderFd, m_native->tempName.c_str(), folderFd, m_native->target.c_str()) != 0)
        return false;
    // The temporary name is gone after the rename; cleared, it gives a later Discard nothing to
    // unlink.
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
