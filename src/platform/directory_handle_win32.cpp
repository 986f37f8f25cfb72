#include "platform/directory_handle.h"

#include "platform/ascii_case.h"
#include "platform/directory_native_win32.h"
#include "platform/reparse_link_win32.h"
#include "platform/wide_text_win32.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace platform {

namespace {

constexpr DWORD kPinShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens the folder at `path`; with `noLink`, a link or junction there is refused rather than followed.
std::unique_ptr<DirectoryHandle::Native> OpenFolder(const std::wstring& path, bool noLink) {
    if (path.empty())
        return nullptr;
    const HANDLE h = CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kPinShare, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (noLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD attributes = 0;
    bool link = false;
    if (!AttributesOf(h, attributes, link) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (noLink && link)) {
        CloseHandle(h);
        return nullptr;
    }
    // Later names below it must not depend on the current directory.
    std::wstring full = FullPath(path);
    if (full.empty()) {
        CloseHandle(h);
        return nullptr;
    }
    return std::make_unique<DirectoryHandle::Native>(h, std::move(full));
}

// A name the file system keeps as written. Windows reads some names as something else: a device (CON, NUL,
// COM1, COM¹, with any extension and blanks before it), a stream (a colon), or without its trailing dots and
// blanks; such a name could reach another file than the one named, so it names none.
bool IsPlainEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    }
    // The system looks for a device in the name up to its first dot, without the blanks that end that part.
    std::string stem = AsciiUpper(name.substr(0, name.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : kDevices) {
        if (stem == device)
            return false;
    }
    if (!stem.starts_with("COM") && !stem.starts_with("LPT"))
        return true;
    // The port's number: a digit, or a superscript one, two or three (Latin-1's, here in UTF-8).
    const std::string_view number = std::string_view(stem).substr(3);
    static constexpr std::string_view kSuperscripts[] = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    const bool digit = number.size() == 1 && number[0] >= '0' && number[0] <= '9';
    return !digit &&
           std::find(std::begin(kSuperscripts), std::end(kSuperscripts), number) == std::end(kSuperscripts);
}

} // namespace

std::wstring EntryPath(const DirectoryHandle::Native& folder, const std::string& name) {
    if (!IsPlainEntryName(name))
        return {};
    const std::wstring wide = Widen(name);
    return wide.empty() ? std::wstring() : JoinPath(folder.path, wide);
}

DirectoryHandle::DirectoryHandle() = default;
DirectoryHandle::~DirectoryHandle() = default;
DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept = default;
DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept = default;
DirectoryHandle::DirectoryHandle(std::unique_ptr<Native> native) : m_native(std::move(native)) {}

DirectoryHandle DirectoryHandle::Open(const std::string& path) {
    return DirectoryHandle(OpenFolder(Widen(path), false));
}

DirectoryHandle DirectoryHandle::OpenNoFinalLink(const std::string& path) {
    return DirectoryHandle(OpenFolder(Widen(path), true));
}

DirectoryHandle DirectoryHandle::Duplicate() const {
    if (!m_native)
        return DirectoryHandle();
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, m_native->pin, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return DirectoryHandle();
    return DirectoryHandle(std::make_unique<Native>(copy, m_native->path));
}

DirectoryHandle DirectoryHandle::OpenBelow(const std::string& name) const {
    if (!m_native)
        return DirectoryHandle();
    return DirectoryHandle(OpenFolder(EntryPath(*m_native, name), true));
}

bool DirectoryHandle::MakeFolderBelow(const std::string& name) const {
    const std::wstring path = EntryPath(*m_native, name);
    return !path.empty() &&
           (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

NodeKind DirectoryHandle::KindOf(const std::string& name) const {
    const std::wstring path = m_native ? EntryPath(*m_native, name) : std::wstring();
    if (path.empty())
        return NodeKind::Missing;
    // Opened, not only looked up: a device name such as NUL or COM1 is no file, in any folder.
    const HANDLE h = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NodeKind::Missing
                                                                              : NodeKind::Other;
    }
    NodeKind kind = NodeKind::Other;
    DWORD attributes = 0;
    bool link = false;
    if (GetFileType(h) == FILE_TYPE_DISK && AttributesOf(h, attributes, link) && !link)
        kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NodeKind::Directory : NodeKind::File;
    CloseHandle(h);
    return kind;
}

std::vector<DirEntry> DirectoryHandle::List() const {
    std::vector<DirEntry> entries;
    if (!m_native)
        return entries;
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileExW(JoinPath(m_native->path, L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const bool isDir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           !IsLink(found.dwFileAttributes, found.dwReserved0);
        entries.push_back({Narrow(name), isDir});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return entries;
}

bool DirectoryHandle::Remove(const std::string& name) const {
    const std::wstring path = m_native ? EntryPath(*m_native, name) : std::wstring();
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A read-only entry goes like any other; a link (to a folder or not) goes itself, never its target.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return RemoveDirectoryW(path.c_str()) != 0;
    return DeleteFileW(path.c_str()) != 0;
}

bool DirectoryHandle::MakeAccessibleBelow(const std::string& name) const {
    const std::wstring path = m_native ? EntryPath(*m_native, name) : std::wstring();
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        IsLinkAt(path, attributes))
        return false;
    // A folder's rights are the owner's already; only its read-only mark stands in the way of removing it.
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
           SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool DirectoryHandle::MoveTo(const std::string& name, const DirectoryHandle& to,
                             const std::string& toName) const {
    if (!m_native || !to.m_native)
        return false;
    const std::wstring from = EntryPath(*m_native, name);
    const std::wstring target = EntryPath(*to.m_native, toName);
    return !from.empty() && !target.empty() &&
           MoveFileExW(from.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace platform
