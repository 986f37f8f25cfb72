#include "platform/file_system.h"

#include "platform/directory_handle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

std::vector<DirEntry> ListDirectory(const std::string& path) {
    return DirectoryHandle::Open(path).List();
}

std::string CurrentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1U << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::FILE* CreateFileForWriting(const std::string& path) {
    // "e": close-on-exec, so the programs the tool starts do not inherit it.
    return std::fopen(path.c_str(), "we");
}

std::FILE* CreateLogFile(const std::string& folder, const std::string& name, bool* alreadyExists) {
    if (alreadyExists)
        *alreadyExists = false;
    // Close-on-exec, so the reset script the protocol starts does not inherit it.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return nullptr;
    const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const int error = errno;
    close(dir);
    if (fd < 0) {
        // O_EXCL reports a link at the name, dangling or not, as an existing file.
        if (alreadyExists)
            *alreadyExists = error == EEXIST;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "w");
    if (!file)
        close(fd);
    return file;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    // Not blocking: a FIFO or device at that name would otherwise wait in open() for a writer that never
    // comes. Only a regular file is read, and there the flag changes nothing.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    contents.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            contents.clear();
            return false;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

BoundedRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes,
                         std::vector<std::uint8_t>& contents) {
    contents.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return BoundedRead::Unreadable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return BoundedRead::Unreadable;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        close(fd);
        return BoundedRead::TooLarge;
    }
    // Room for the measured size and one byte more, which tells a file that grew since; the buffer grows
    // only with what is really read, so a generous bound costs nothing.
    const std::size_t limit = static_cast<std::size_t>(maxBytes) + 1;
    contents.resize(std::min(static_cast<std::size_t>(st.st_size) + 1, limit));
    std::size_t got = 0;
    for (;;) {
        if (got == contents.size()) {
            if (contents.size() >= limit)
                break;
            contents.resize(std::min(contents.size() * 2, limit));
        }
        const ssize_t n = read(fd, contents.data() + got, contents.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            contents.clear();
            return BoundedRead::Unreadable;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got > maxBytes) {
        contents.clear();
        return BoundedRead::TooLarge;
    }
    contents.resize(got);
    return BoundedRead::Done;
}

} // namespace platform
