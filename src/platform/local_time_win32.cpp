/*
 * Copies the system's local time field by field; SYSTEMTIME already holds the full year and a
 * month from 1, so nothing is adjusted.
 */
#include "platform/local_time.h"

#include <windows.h>

namespace platform {

LocalTime LocalTimeNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalTime result;
    result.year = now.wYear;
    result.month = now.wMonth;
    result.day = now.wDay;
    result.hour = now.wHour;
    result.minute = now.wMinute;
    result.second = now.wSecond;
    return result;
}

} // namespace platform
