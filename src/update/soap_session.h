#pragma once

#include "update/soap_transport.h"

#include "stdsoap2.h"

#include <memory>
#include <string>

namespace platform {
class StopSignal;
}

// The generated namespace table of the service (SOAP-ENV, SOAP-ENC, xsi, xsd, ns1).
extern SOAP_NMAC struct Namespace namespaces[];

// One SOAP runtime context for one call, in UTF-8 string mode, with bounded waits; releasing it destroys
// every record the runtime made for the reply. How it reaches the service, and how a stop ends its waits:
// soap_transport.h.
class CSoapSession {
public:
    CSoapSession(int connectTimeoutSec, int ioTimeoutSec, const platform::StopSignal* stop = nullptr,
                 std::string caFile = {})
        : m_soap(soap_new1(SOAP_C_UTFSTRING)) {
        if (m_soap) {
            soap_set_namespaces(m_soap, namespaces);
            m_soap->connect_timeout = connectTimeoutSec;
            m_soap->send_timeout = ioTimeoutSec;
            m_soap->recv_timeout = ioTimeoutSec;
            // A peer that trickles bytes keeps each read alive; this bounds the whole message.
            m_soap->transfer_timeout = ioTimeoutSec;
            m_transport = std::make_unique<CSoapTransport>(m_soap, stop, std::move(caFile));
        }
    }
    ~CSoapSession() {
        if (m_soap) {
            soap_destroy(m_soap);
            soap_end(m_soap);
            soap_free(m_soap);
        }
    }
    CSoapSession(const CSoapSession&) = delete;
    CSoapSession& operator=(const CSoapSession&) = delete;

    soap* get() const { return m_soap; }

    // Why a call that ended with the runtime's error `call` failed: what the transport saw, else the HTTP
    // status the runtime gives as its error.
    platform::NetFailureCause Failure(int call) const {
        platform::NetFailureCause cause = m_transport ? m_transport->Failure() : platform::NetFailureCause{};
        if (cause.kind == platform::NetFailure::None && call >= 100 && call < 600)
            cause = {platform::NetFailure::HttpStatus, std::to_string(call)};
        return cause;
    }

private:
    soap* m_soap;
    // Outlives the context's last call-back: soap_free() closes what the transport opened.
    std::unique_ptr<CSoapTransport> m_transport;
};
