/*
 * Turns raw fields of a ZIP entry into its directory and read-only flags and its three file times.
 * The functions share no state. TimesFromDosDate fills all three times, and ApplyExtendedTimestamp
 * then overwrites those the extra data carries, so it has to run second on the same ZipEntryTimes.
 */
#include "device/zip_entry_info.h"

namespace {

constexpr std::uint32_t kDosDirectory = 0x10;
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixDirectory = 0040000;
constexpr std::uint32_t kUnixOwnerWrite = 0200;
constexpr std::uint16_t kExtendedTimestampId = 0x5455; // "UT"

std::uint32_t Le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const unsigned char* p) {
    // The top byte is widened before its shift, since a promoted int shifted by 24 could reach the
    // sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

ZipEntryAttributes MapEntryAttributes(std::uint32_t versionMadeBy, std::uint32_t externalAttributes) {
    const std::uint32_t host = (versionMadeBy >> 8) & 0xFF;
    ZipEntryAttributes a;
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        a.directory = (externalAttributes & kDosDirectory) != 0;
        a.readOnly = (externalAttributes & kDosReadOnly) != 0;
    } else {
        const std::uint32_t mode = externalAttributes >> 16;
        a.directory = (mode & kUnixTypeMask) == kUnixDirectory;
        a.readOnly = (mode & kUnixOwnerWrite) == 0;
    }
    return a;
}

ZipEntryTimes TimesFromDosDate(std::uint32_t dosDate) {
    std::tm tm{};
    // Example: 0x586F63C5 gives year 44 + 80 = 124, month 3 - 1 = 2, day 15, and 12:30:10, that is
    // 15 March 2024.
    tm.tm_year = static_cast<int>((dosDate >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((dosDate >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((dosDate >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((dosDate >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dosDate >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(dosDate & 0x1F) * 2;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    ZipEntryTimes times;
    // A date mktime cannot represent becomes 0 rather than -1.
    times.modification = times.access = times.creation = t == static_cast<std::time_t>(-1) ? 0 : t;
    return times;
}

void ApplyExtendedTimestamp(const unsigned char* extra, std::size_t size, ZipEntryTimes& times) {
    std::size_t at = 0;
    while (extra != nullptr && at + 4 <= size) {
        const std::uint32_t id = Le16(extra + at);
        const std::size_t length = Le16(extra + at + 2);
        const std::size_t data = at + 4;
        // A field that claims more bytes than remain ends the walk and leaves the times as they
        // were.
        if (data + length > size)
            return;
        if (id == kExtendedTimestampId && length >= 1) {
            const unsigned flags = extra[data];
            std::size_t field = data + 1;
            std::time_t* targets[3] = {&times.modification, &times.access, &times.creation};
            // A time is present only while the field still holds it: the central copy carries fewer than its
            // flags announce.
            for (int bit = 0; bit < 3; ++bit) {
                // A time whose bit is clear takes no room: with flags 5, creation directly follows
                // modification.
                if ((flags & (1u << bit)) == 0)
                    continue;
                // Example: flags 7 with length 5 has room for modification alone; access and
                // creation keep their earlier values.
                if (field + 4 > data + length)
                    break;
                *targets[bit] = static_cast<std::time_t>(Le32(extra + field));
                field += 4;
            }
            return;
        }
        at = data + length;
    }
}
