#pragma once

#include "stdsoap2.h"

#include <string>

namespace platform {
class StopSignal;
}

// The TLS handshake of a service call on a socket that is already connected, in place of the runtime's own,
// which neither a stop request nor our time limit could cut short. The peer must present a certificate that
// chains to the system's authorities or to those of `caFile` (PEM, when not empty) and names `host`; TLS 1.2
// at least. On success the runtime owns the session (it reads, writes, shuts down and frees it) and the
// socket is left non-blocking, as the runtime keeps it for timed reads. On failure the runtime's error is
// SOAP_SSL_ERROR, as its own handshake would set it, and the caller still owns the socket; `timedOut` tells a
// peer that did not finish the handshake in time from one that failed it. Linux only: the Windows build
// leaves TLS to WinINet (soap_transport.h).
bool StartTls(soap* s, int fd, const std::string& host, const std::string& caFile, int timeoutMs,
              const platform::StopSignal* stop, bool& timedOut);

// True when the session of `s` holds decrypted bytes that are no longer on the socket.
bool TlsBytesPending(const soap* s);
