/*
 * Asks WinINet for the connection state and drops the details it puts in flags.
 */
#include "platform/network_state.h"

#include <windows.h>
#include <wininet.h>

namespace platform {

bool HasInternetConnection() {
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}

} // namespace platform
