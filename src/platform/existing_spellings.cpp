#include "platform/existing_spellings.h"

namespace platform {

std::string ExistingSpellings::Of(const DirectoryHandle& folder, const std::string& path,
                                  const std::string& name) {
    if (folder.KindOf(name) != NodeKind::Missing)
        return name;
    auto listed = m_listed.find(path);
    if (listed == m_listed.end())
        listed = m_listed.emplace(path, CaseFoldedNames(folder.List())).first;
    const std::string* match = listed->second.Find(name);
    return match ? *match : name;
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
