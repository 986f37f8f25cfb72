/*
 * Looks up a text in the file of the current language, and makes one from the key when no language
 * file is found.
 */
#include "settings/app_paths.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"
#include "settings/settings_context.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"

std::string CSettingsContext::GetLangText(const std::string& section, const std::string& key) const {
    std::string code = m_strLanguage;
    for (;;) {
        const std::string path = FixedPath(m_strAppFolder, LanguageFile(code));
        if (platform::IsRegularFile(path)) {
            std::string text;
            // A file that lacks the key gives an empty text; no other language is tried.
            ReadIniString(path, section, key, text);
            return text;
        }
        if (platform::EqualNoCase(code, "cn"))
            return key;
        if (platform::EqualNoCase(code, "en")) {
            const size_t underscore = key.find('_');
            // A key such as 12_Start gives Start.
            return underscore == std::string::npos ? key : key.substr(underscore + 1);
        }
        // The second pass ends in one of the returns above.
        code = "en";
    }
}
