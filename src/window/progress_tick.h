#pragma once

#include "settings/job_progress.h"

#include <cstdint>

namespace window {

// What the progress timer does at a tick: the bar shows the job's counter within its range; once the job
// has cleared its flag, the buttons come back, the bar empties and the timer stops.
struct ProgressTick {
    int position;
    bool jobOver;
};

inline ProgressTick OnProgressTick(std::int32_t counter, std::int32_t jobRunning, int lower, int upper) {
    if (jobRunning == 0)
        return {lower > 0 ? lower : (upper < 0 ? upper : 0), true};
    return {CJobProgress::BarPosition(counter, lower, upper), false};
}

} // namespace window
