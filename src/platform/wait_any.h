#pragma once

#include <initializer_list>

namespace platform {

// Sleeps until one of the descriptors can be read or `timeoutMs` has passed (negative: no limit). The
// position of the first readable descriptor in the list, -1 when the time ran out. A descriptor of -1 is
// passed over.
int WaitAnyReadable(std::initializer_list<int> fds, int timeoutMs);

} // namespace platform
