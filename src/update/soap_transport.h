#pragma once

#include "platform/net_failure.h"

#include "stdsoap2.h"

#include <memory>
#include <string>

namespace platform {
class StopSignal;
}

// How the calls of one SOAP context reach the service, installed into the runtime's call-backs for the
// context's life (its `user` field is the transport's). The name lookup, the connect, the TLS handshake of an
// https endpoint and the wait for the service's answer each end as soon as the stop signal (when given) is
// raised: the connect as a failed one, the wait as if the service had closed the connection. The limits are
// the context's connect and receive time-outs. An https peer is verified against the system's authorities,
// with its host name; on Linux also against those of `caFile` (PEM, when not empty). Linux runs the runtime's
// own socket with our OpenSSL handshake (soap_tls.h), through the environment's proxy as the downloads go
// (platform/proxy_settings.h); Windows one WinINet exchange per call, with the system's proxy.
class CSoapTransport {
public:
    CSoapTransport(soap* s, const platform::StopSignal* stop, std::string caFile);
    ~CSoapTransport();
    CSoapTransport(const CSoapTransport&) = delete;
    CSoapTransport& operator=(const CSoapTransport&) = delete;

    // Why the last call could not reach the service or hear its answer, as far as the system told; an
    // HTTP status is the runtime's error (CSoapSession::Failure).
    platform::NetFailureCause Failure() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
