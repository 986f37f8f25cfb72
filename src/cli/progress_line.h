#pragma once

#include <cstdint>
#include <string>

namespace cli {

// "100.0 KiB", "1.4 MiB", "512 B".
std::string FormatBytes(std::uint64_t bytes);
// "0:07", "12:30", "1:02:03".
std::string FormatDuration(double seconds);

// Where a transfer stands, for one line.
struct ProgressState {
    std::uint64_t done = 0;
    std::uint64_t total = 0;  // 0: not known yet
    double seconds = 0;       // since the first byte was counted
    std::string timeLeftWord; // the language's "%s left"
    std::string waitingWord;  // when set: nothing moves, and this says why instead of rate and time left
};

// One line of at most `columns` characters (counted as code points): label, bar, bytes, rate, time left. The
// bar gives way first when the line is too narrow.
std::string ProgressLine(const std::string& label, const ProgressState& state, int columns);

// The text cut to fit `columns` - 1 terminal columns (a wrapped live line could not be redrawn in place).
std::string FitColumns(std::string text, int columns);

// Code points of UTF-8 text (what a terminal gives a column each, for the scripts of the language files but
// the East Asian ones, which take two; enough to keep a line from wrapping when counted as two each).
std::size_t DisplayWidth(const std::string& text);

} // namespace cli
