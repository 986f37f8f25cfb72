/*
 * Rebuilds a path component by component, putting in the folder's own spelling where the written
 * one is not found. With "/data/download/a.bin" on disk, "/data/Download/a.bin" is turned into it.
 * Empty components drop out, so a doubled or trailing slash disappears from a rebuilt path.
 */
#include "platform/path_case.h"

#include "platform/case_folded_names.h"
#include "platform/file_system.h"

namespace platform {
std::string ResolvePathCase(const std::string& path) {
    // A path that exists as written comes back unchanged, without a folder being listed.
    if (path.empty() || PathExists(path))
        return path;

    std::string resolved;
    size_t pos = 0;
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool matching = true; // once a component is missing, the rest cannot exist either
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string component = path.substr(pos, next - pos);
        // "." and ".." are copied as written, with no search for another spelling.
        if (!component.empty() && component != "." && component != "..") {
            const std::string dir = resolved.empty() ? "." : resolved;
            std::string candidate = (resolved.empty() || resolved.back() == '/') ? resolved + component
                                                                                 : resolved + "/" + component;
            if (matching && !PathExists(candidate)) {
                // Cleared before the search, so that without a match the later components are
                // appended without another look at the disk.
                matching = false;
                const CaseFoldedNames names(ListDirectory(dir));
                if (const std::string* match = names.Find(component)) {
                    component = *match;
                    matching = true;
                }
            }
            resolved += (resolved.empty() || resolved.back() == '/') ? component : "/" + component;
        } else if (!component.empty()) {
            resolved += (resolved.empty() || resolved.back() == '/') ? component : "/" + component;
        }
        pos = next + 1;
    }
    return resolved;
}

} // namespace platform
