#include "device/unzip.h"

#include "device/unzip_wait.h"
#include "device/zip_entry_info.h"
#include "device/zip_entry_name.h"
#include "device/zip_read_cache.h"
#include "platform/directory_handle.h"
#include "platform/existing_spellings.h"
#include "platform/path_separator.h"

#include <unzip.h>

#include <algorithm>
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
        std::string name = relative.substr(start, end - start);
        start = end + 1;
        // A folder of that very name is the common case and needs no other look.
        platform::DirectoryHandle below = folder.OpenBelow(name);
        if (!below.IsOpen()) {
            name = spellings.Of(folder, path, name).name;
            below = folder.MakeBelow(name);
        }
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
    explicit ZipReader(const std::string& path) {
        zlib_filefunc64_def functions = CachedZipFileFunctions();
        m_zip = unzOpen2_64(path.c_str(), &functions);
    }
    ~ZipReader() {
        if (m_zip != nullptr)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    unzFile get() const { return m_zip; }

private:
    unzFile m_zip = nullptr;
};

// What the entries share: the base folder, opened once, the spellings of the names below it, and the folder
// the last file went into, since an archive's files come folder by folder.
struct Destination {
    std::string path;
    platform::DirectoryHandle base;
    platform::ExistingSpellings spellings;
    std::string lastRelative; // as cleaned from the archive, before any spelling was taken
    std::string lastPath;     // in the spellings taken
    platform::DirectoryHandle lastFolder;
    // The local-time conversion reads the zone's file each time; entries often share their time.
    std::uint32_t lastDosDate = 0;
    ZipEntryTimes lastTimes = TimesFromDosDate(0);
    std::vector<char> buffer; // the pieces written, made once rather than for every file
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
                 const ZipEntryAttributes& attributes, ZipEntryTimes times, const UnzipWait& wait,
                 std::vector<char>& buffer) {
    EntryStream stream(zip);
    if (!stream.open())
        return false;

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

    buffer.resize(kWriteChunk);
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

bool ExtractEntry(unzFile zip, Destination& d, const UnzipHooks& hooks) {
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

    if (!d.base.IsOpen())
        d.base = OpenBase(d.path);
    if (!d.base.IsOpen())
        return false;
    if (directory) {
        std::string path;
        return OpenFoldersBelow(d.base, relative, d.spellings, path).IsOpen();
    }

    if ((info.flag & kEncryptedFlag) != 0 || relative.empty())
        return false;
    const size_t slash = relative.rfind('/');
    const std::string folderPart = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    if (!d.lastFolder.IsOpen() || folderPart != d.lastRelative) {
        // The folder is held open from here on: if it is swapped for a link meanwhile, the later files of the
        // same folder still go where the folder went, never through the link.
        d.lastFolder = folderPart.empty() ? d.base.Duplicate()
                                          : OpenFoldersBelow(d.base, folderPart, d.spellings, d.lastPath);
        if (folderPart.empty())
            d.lastPath.clear();
        d.lastRelative = folderPart;
    }
    const platform::DirectoryHandle& folder = d.lastFolder;
    if (!folder.IsOpen())
        return false;
    // A file replaces one of the same name in other case, which keeps its spelling: the tool finds both the
    // same way, and two that differ only in case would leave it reading the old one.
    const platform::ExistingSpellings::Spelling target =
        d.spellings.Of(folder, d.lastPath, relative.substr(slash + 1));
    if (target.kind == platform::NodeKind::Directory)
        return false;
    if (hooks.beforeWrite)
        hooks.beforeWrite(relative);
    const auto dosDate = static_cast<std::uint32_t>(info.dosDate);
    if (dosDate != d.lastDosDate) {
        d.lastDosDate = dosDate;
        d.lastTimes = TimesFromDosDate(dosDate);
    }
    if (!ExtractFile(zip, folder, target.name, attributes, d.lastTimes, hooks.wait, d.buffer))
        return false;
    d.spellings.Added(d.lastPath, target.name);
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
    Destination destination;
    destination.path = base;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        const int moved = i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
        if (moved != UNZ_OK || !ExtractEntry(zip, destination, hooks))
            return false;
    }
    return true;
}

bool ListZipFileNames(const std::string& archive, std::vector<std::string>& names) {
    names.clear();
    ZipReader reader(archive);
    unzFile zip = reader.get();
    unz_global_info64 global{};
    if (zip == nullptr || unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return false;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        unz_file_info64 info{};
        if ((i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK ||
            unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        std::vector<char> stored(info.size_filename + 1);
        if (unzGetCurrentFileInfo64(zip, &info, stored.data(), static_cast<uLong>(stored.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return false;
        const std::string name(stored.data(), info.size_filename);
        if (!name.empty() && name.back() != '/' && name.back() != '\\')
            names.push_back(CleanEntryName(name));
    }
    return true;
}

bool UnzipToFolder(const std::string& archive, const std::string& folder) {
    return UnzipToFolder(archive, folder,
                         [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}
