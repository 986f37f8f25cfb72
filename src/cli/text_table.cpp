/*
 * Cleans the cells first, then measures the columns, then joins the lines, so widths come from the
 * text as printed.
 */
#include "cli/text_table.h"

#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "settings/text_codec.h"

#include <algorithm>

namespace cli {

std::string FormatTable(const std::vector<std::vector<std::string>>& input) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : input) {
        rows.emplace_back();
        for (const std::string& cell : row)
            rows.back().push_back(TerminalText(cell, false));
    }
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: a longer one adds columns, which start at width 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // A row's last cell gets no padding; elsewhere a cell 3 wide in a column of 5 gets 5 -
            // 3 + 2 = 4 spaces.
            if (i + 1 < row.size())
                line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

} // namespace cli
