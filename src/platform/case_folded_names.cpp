/*
 * Keeps a folder's names in a hash set whose hash and equality both fold ASCII case, so any
 * spelling finds the stored one.
 */
#include "platform/case_folded_names.h"

#include "platform/ascii_case.h"

#include <cstdint>

namespace platform {

CaseFoldedNames::CaseFoldedNames(const std::vector<DirEntry>& listing) {
    m_names.reserve(listing.size());
    // Inserting leaves an equal element in place: after "Readme", a listed "README" is dropped.
    for (const DirEntry& entry : listing)
        m_names.insert(entry.name);
}

const std::string* CaseFoldedNames::Find(const std::string& name) const {
    const auto found = m_names.find(name);
    // The pointer leads into the set and survives later Add calls, since rehashing does not move
    // elements.
    return found == m_names.end() ? nullptr : &*found;
}

void CaseFoldedNames::Add(const std::string& name) {
    m_names.insert(name);
}

// FNV-1a over the folded bytes, so that names equal without regard to case meet in one bucket.
std::size_t CaseFoldedNames::FoldedHash::operator()(const std::string& name) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        // Without the unsigned cast, bytes above 0x7F could sign-extend into the upper hash bits.
        hash ^= static_cast<unsigned char>(AsciiToLower(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool CaseFoldedNames::FoldedEqual::operator()(const std::string& a, const std::string& b) const {
    return EqualNoCase(a, b);
}

} // namespace platform
