/*
 * Reads the update settings from one ini file and turns the file names in it into paths below the
 * program folder. Loading does not judge the values; the signing key has a separate format test,
 * and the code that uses a setting decides what an empty one means.
 */
#include "update/update_config.h"

#include "settings/app_paths.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"

namespace {

// A file named in the settings lies below the program folder, written like the tool's other fixed locations.
std::string BelowProgramFolder(const std::string& appFolder, const std::string& name) {
    // An empty name must stay empty: with the folder put before it, a setting left out would look
    // configured.
    if (name.empty())
        return {};
    return FixedPath(appFolder, name.front() == '/' ? name : "/" + name);
}

} // namespace

UpdateConfig LoadUpdateConfig(const std::string& appFolder) {
    const std::string path = FixedPath(appFolder, kUpdateConfigFile);
    UpdateConfig config;
    ReadIniString(path, "Service", "signKey", config.signKey);
    ReadIniString(path, "Installer", "publisher", config.publisher);
    ReadIniString(path, "Installer", "publisherThumbprint", config.publisherThumbprint);
    ReadIniString(path, "Installer", "publisherRoot", config.publisherRoot);
    std::string text;
    ReadIniString(path, "Installer", "trustAnchor", text);
    config.trustAnchorPath = BelowProgramFolder(appFolder, text);
    // The buffer is shared by two reads, so the anchor's name must not linger in it as the name of
    // the authorities' file.
    text.clear();
    ReadIniString(path, "Connection", "caFile", text);
    config.caFilePath = BelowProgramFolder(appFolder, text);
    return config;
}

bool IsSignKeyConfigured(const std::string& key) {
    if (key.size() != 32)
        return false;
    // The loop goes on after the first digit other than zero, since a later character can still
    // rule the key out.
    bool allZero = true;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
        allZero = allZero && c == '0';
    }
    return !allZero;
}
