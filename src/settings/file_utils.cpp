#include "settings/file_utils.h"

#include "platform/file_system.h"

bool DirectoryExists(std::string path) {
    return platform::IsDirectory(path);
}

bool CreateDirectoryTree(std::string path) {
    if (path.size() < 2)
        return false;
    if (path.back() == '/') {
        path.pop_back();
        if (path.empty())
            return false;
    }
    if (path == "/")
        return DirectoryExists(path);
    if (DirectoryExists(path))
        return true;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // A parent that is the root itself always exists.
    if (slash > 0 && !CreateDirectoryTree(path.substr(0, slash)))
        return false;
    // Someone else may have made it in the meantime; that still counts as existing.
    return platform::MakeDirectory(path) || DirectoryExists(path);
}

bool DeleteDirectoryTree(std::string path) {
    // Checked without following a final link, so that a link to a folder is never emptied through it.
    if (!DirectoryExists(path) || !platform::MakeDirectoryAccessible(path))
        return false;
    for (const platform::DirEntry& entry : platform::ListDirectory(path)) {
        const std::string child = path + "/" + entry.name;
        if (entry.isDirectory)
            DeleteDirectoryTree(child);
        else
            platform::RemoveFile(child);
    }
    return platform::RemoveEmptyDirectory(path);
}
