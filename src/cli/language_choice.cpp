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
    // Chinese is filed by script, not by language: cn holds the simplified characters, TW the traditional.
    if (platform::EqualNoCase(wanted, "zh")) {
        const std::string rest = platform::AsciiLower(typed.substr(std::min<std::size_t>(typed.size(), 3)));
        const bool traditional = rest.starts_with("hant") || rest.starts_with("tw") ||
                                 rest.starts_with("hk") || rest.starts_with("mo");
        return ShippedLanguage(shipped, traditional ? "TW" : "cn");
    }
    return {};
}

std::string JoinedCodes(const std::vector<std::string>& codes) {
    // Any case is taken; one case reads as one list.
    std::string text;
    for (const std::string& code : codes)
        text += (text.empty() ? "" : " ") + platform::AsciiLower(code);
    return text;
}

} // namespace cli
