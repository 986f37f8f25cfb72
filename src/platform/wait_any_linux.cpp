/*
 * Waits on several descriptors with poll and reports the earliest ready one.
 */
#include "platform/wait_any.h"

#include <cerrno>
#include <poll.h>
#include <vector>

namespace platform {

int WaitAnyReadable(std::initializer_list<int> fds, int timeoutMs) {
    std::vector<pollfd> polled;
    for (const int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    int ready;
    do {
        ready = ::poll(polled.data(), polled.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return -1;
    for (std::size_t i = 0; i < polled.size(); ++i) {
        // Hang-ups and errors count too: poll reports them unasked, and a read would not block.
        if (polled[i].revents != 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace platform
