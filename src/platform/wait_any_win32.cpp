#include "platform/wait_any.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform {

// On Windows the "descriptors" of the waits are event and object handles (the interrupt watch's, the stop
// signal's); a handle's value fits in an int.
int WaitAnyReadable(std::initializer_list<int> fds, int timeoutMs) {
    std::vector<HANDLE> handles;
    std::vector<int> positions;
    int position = 0;
    for (int fd : fds) {
        if (fd != -1) {
            handles.push_back(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)));
            positions.push_back(position);
        }
        ++position;
    }
    const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (handles.empty()) {
        Sleep(limit);
        return -1;
    }
    const DWORD wait =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, limit);
    if (wait >= WAIT_OBJECT_0 && wait < WAIT_OBJECT_0 + handles.size())
        return positions[wait - WAIT_OBJECT_0];
    return -1;
}

} // namespace platform
