/*
 * Formats a transfer's state as one live terminal line. The byte and duration formatters supply
 * the figures, and the measured width of label and figures decides how much room is left for a
 * bar. The finished line is cut to the terminal as a last step, so it fits even when the bar has
 * already been dropped.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace cli {

std::string FormatBytes(std::uint64_t bytes) {
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%u B", static_cast<unsigned>(bytes));
        return text;
    }
    const double kib = static_cast<double>(bytes) / 1024.0;
    // Whole tenths, without the locale's decimal separator.
    const auto tenths = [](double value) {
        // Adding 0.5 rounds to the nearest tenth: 1536 bytes are 1.5 KiB, scaled to 15 and split
        // into "1" and "5".
        const auto scaled = static_cast<std::uint64_t>(value * 10.0 + 0.5);
        return std::to_string(scaled / 10) + "." + std::to_string(scaled % 10);
    };
    if (kib < 1024.0)
        return tenths(kib) + " KiB";
    return tenths(kib / 1024.0) + " MiB";
}

std::string FormatDuration(double seconds) {
    // Negative times count as 0, and rounding comes before the split into units, so 59.6 becomes
    // 60 and prints as "1:00", not "0:60".
    const auto whole = static_cast<long long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length; a stray continuation byte counts as one, so the
        // loop always advances.
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 1;
        // Three-byte sequences from U+1100 on hold the wide East Asian scripts.
        width += length >= 3 && lead >= 0xE1 ? 2 : 1;
        i += length;
    }
    return width;
}

std::string ProgressLine(const std::string& label, const ProgressState& state, int columns) {
    std::string figures = FormatBytes(state.done);
    if (state.total > 0)
        figures += " / " + FormatBytes(state.total);
    if (!state.waitingWord.empty()) {
        figures += "  " + state.waitingWord;
    } else if (state.seconds > 0.5 && state.done > 0) {
        const double rate = static_cast<double>(state.done) / state.seconds;
        figures += "  " + FormatBytes(static_cast<std::uint64_t>(rate)) + "/s";
        if (state.total > state.done && rate > 0) {
            std::string left = state.timeLeftWord;
            // The placeholder is replaced by hand, so the language's text is never used as a
            // format string; without "%s" the duration goes in front.
            const std::size_t at = left.find("%s");
            const std::string duration = FormatDuration(static_cast<double>(state.total - state.done) / rate);
            left = at == std::string::npos ? duration + " " + left : left.replace(at, 2, duration);
            figures += "  " + left;
        }
    }
    // An unknown total shows 0%. The cap at 100 keeps the filled part from exceeding the bar when
    // more than the total was sent.
    const int percent =
        state.total > 0 ? static_cast<int>(std::min<std::uint64_t>(state.done * 100 / state.total, 100)) : 0;
    char percentText[8];
    std::snprintf(percentText, sizeof percentText, "%3d%%", percent);

    const std::string head = label.empty() ? std::string() : label + " ";
    // 4 is the width of the percent text and 2 the gap after it; the 3 below covers the brackets
    // and the space. With 80 columns and `fixed` 31, 45 remain and the bar takes 40; with 60
    // columns it takes 25.
    const auto fixed = static_cast<int>(DisplayWidth(head) + 4 + 2 + DisplayWidth(figures));
    const int barWidth = std::min(40, columns - 1 - fixed - 3);
    std::string line = head;
    if (barWidth >= 10) {
        const int filled = barWidth * percent / 100;
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(barWidth - filled), '.');
        line += "] ";
    }
    line += percentText;
    line += "  " + figures;
    return FitColumns(std::move(line), columns);
}

std::string FitColumns(std::string text, int columns) {
    while (!text.empty() && static_cast<int>(DisplayWidth(text)) > columns - 1) {
        // Steps back over continuation bytes so that a whole code point goes at once. With
        // `columns` at 1 or less nothing remains.
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

} // namespace cli
