#pragma once

#include <cstdint>
#include <string>

// Size (cell height in pixels), weight (0 to 1000) and face of one of the window's three fonts.
struct FontSetting {
    std::int32_t size = 0;
    std::int32_t weight = 0;
    std::string name;
};

inline const FontSetting kDefaultTitleFont{26, 800, "Microsoft YaHei"};
inline const FontSetting kDefaultButtonFont{24, 600, "Microsoft YaHei"};
inline const FontSetting kDefaultInfoFont{22, 600, "Microsoft YaHei"};

// Applies the values the font configuration file gives for one element ("title", "button", "info").
void ReadFontSetting(const std::string& path, const std::string& element, FontSetting& record);
