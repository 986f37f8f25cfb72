#include "update/update_config.h"

#include "settings/app_paths.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"

UpdateConfig LoadUpdateConfig(const std::string& appFolder) {
    const std::string path = FixedPath(appFolder, kUpdateConfigFile);
    UpdateConfig config;
    ReadIniString(path, "Service", "signKey", config.signKey);
    ReadIniString(path, "Installer", "publisher", config.publisher);
    std::string anchor;
    ReadIniString(path, "Installer", "trustAnchor", anchor);
    // The anchor lies below the program folder, written like the tool's other fixed locations.
    if (!anchor.empty())
        config.trustAnchorPath = FixedPath(appFolder, anchor.front() == '/' ? anchor : "/" + anchor);
    return config;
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
