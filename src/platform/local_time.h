#pragma once

namespace platform {

// The present moment in local time. When the conversion fails, the date fields are 0 and the time fields -1.
struct LocalTime {
    int year = 0;  // calendar year
    int month = 0; // 1 to 12
    int day = 0;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

LocalTime LocalTimeNow();

} // namespace platform
