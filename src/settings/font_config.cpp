/*
 * Fills the three window fonts from the font configuration file, laying each value found over a
 * built-in default.
 */
#include "settings/font_config.h"

#include "settings/app_paths.h"
#include "settings/decimal_value.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"
#include "settings/settings_context.h"

void ReadFontSetting(const std::string& path, const std::string& element, FontSetting& record) {
    std::string text;
    ReadIniString(path, "Font_Size", element, text);
    // A text that is present but holds no number sets 0 and does not keep the default.
    if (!text.empty())
        record.size = DecimalValue(text);
    ReadIniString(path, "Font_Weight", element, text);
    if (!text.empty())
        record.weight = DecimalValue(text);
    // The face has one key for all elements, so a name in the file applies to all three fonts.
    ReadIniString(path, "Font_Name", "name", text);
    if (!text.empty())
        record.name = text;
}

void CSettingsContext::LoadFontConfig() {
    const std::string path = FixedPath(m_strAppFolder, kFontConfigFile);
    // Reset first, because absent values leave the record unchanged.
    m_fontTitle = kDefaultTitleFont;
    ReadFontSetting(path, "title", m_fontTitle);
    m_fontButton = kDefaultButtonFont;
    ReadFontSetting(path, "button", m_fontButton);
    m_fontInfo = kDefaultInfoFont;
    ReadFontSetting(path, "info", m_fontInfo);
}
