#include "platform/file_system.h"

#include "platform/directory_handle.h"
#include "platform/wide_text_win32.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// An open handle, closed at the end of its scope.
class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle() {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    explicit operator bool() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

// Opens what the path names, through links, for reading its attributes (or its data when `read`); a folder
// opens as well.
HANDLE OpenExisting(const std::string& path, bool read) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.c_str(), read ? GENERIC_READ : FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

enum class Kind { Missing, Directory, File, Other };

// A file on a disk is a file; a pipe, a console or another device is not, whatever its name.
Kind KindOfOpen(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return GetFileType(h) == FILE_TYPE_DISK ? Kind::File : Kind::Other;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Kind::Directory;
    return GetFileType(h) == FILE_TYPE_DISK ? Kind::File : Kind::Other;
}

Kind KindThroughLinks(const std::string& path) {
    const Handle h(OpenExisting(path, false));
    return h ? KindOfOpen(h.get()) : Kind::Missing;
}

// Reads until the end or `limit` bytes; false on a read error.
bool ReadAll(HANDLE h, std::size_t limit, std::string& out) {
    char buffer[65536];
    while (out.size() < limit) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - out.size()));
        if (!ReadFile(h, buffer, want, &got, nullptr))
            return false;
        if (got == 0)
            break;
        out.append(buffer, got);
    }
    return true;
}

} // namespace

bool IsDirectory(const std::string& path) {
    return KindThroughLinks(path) == Kind::Directory;
}

bool IsRegularFile(const std::string& path) {
    return KindThroughLinks(path) == Kind::File;
}

bool PathExists(const std::string& path) {
    const std::wstring wide = Widen(path);
    return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeDirectory(const std::string& path) {
    const std::wstring wide = Widen(path);
    return !wide.empty() && CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

std::vector<DirEntry> ListDirectory(const std::string& path) {
    return DirectoryHandle::Open(path).List();
}

std::string CurrentDirectory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return {};
    std::wstring buffer(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, buffer.data());
    if (n == 0 || n >= size)
        return {};
    buffer.resize(n);
    return Narrow(buffer);
}

std::string AbsolutePath(const std::string& path) {
    // Through the wide name: the C++ library's narrow paths are in the ANSI code page, not UTF-8.
    const std::string absolute = Narrow(FullPath(Widen(path)));
    return absolute.empty() ? path : absolute;
}

std::FILE* CreateFileForWriting(const std::string& path) {
    const std::wstring wide = Widen(path);
    // "N": not inherited by the programs the tool starts.
    return wide.empty() ? nullptr : _wfopen(wide.c_str(), L"wbN");
}

std::FILE* CreateLogFile(const std::string& folder, const std::string& name, bool* alreadyExists) {
    if (alreadyExists)
        *alreadyExists = false;
    // Held open while the file is made, so that the folder can be neither a link nor swapped for one.
    const DirectoryHandle held = DirectoryHandle::OpenNoFinalLink(folder);
    const std::wstring wide = Widen(folder + "\\" + name);
    if (!held.IsOpen() || wide.empty())
        return nullptr;
    // _O_EXCL: a new file, never one that exists or a link at that name. _O_NOINHERIT: not inherited by the
    // reset script the protocol starts.
    int fd = -1;
    if (_wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0) {
        if (alreadyExists)
            *alreadyExists = errno == EEXIST;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    const Handle h(OpenExisting(path, true));
    if (!h || KindOfOpen(h.get()) != Kind::File)
        return false;
    if (!ReadAll(h.get(), static_cast<std::size_t>(-1), contents)) {
        contents.clear();
        return false;
    }
    return true;
}

BoundedRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes,
                         std::vector<std::uint8_t>& contents) {
    contents.clear();
    const Handle h(OpenExisting(path, true));
    if (!h || KindOfOpen(h.get()) != Kind::File)
        return BoundedRead::Unreadable;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.get(), &size))
        return BoundedRead::Unreadable;
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
        return BoundedRead::TooLarge;
    // One byte more than allowed tells a file that grew since it was measured.
    std::string bytes;
    if (!ReadAll(h.get(), static_cast<std::size_t>(maxBytes) + 1, bytes))
        return BoundedRead::Unreadable;
    if (bytes.size() > maxBytes)
        return BoundedRead::TooLarge;
    contents.assign(bytes.begin(), bytes.end());
    return BoundedRead::Done;
}

} // namespace platform
