#pragma once

#include "stdsoap2.h"

// The generated namespace table of the service (SOAP-ENV, SOAP-ENC, xsi, xsd, ns1).
extern SOAP_NMAC struct Namespace namespaces[];

// One SOAP runtime context for one call, in UTF-8 string mode, with bounded waits; releasing it destroys
// every record the runtime made for the reply.
class CSoapSession {
public:
    CSoapSession(int connectTimeoutSec, int ioTimeoutSec) : m_soap(soap_new1(SOAP_C_UTFSTRING)) {
        if (m_soap) {
            soap_set_namespaces(m_soap, namespaces);
            m_soap->connect_timeout = connectTimeoutSec;
            m_soap->send_timeout = ioTimeoutSec;
            m_soap->recv_timeout = ioTimeoutSec;
            // A peer that trickles bytes keeps each read alive; this bounds the whole message.
            m_soap->transfer_timeout = ioTimeoutSec;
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

private:
    soap* m_soap;
};
