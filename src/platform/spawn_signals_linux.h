#pragma once

#include <csignal>
#include <spawn.h>

namespace platform {

// A front-end that takes Ctrl-C and SIGTERM itself blocks them, and the tool ignores a broken pipe; a program
// it starts must inherit neither. Sets that up on spawn attributes, with the caller's other flags.
inline void GiveChildDefaultSignals(posix_spawnattr_t& attributes, short otherFlags) {
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(otherFlags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

} // namespace platform
