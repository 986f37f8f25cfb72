#include "platform/existing_spellings.h"

namespace platform {

ExistingSpellings::Spelling ExistingSpellings::Of(const DirectoryHandle& folder, const std::string& path,
                                                  const std::string& name) {
    auto listed = m_listed.find(path);
    if (listed == m_listed.end()) {
        const NodeKind kind = folder.KindOf(name);
        if (kind != NodeKind::Missing)
            return {name, kind};
        listed = m_listed.emplace(path, CaseFoldedNames(folder.List())).first;
    }
    const std::string* match = listed->second.Find(name);
    // No name of that folding: missing, without asking the system again. What another process puts there
    // meanwhile meets the job's own write, which replaces a file and fails on a folder, as it would have
    // here.
    if (match == nullptr)
        return {name, NodeKind::Missing};
    const NodeKind kind = folder.KindOf(name);
    if (kind != NodeKind::Missing)
        return {name, kind};
    return {*match, folder.KindOf(*match)};
}

void ExistingSpellings::Added(const std::string& path, const std::string& name) {
    // A folder not listed yet holds the name already: only a name missing as written makes a listing.
    const auto listed = m_listed.find(path);
    if (listed != m_listed.end())
        listed->second.Add(name);
}

std::string ExistingSpellings::Below(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "/" + name;
}

} // namespace platform
