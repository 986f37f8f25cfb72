#include "update/folder_merge.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

bool MergeFolderInto(const std::string& source, const std::string& destination) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(source, error)))
        return false;
    fs::create_directories(destination, error);
    if (!fs::is_directory(destination, error))
        return false;
    // Listed first: moving entries out while walking the folder would disturb the walk.
    std::vector<fs::path> entries;
    fs::recursive_directory_iterator it(source, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
        entries.push_back(it->path());
    if (error)
        return false;
    for (const fs::path& entry : entries) {
        const fs::path target = fs::path(destination) / entry.lexically_relative(source);
        if (fs::is_directory(fs::symlink_status(entry, error))) {
            fs::create_directories(target, error);
            if (!fs::is_directory(fs::symlink_status(target, error)))
                return false;
            continue;
        }
        // A file never replaces a folder: that would take the folder's contents with it.
        if (fs::is_directory(fs::symlink_status(target, error)))
            return false;
        fs::rename(entry, target, error);
        if (error)
            return false;
    }
    return true;
}
