#pragma once

#include <string>
#include <vector>

namespace cli {

// Rows of cells as lines, each column padded to its widest cell as a terminal shows it. Control characters
// in a cell (a device's own strings may hold any) are shown as "?", so that no cell can steer the terminal.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows);

} // namespace cli
