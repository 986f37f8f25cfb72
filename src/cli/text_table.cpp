#include "cli/text_table.h"

#include "cli/progress_line.h"
#include "settings/text_codec.h"

#include <algorithm>

namespace cli {

namespace {

// C0 controls, DEL, and the C1 controls U+0080 to U+009F (UTF-8 C2 80 to C2 9F); bytes that are no UTF-8
// (a raw 0x9B is a control sequence introducer to some terminals) become U+FFFD first.
std::string Printable(const std::string& raw) {
    const std::string text = WideToNarrow(NarrowToWide(raw));
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string FormatTable(const std::vector<std::vector<std::string>>& input) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : input) {
        rows.emplace_back();
        for (const std::string& cell : row)
            rows.back().push_back(Printable(cell));
    }
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

} // namespace cli
