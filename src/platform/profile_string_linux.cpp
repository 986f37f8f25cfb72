/*
 * Gives nullopt whatever the arguments, never an empty string.
 */
#include "platform/profile_string.h"

namespace platform {

std::optional<std::string> ReadSystemProfileString(const std::string&, const std::string&,
                                                   const std::string&) {
    return std::nullopt;
}

} // namespace platform
