#include "update/folder_merge.h"

#include "platform/ascii_case.h"
#include "platform/directory_handle.h"
#include "platform/existing_spellings.h"
#include "settings/file_utils.h"

#include <vector>

namespace {

using platform::DirectoryHandle;
using platform::NodeKind;

// The file that announces the firmware's version, at whatever level and in whatever case it comes.
bool IsVersionFile(const std::string& name) {
    return platform::EqualNoCase(name, "DOWNLOAD.ini");
}

struct PendingMove {
    DirectoryHandle from;
    std::string name;
    DirectoryHandle to;
    std::string target;
};

// Names that match an existing entry without regard to case take that entry's place under its spelling: the
// tool finds its files that way and would otherwise go on reading the old one. Version files wait in `last`.
// `path` is the destination's place below the merge's destination, as `spellings` knows it.
bool MergeBelow(const DirectoryHandle& source, const DirectoryHandle& destination, const std::string& path,
                platform::ExistingSpellings& spellings, std::vector<PendingMove>& last) {
    for (const platform::DirEntry& entry : source.List()) {
        const auto [target, there] = spellings.Of(destination, path, entry.name);
        if (entry.isDirectory) {
            // A folder never replaces a file.
            if (there != NodeKind::Missing && there != NodeKind::Directory)
                return false;
            const DirectoryHandle from = source.OpenBelow(entry.name);
            const DirectoryHandle to = destination.MakeBelow(target);
            if (!from.IsOpen() || !to.IsOpen())
                return false;
            spellings.Added(path, target);
            if (!MergeBelow(from, to, platform::ExistingSpellings::Below(path, target), spellings, last))
                return false;
            continue;
        }
        // A file never replaces a folder: that would take the folder's contents with it.
        if (there == NodeKind::Directory)
            return false;
        if (IsVersionFile(entry.name)) {
            last.push_back({source.Duplicate(), entry.name, destination.Duplicate(), target});
            continue;
        }
        if (!source.MoveTo(entry.name, destination, target))
            return false;
        spellings.Added(path, target);
    }
    return true;
}

} // namespace

bool MergeFolderInto(const std::string& source, const std::string& destination) {
    const DirectoryHandle from = DirectoryHandle::OpenNoFinalLink(source);
    if (!from.IsOpen() || !CreateDirectoryTree(destination))
        return false;
    const DirectoryHandle to = DirectoryHandle::Open(destination);
    if (!to.IsOpen())
        return false;
    // The version files go last, so that a merge failing part-way never announces a version whose image
    // did not arrive.
    std::vector<PendingMove> last;
    // Shared by the whole merge: listing a folder for every file moved into it would cost the square of its
    // size.
    platform::ExistingSpellings spellings;
    if (!MergeBelow(from, to, "", spellings, last))
        return false;
    for (const PendingMove& move : last) {
        if (move.to.KindOf(move.target) == NodeKind::Directory ||
            !move.from.MoveTo(move.name, move.to, move.target))
            return false;
    }
    return true;
}
