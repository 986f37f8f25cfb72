#pragma once

namespace platform {

// True when some network interface other than loopback is up and has an address: the closest Linux has to
// "this computer is connected".
bool HasInternetConnection();

} // namespace platform
