#pragma once

#include <string>

namespace cli {

// Text as it may reach a terminal: C0 controls, DEL and the C1 controls (U+0080 to U+009F) become "?", and
// bytes that are no UTF-8 (a raw 0x9B introduces a control sequence on some terminals) become U+FFFD first.
// Texts from outside (the service, a device, file names) could otherwise retitle, clear or steer the user's
// terminal. Line feeds stay when `keepLineFeeds`.
std::string TerminalText(const std::string& raw, bool keepLineFeeds);

} // namespace cli
