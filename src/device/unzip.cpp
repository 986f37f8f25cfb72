#include "device/unzip.h"

#include "device/unzip_wait.h"
#include "device/zip_entry_info.h"
#include "device/zip_entry_name.h"
#include "platform/directory_handle.h"
#include "platform/existing_spellings.h"
#include "platform/path_separator.h"

#include <unzip.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kCreateAttempts = 6;
constexpr std::chrono::milliseconds kCreatePause{100};
constexpr unsigned kWriteChunk = 16 * 1024;
constexpr unsigned long kEncryptedFlag = 1;

// Opens the folder of a relative path below the base, making what is missing, one component at a time through
// descriptors: an existing link or file on the way ends the walk, and a folder swapped for a link meanwhile
// is never walked through, so nothing outside the base can be reached. A component that matches an existing
// entry without regard to case joins that entry under its existing spelling; `path` becomes the folder's path
// in the spellings taken.
platform::DirectoryHandle OpenFoldersBelow(const platform::DirectoryHandle& base, const std::string& relative,
                                           platform::ExistingSpellings& spellings, std::string& path) {
    platform::DirectoryHandle folder = base.Duplicate();
    path.clear();
    size_t start = 0;
    while (folder.IsOpen() && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string name = spellings.Of(folder, path, relative.substr(start, end - start));
        start = end + 1;
        platform::DirectoryHandle below = folder.MakeBelow(name);
        if (below.IsOpen()) {
            spellings.Added(path, name);
            path = platform::ExistingSpellings::Below(path, name);
        }
        folder = std::move(below);
    }
    return folder;
}

// The base folder itself is made one level deep, as its parent is the caller's.
platform::DirectoryHandle OpenBase(const std::string& base) {
    platform::DirectoryHandle folder = platform::DirectoryHandle::Open(base);
    if (folder.IsOpen())
        return folder;
    const size_t slash = platform::LastSeparator(base);
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? base.substr(0, 1)
                                                          : base.substr(0, slash);
    return platform::DirectoryHandle::Open(parent).MakeBelow(base.substr(slash + 1));
}

class ZipReader {
public:
    explicit ZipReader(const std::string& path) : m_zip(unzOpen64(path.c_str())) {}
    ~ZipReader() {
        if (m_zip != nullptr)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    unzFile get() const { return m_zip; }

private:
    unzFile m_zip;
};

// Closes the entry's data stream on every path; the result of a deliberate close tells whether the CRC held.
class EntryStream {
public:
    explicit EntryStream(unzFile zip) : m_zip(zip), m_open(unzOpenCurrentFile(zip) == UNZ_OK) {}
    ~EntryStream() {
        if (m_open)
            unzCloseCurrentFile(m_zip);
    }
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;
    bool open() const { return m_open; }
    bool CloseChecked() {
        m_open = false;
        return unzCloseCurrentFile(m_zip) == UNZ_OK;
    }

private:
    unzFile m_zip;
    bool m_open;
};

bool ExtractFile(unzFile zip, const platform::DirectoryHandle& folder, const std::string& target,
                 const ZipEntryAttributes& attributes, std::uint32_t dosDate, const UnzipWait& wait) {
    EntryStream stream(zip);
    if (!stream.open())
        return false;

    ZipEntryTimes times = TimesFromDosDate(dosDate);
    const int extraSize = unzGetLocalExtrafield(zip, nullptr, 0);
    if (extraSize > 0) {
        std::vector<unsigned char> extra(static_cast<size_t>(extraSize));
        if (unzGetLocalExtrafield(zip, extra.data(), static_cast<unsigned>(extraSize)) == extraSize)
            ApplyExtendedTimestamp(extra.data(), extra.size(), times);
    }

    platform::OutputFile out;
    bool created = false;
    for (int attempt = 0; attempt < kCreateAttempts && !created; ++attempt) {
        if (attempt > 0)
            wait(kCreatePause);
        created = folder.CreateOutputFile(target, out);
    }
    if (!created)
        return false;

    std::vector<char> buffer(kWriteChunk);
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), kWriteChunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.Write(buffer.data(), static_cast<size_t>(n)))
            return false;
    }
    // Only data whose CRC matched may take the target's place.
    if (!stream.CloseChecked())
        return false;
    // The creation time has no settable counterpart here.
    out.SetTimes(times.access, times.modification);
    return out.Commit(attributes.readOnly);
}

bool ExtractEntry(unzFile zip, const std::string& base, const UnzipHooks& hooks,
                  platform::ExistingSpellings& spellings) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::vector<char> name(info.size_filename + 1);
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    const std::string stored(name.data(), info.size_filename);

    const ZipEntryAttributes attributes = MapEntryAttributes(static_cast<std::uint32_t>(info.version),
                                                             static_cast<std::uint32_t>(info.external_fa));
    // Archivers that record no attributes still mark a folder by its trailing separator.
    const bool directory =
        attributes.directory || (!stored.empty() && (stored.back() == '/' || stored.back() == '\\'));
    const std::string relative = CleanEntryName(stored);

    const platform::DirectoryHandle top = OpenBase(base);
    if (!top.IsOpen())
        return false;
    std::string path;
    if (directory)
        return OpenFoldersBelow(top, relative, spellings, path).IsOpen();

    if ((info.flag & kEncryptedFlag) != 0 || relative.empty())
        return false;
    const size_t slash = relative.rfind('/');
    const platform::DirectoryHandle folder =
        slash == std::string::npos ? top.Duplicate()
                                   : OpenFoldersBelow(top, relative.substr(0, slash), spellings, path);
    if (!folder.IsOpen())
        return false;
    // A file replaces one of the same name in other case, which keeps its spelling: the tool finds both the
    // same way, and two that differ only in case would leave it reading the old one.
    const std::string target = spellings.Of(folder, path, relative.substr(slash + 1));
    if (folder.KindOf(target) == platform::NodeKind::Directory)
        return false;
    if (hooks.beforeWrite)
        hooks.beforeWrite(relative);
    if (!ExtractFile(zip, folder, target, attributes, static_cast<std::uint32_t>(info.dosDate), hooks.wait))
        return false;
    spellings.Added(path, target);
    return true;
}

} // namespace

bool UnzipToFolder(const std::string& archive, const std::string& folder, const UnzipWait& wait) {
    return UnzipToFolder(archive, folder, UnzipHooks{wait, nullptr});
}

bool UnzipToFolder(const std::string& archive, const std::string& folder, const UnzipHooks& hooks) {
    ZipReader reader(archive);
    unzFile zip = reader.get();
    if (zip == nullptr)
        return false;

    std::string base = folder;
    while (base.size() > 1 && platform::IsPathSeparator(base.back()))
        base.pop_back();

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return false;
    // Shared by all entries: listing a folder for every entry would cost the square of its size.
    platform::ExistingSpellings spellings;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        const int moved = i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
        if (moved != UNZ_OK || !ExtractEntry(zip, base, hooks, spellings))
            return false;
    }
    return true;
}

bool UnzipToFolder(const std::string& archive, const std::string& folder) {
    return UnzipToFolder(archive, folder,
                         [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}
