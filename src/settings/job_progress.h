#pragma once

#include <cstdint>

// How a job's progress reaches the bar: the job counts what it has done, in its unit, into the shared
// counter, and the window's timer shows a hundredth of the counter at each tick. The programming job counts
// bytes (the bar moves in 100-byte steps, once a second); the package download counts KiB (100-KiB steps,
// five times a second, as a download runs much faster than the device takes its blocks).
class CJobProgress {
public:
    constexpr CJobProgress(unsigned unitShift, int timerMs) : m_unitShift(unitShift), m_timerMs(timerMs) {}

    // Counter units in `bytes` bytes (whole units only).
    std::int32_t Units(std::uint64_t bytes) const { return static_cast<std::int32_t>(bytes >> m_unitShift); }
    // The bar's upper bound for a job of `totalBytes`; 0 when the job is too small to move the bar.
    int BarRange(std::uint64_t totalBytes) const {
        return static_cast<int>(static_cast<std::uint32_t>(totalBytes >> m_unitShift) / kUnitsPerStep);
    }
    int TimerMs() const { return m_timerMs; }

    // The bar's position for a counter value, kept within the bar's range.
    static int BarPosition(std::int32_t counter, int lower, int upper) {
        const auto steps = static_cast<std::int64_t>(static_cast<std::uint32_t>(counter) / kUnitsPerStep);
        return steps <= lower ? lower : steps >= upper ? upper : static_cast<int>(steps);
    }

private:
    static constexpr std::uint32_t kUnitsPerStep = 100;
    unsigned m_unitShift;
    int m_timerMs;
};

inline constexpr CJobProgress kProgrammingProgress{0, 1000};
inline constexpr CJobProgress kDownloadProgress{10, 200};
