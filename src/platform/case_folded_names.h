#pragma once

#include "platform/file_system.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform {

// The names of one folder, looked up without regard to ASCII case in constant time. Among names that differ
// only in case the one listed first is kept, and names added later never displace it: a job writing in the
// folder goes on choosing the same spelling however the system reorders the folder's entries meanwhile.
class CaseFoldedNames {
public:
    CaseFoldedNames() = default;
    explicit CaseFoldedNames(const std::vector<DirEntry>& listing);

    // The kept name equal to `name` without regard to ASCII case; nullptr when there is none.
    const std::string* Find(const std::string& name) const;
    // A name that now exists in the folder.
    void Add(const std::string& name);

private:
    struct FoldedHash {
        std::size_t operator()(const std::string& name) const;
    };
    struct FoldedEqual {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::unordered_set<std::string, FoldedHash, FoldedEqual> m_names;
};

} // namespace platform
