#pragma once

namespace platform {

// True when this computer is connected: on Windows as InternetGetConnectedState says; on Linux when some
// network interface other than loopback is up and has an address, the closest Linux has to that.
bool HasInternetConnection();

} // namespace platform
