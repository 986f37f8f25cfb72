#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>

// How an archive entry lands on disk, decided from its central-directory fields.
struct ZipEntryAttributes {
    bool directory = false;
    bool readOnly = false;
};

// The host code in the upper byte of version-made-by chooses between the DOS attribute bits in the low byte
// of the external attributes (MS-DOS, Macintosh, NTFS, VFAT) and the Unix mode in their high 16 bits.
ZipEntryAttributes MapEntryAttributes(std::uint32_t versionMadeBy, std::uint32_t externalAttributes);

// The three times of an extracted file.
struct ZipEntryTimes {
    std::time_t modification = 0;
    std::time_t access = 0;
    std::time_t creation = 0;
};

// The entry's DOS date and time taken as local time, for all three.
ZipEntryTimes TimesFromDosDate(std::uint32_t dosDate);

// Replaces the times that an extended-timestamp field ("UT") in the extra data carries, by its flag bits
// 0 (modification), 1 (access) and 2 (creation).
void ApplyExtendedTimestamp(const unsigned char* extra, std::size_t size, ZipEntryTimes& times);
