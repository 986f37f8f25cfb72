#include "device/zip_entry_name.h"

#include <vector>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// One removal of the cleaning loop; false when none applies.
bool StripOnce(std::string& name) {
    if (name.size() >= 2 && name[1] == ':') {
        name.erase(0, 2);
        return true;
    }
    if (!name.empty() && IsSeparator(name[0])) {
        name.erase(0, 1);
        return true;
    }
    // A step up in the middle drops everything before it; the earliest one first.
    for (size_t i = 0; i + 3 < name.size(); ++i) {
        if (IsSeparator(name[i]) && name[i + 1] == '.' && name[i + 2] == '.' && IsSeparator(name[i + 3])) {
            name.erase(0, i + 4);
            return true;
        }
    }
    // A leading step up would climb above the destination.
    if (name.size() >= 3 && name[0] == '.' && name[1] == '.' && IsSeparator(name[2])) {
        name.erase(0, 3);
        return true;
    }
    return false;
}

} // namespace

std::string CleanEntryName(std::string stored) {
    // A name cut by a NUL must be judged by what the file system will see.
    if (const size_t nul = stored.find('\0'); nul != std::string::npos)
        stored.erase(nul);
    while (StripOnce(stored)) {
    }
    // What the loop leaves may still hold a ".." that no separator follows ("a/.."), and empty or "." steps.
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= stored.size(); ++i) {
        if (i == stored.size() || IsSeparator(stored[i])) {
            if (part == "..")
                parts.clear();
            else if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += stored[i];
        }
    }
    std::string cleaned;
    for (const std::string& p : parts) {
        if (!cleaned.empty())
            cleaned += '/';
        cleaned += p;
    }
    return cleaned;
}
