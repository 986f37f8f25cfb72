#pragma once

#include <string>

namespace platform {

// Why a request to a server failed, as far as the system and the server tell it; None when nothing more is
// known than that it failed.
enum class NetFailure { None, Refused, HostNotFound, TimedOut, TlsFailed, ProxyFailed, HttpStatus };

struct NetFailureCause {
    NetFailure kind = NetFailure::None;
    // What it is about: "host:port" (refused, timed out, the proxy), the host name (not found, TLS) or the
    // status number.
    std::string detail;
};

} // namespace platform
