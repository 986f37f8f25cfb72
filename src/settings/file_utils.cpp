#include "settings/file_utils.h"

#include "platform/directory_handle.h"
#include "platform/file_system.h"
#include "platform/path_separator.h"
#include "settings/delete_tree_hook.h"

#include <utility>

bool DirectoryExists(std::string path) {
    return platform::IsDirectory(path);
}

bool CreateDirectoryTree(std::string path) {
    if (path.size() < 2)
        return false;
    if (platform::IsPathSeparator(path.back())) {
        path.pop_back();
        if (path.empty())
            return false;
    }
    if (path.size() == 1 && platform::IsPathSeparator(path[0]))
        return DirectoryExists(path);
    if (DirectoryExists(path))
        return true;
    const size_t slash = platform::LastSeparator(path);
    if (slash == std::string::npos)
        return false;
    // A parent that is the root itself always exists.
    if (slash > 0 && !CreateDirectoryTree(path.substr(0, slash)))
        return false;
    // Someone else may have made it in the meantime; that still counts as existing.
    return platform::MakeDirectory(path) || DirectoryExists(path);
}

namespace {

// Works through descriptors only: a folder swapped for a link after it was listed is removed as the link it
// now is, and one swapped after it was opened is emptied where it went, never the link's target.
void EmptyFolder(const platform::DirectoryHandle& folder, const std::string& path,
                 const DeleteTreeHook& opened) {
    if (opened)
        opened(path);
    for (const platform::DirEntry& entry : folder.List()) {
        if (entry.isDirectory) {
            folder.MakeAccessibleBelow(entry.name);
            const platform::DirectoryHandle child = folder.OpenBelow(entry.name);
            if (child.IsOpen())
                EmptyFolder(child, path + platform::PathSeparator() + entry.name, opened);
        }
        // A failure leaves the entry, and with it every folder above.
        folder.Remove(entry.name);
    }
}

} // namespace

bool DeleteDirectoryTree(std::string path, const DeleteTreeHook& opened) {
    while (path.size() > 1 && platform::IsPathSeparator(path.back()))
        path.pop_back();
    const size_t slash = platform::LastSeparator(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parentPath = slash == std::string::npos ? "."
                                   : slash == 0               ? path.substr(0, 1)
                                                              : path.substr(0, slash);
    if (name.empty() || name == "." || name == "..")
        return false;
    // The folders above are the caller's location; the folder itself must be one, not a link to one.
    const platform::DirectoryHandle parent = platform::DirectoryHandle::Open(parentPath);
    if (parent.KindOf(name) != platform::NodeKind::Directory)
        return false;
    parent.MakeAccessibleBelow(name);
    {
        const platform::DirectoryHandle top = parent.OpenBelow(name);
        if (!top.IsOpen())
            return false;
        EmptyFolder(top, path, opened);
    }
    // Closed first: Windows removes no folder that is still open.
    return parent.Remove(name);
}

bool DeleteDirectoryTree(std::string path) {
    return DeleteDirectoryTree(std::move(path), nullptr);
}
