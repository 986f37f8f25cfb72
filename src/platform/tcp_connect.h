#pragma once

#include <string>

namespace platform {

class StopSignal;

// Refused: the host answered that nothing listens on the port; NotFound: the name lookup found no address.
enum class ConnectResult { Connected, Failed, Refused, NotFound, TimedOut, Stopped };

// Looks up `host` and connects to `port` over TCP, trying its addresses in turn, all within `timeoutMs`
// (negative: no limit). A raised `stop` ends it at once, also while the name lookup still runs: the system's
// lookup cannot be cut short, so it runs on a thread of its own that is left to finish alone. On Connected,
// `fd` is a blocking socket that the caller owns (on Windows a SOCKET, whose value fits an int).
ConnectResult ConnectUnlessStopped(const std::string& host, int port, int timeoutMs, const StopSignal* stop,
                                   int& fd);

// Switches a connected socket between blocking and non-blocking use; false when the system refused.
bool SetSocketNonBlocking(int fd, bool nonBlocking);

void CloseSocket(int fd);

// A write to a connection the peer has closed fails instead of ending the process. TLS writes through the
// system's plain write, which would otherwise raise SIGPIPE.
void IgnoreBrokenPipeSignal();

} // namespace platform
