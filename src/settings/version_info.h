#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A version as three numbers, ordered major first, then minor, then patch.
struct VersionNumber {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    // A version counts only with a major or a minor number: a file or an entry that gives neither (0.0.9
    // included) stands for no version at all, whatever its patch.
    bool IsSet() const { return major != 0 || minor != 0; }

    auto operator<=>(const VersionNumber&) const = default;
};

// One published version of a product type (the service's record __TagSoftVersionInfo; a name with two leading
// underscores is reserved in C++).
struct SoftVersionInfo {
    std::string softConfName;
    std::string softName;
    std::string versionNo;
    std::int32_t versionDetailId = 0;
};

// Parses texts such as "V1.02.003"; a text that cannot be read gives 0.0.0.
VersionNumber ParseVersion(std::string text);

// A firmware version text as the version line shows it: with one leading "V" (a text that has one keeps
// it), or `unknown` for an empty text.
std::string ShownFirmwareVersion(const std::string& text, const std::string& unknown);

// Copies the entry with the greatest versionNo into the record. The list must not be empty.
void SelectNewestVersion(const std::vector<SoftVersionInfo>& list, SoftVersionInfo& record);
