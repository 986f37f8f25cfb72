/*
 * Parses and compares version texts and settles which firmware version is current. LoadVersionInfo
 * reads the tool's version and both firmware versions, keeps text and number of the chosen one in
 * step, and shows them in a single status line. It needs the program folder to be set, and it can
 * delete the nested firmware folder.
 */
#include "settings/version_info.h"

#include "settings/app_paths.h"
#include "settings/decimal_value.h"
#include "settings/file_utils.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"
#include "settings/settings_context.h"

#include <algorithm>

// Works on its own copy, from which each capital V is removed. A text without a dot, or starting
// with one, stays 0.0.0; "2." gives major 2 and zeros for the rest.
VersionNumber ParseVersion(std::string text) {
    VersionNumber v;
    std::erase(text, 'V');
    if (text.empty())
        return v;
    const size_t first = text.find('.');
    if (first == std::string::npos || first == 0)
        return v;
    v.major = DecimalValue(std::string_view(text).substr(0, first));
    if (first + 1 >= text.size())
        return v;
    const size_t second = text.find('.', first + 1);
    if (second == std::string::npos) {
        v.minor = DecimalValue(std::string_view(text).substr(first + 1));
        return v;
    }
    v.minor = DecimalValue(std::string_view(text).substr(first + 1, second - first - 1));
    v.patch = DecimalValue(std::string_view(text).substr(second + 1));
    return v;
}

void SelectNewestVersion(const std::vector<SoftVersionInfo>& list, SoftVersionInfo& record) {
    if (list.empty())
        return;
    // Only a strictly greater version replaces a set one, so among equal versions the earliest
    // entry stays. While the record's version is not set, the next entry replaces it whatever its
    // number.
    record = list.front();
    for (size_t i = 1; i < list.size(); ++i) {
        const VersionNumber b = ParseVersion(record.versionNo);
        const VersionNumber c = ParseVersion(list[i].versionNo);
        if (!b.IsSet() || c > b)
            record = list[i];
    }
}

std::string ShownFirmwareVersion(const std::string& text, const std::string& unknown) {
    if (text.empty())
        return unknown;
    // Version files and the service spell the prefix either way; a second one would read "VV2.1.0".
    return text.front() == 'V' || text.front() == 'v' ? text : "V" + text;
}

void CSettingsContext::LoadVersionInfo() {
    auto readVersion = [&](const char* literal) {
        std::string text;
        ReadIniString(FixedPath(m_strAppFolder, literal), "Info", "Version", text);
        return text;
    };

    m_strToolVersion = readVersion(kToolVersionFile);
    m_toolVersion = ParseVersion(m_strToolVersion);
    const std::string unknown = GetLangText("WebError", "Info_VersionUnknown");
    std::string line = GetLangText("ProgramInfo", "Info_FirmwareToolVersion") + " " +
                       (m_strToolVersion.empty() ? unknown : m_strToolVersion);

    const std::string nested = readVersion(kNestedFirmwareVersionFile);
    const std::string flat = readVersion(kFlatFirmwareVersionFile);
    if (nested.empty()) {
        m_firmwareVersion = ParseVersion(flat);
        m_strFirmwareVersion = flat;
    } else {
        const VersionNumber n = ParseVersion(nested);
        const VersionNumber f = ParseVersion(flat);
        // The flat layout wins a tie: with V2.1.0 in both places the flat one becomes current and
        // the nested folder goes. A flat version that is not set never causes the deletion, even
        // if the nested one parses to 0.0.0 too.
        if (f.IsSet() && f >= n) {
            m_firmwareVersion = f;
            // This folder holds the nested image as well as its version file, so it may go only
            // after the comparison has favoured the flat layout.
            DeleteDirectoryTree(FixedPath(m_strAppFolder, kNestedFirmwareFolder));
            m_strFirmwareVersion = flat;
        } else {
            m_firmwareVersion = n;
            m_strFirmwareVersion = nested;
        }
    }

    line += ",  " + GetLangText("ProgramInfo", "Info_FirmwareVersion") + " " +
            ShownFirmwareVersion(m_strFirmwareVersion, unknown);
    ShowStatus(line, false);
}
