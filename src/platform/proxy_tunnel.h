#pragma once

#include <string>

namespace platform {

class StopSignal;

enum class TunnelResult { Open, Refused, TimedOut, Stopped, Failed };

// Asks the HTTP proxy on the connected blocking socket `fd` for a tunnel to host:port (CONNECT), within
// `timeoutMs` (negative: no limit), ended at once by a raised `stop`. Open: the proxy answered 2xx and the
// socket now carries the tunnel, with nothing of the proxy's answer left on it. Refused: the proxy answered
// another status (`status`). Linux only: Windows leaves proxies to WinINet.
TunnelResult OpenProxyTunnel(int fd, const std::string& host, int port, int timeoutMs, const StopSignal* stop,
                             int& status);

} // namespace platform
