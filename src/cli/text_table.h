#pragma once

#include <string>
#include <vector>

namespace cli {

// Rows of cells as lines, each column padded to its widest cell as a terminal shows it.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows);

} // namespace cli
