#include "update/update_config.h"

#include "settings/app_paths.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"

#include <string_view>

namespace {

constexpr const char* kPackagePlaceholder = "{package}";

// A file named in the settings lies below the program folder, written like the tool's other fixed locations.
std::string BelowProgramFolder(const std::string& appFolder, const std::string& name) {
    if (name.empty())
        return {};
    return FixedPath(appFolder, name.front() == '/' ? name : "/" + name);
}

// Words separated by blanks; no quoting, so nothing in the setting is read by a shell.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while ((start = text.find_first_not_of(" \t", start)) != std::string::npos) {
        const size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end;
    }
    return words;
}

} // namespace

UpdateConfig LoadUpdateConfig(const std::string& appFolder) {
    const std::string path = FixedPath(appFolder, kUpdateConfigFile);
    UpdateConfig config;
    ReadIniString(path, "Service", "signKey", config.signKey);
    ReadIniString(path, "Installer", "publisher", config.publisher);
    std::string text;
    ReadIniString(path, "Installer", "trustAnchor", text);
    config.trustAnchorPath = BelowProgramFolder(appFolder, text);
    text.clear();
    ReadIniString(path, "Installer", "command", text);
    config.installCommand = Words(text);
    text.clear();
    ReadIniString(path, "Connection", "caFile", text);
    config.caFilePath = BelowProgramFolder(appFolder, text);
    return config;
}

std::vector<std::string> InstallCommandFor(const std::vector<std::string>& command,
                                           const std::string& package) {
    std::vector<std::string> filled;
    bool named = false;
    for (const std::string& word : command) {
        std::string argument = word;
        // Searched on behind what was put in: the path may itself hold the placeholder's text.
        for (size_t at = 0; (at = argument.find(kPackagePlaceholder, at)) != std::string::npos;
             at += package.size()) {
            argument.replace(at, std::string_view(kPackagePlaceholder).size(), package);
            named = true;
        }
        filled.push_back(std::move(argument));
    }
    if (!filled.empty() && !named)
        filled.push_back(package);
    return filled;
}

bool IsSignKeyConfigured(const std::string& key) {
    if (key.size() != 32)
        return false;
    bool allZero = true;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
        allZero = allZero && c == '0';
    }
    return !allZero;
}
