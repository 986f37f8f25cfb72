/*
 * Makes text printable on a terminal by a round trip through wide text, then a byte scan that
 * replaces control characters.
 */
#include "cli/terminal_text.h"

#include "settings/text_codec.h"

namespace cli {

std::string TerminalText(const std::string& raw, bool keepLineFeeds) {
    const std::string text = WideToNarrow(NarrowToWide(raw));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' && keepLineFeeds) {
            out += '\n';
        } else if (byte < 0x20 || byte == 0x7F) {
            // Tabs and carriage returns are replaced here too.
            out += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control takes two bytes in UTF-8, so the second is skipped and one "?" stands
            // for both.
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace cli
