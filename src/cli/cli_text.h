#pragma once

#include "settings/settings_context.h"

#include <initializer_list>
#include <string>

namespace cli {

inline constexpr const char* kCliSection = "Cli";

// A text of the command line's own section, each "%s" replaced by the next value in turn.
std::string CliText(const CSettingsContext& context, const char* key,
                    std::initializer_list<std::string> values = {});

} // namespace cli
