/*
 * Walks the interface addresses until one turns up that counts as connected; a failed query counts
 * as not connected.
 */
#include "platform/network_state.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

bool HasInternetConnection() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* item = list; item && !found; item = item->ifa_next) {
        // Some interfaces are listed without an address, and reading the family would then go
        // through a null pointer.
        if (!item->ifa_addr)
            continue;
        const int family = item->ifa_addr->sa_family;
        const unsigned flags = item->ifa_flags;
        found = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}

} // namespace platform
