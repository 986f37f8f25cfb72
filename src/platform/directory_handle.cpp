#include "platform/directory_handle.h"

#include "platform/ascii_case.h"

// What every system's folder handle does the same way.

namespace platform {

std::string DirectoryHandle::ExistingSpelling(const std::string& name) const {
    if (KindOf(name) != NodeKind::Missing)
        return name;
    const std::vector<DirEntry> entries = List();
    const DirEntry* match = FindNoCase(entries, name);
    return match ? match->name : name;
}

const DirEntry* FindNoCase(const std::vector<DirEntry>& entries, const std::string& name) {
    for (const DirEntry& entry : entries) {
        if (EqualNoCase(entry.name, name))
            return &entry;
    }
    return nullptr;
}

} // namespace platform
