/*
 * Resolves the running program's path through the /proc/self/exe link.
 */
#include "platform/executable_path.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string ExecutablePath() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts silently, so a result filling the buffer may be incomplete and is refused.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        return {};
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

} // namespace platform
