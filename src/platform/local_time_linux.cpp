/*
 * Reads the clock and splits it into local date and time fields.
 */
#include "platform/local_time.h"

#include <ctime>

namespace platform {

LocalTime LocalTimeNow() {
    LocalTime result;
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr)
        return result;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    return result;
}

} // namespace platform
