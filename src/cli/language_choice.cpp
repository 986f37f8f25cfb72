#include "cli/language_choice.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "settings/app_paths.h"

#include <algorithm>

namespace cli {

std::vector<std::string> ShippedLanguages(const std::string& programFolder) {
    std::vector<std::string> codes;
    for (const platform::DirEntry& entry : platform::ListDirectory(FixedPath(programFolder, "/langs"))) {
        const std::string& name = entry.name;
        if (entry.isDirectory || name.size() <= 9 || !platform::EqualNoCase(name.substr(0, 5), "lang_") ||
            !platform::EqualNoCase(name.substr(name.size() - 4), ".ini"))
            continue;
        codes.push_back(name.substr(5, name.size() - 9));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string ShippedLanguage(const std::vector<std::string>& shipped, const std::string& typed) {
    // The whole name first, so that a file named after a region ("TW") is found as typed.
    std::string wanted = typed;
    for (const std::string& cut : {std::string(".@"), std::string("_-")}) {
        for (const std::string& candidate : shipped) {
            if (platform::EqualNoCase(candidate, wanted))
                return candidate;
        }
        wanted = wanted.substr(0, wanted.find_first_of(cut));
    }
    for (const std::string& candidate : shipped) {
        if (!wanted.empty() && platform::EqualNoCase(candidate, wanted))
            return candidate;
    }
    return {};
}

std::string JoinedCodes(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes)
        text += (text.empty() ? "" : " ") + code;
    return text;
}

} // namespace cli
