#pragma once

#include "update/soap_tls.h"

#include "platform/stop_signal.h"
#include "platform/tcp_connect.h"

#include "stdsoap2.h"

#include <string>

// The generated namespace table of the service (SOAP-ENV, SOAP-ENC, xsi, xsd, ns1).
extern SOAP_NMAC struct Namespace namespaces[];

// One SOAP runtime context for one call, in UTF-8 string mode, with bounded waits; releasing it destroys
// every record the runtime made for the reply. The name lookup, the connect, the TLS handshake of an https
// endpoint and the wait for the service's answer each end as soon as the stop signal (when given) is raised:
// the connect as a failed one, the wait as if the service had closed the connection. An https peer is
// verified against the system's authorities and those of `caFile` (PEM, when not empty), with its host name.
class CSoapSession {
public:
    CSoapSession(int connectTimeoutSec, int ioTimeoutSec, const platform::StopSignal* stop = nullptr,
                 std::string caFile = {})
        : m_soap(soap_new1(SOAP_C_UTFSTRING)), m_stop(stop), m_caFile(std::move(caFile)) {
        if (m_soap) {
            soap_set_namespaces(m_soap, namespaces);
            m_soap->connect_timeout = connectTimeoutSec;
            m_soap->send_timeout = ioTimeoutSec;
            m_soap->recv_timeout = ioTimeoutSec;
            // A peer that trickles bytes keeps each read alive; this bounds the whole message.
            m_soap->transfer_timeout = ioTimeoutSec;
            m_soap->user = this;
            m_plainRecv = m_soap->frecv;
            m_soap->frecv = &CSoapSession::StoppableRecv;
            m_soap->fopen = &CSoapSession::StoppableOpen;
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
    // The runtime's own lookup, connect and handshake block until their time-outs, whatever the stop signal
    // says.
    static SOAP_SOCKET StoppableOpen(soap* s, const char* endpoint, const char* host, int port) {
        const auto* self = static_cast<const CSoapSession*>(s->user);
        const int limitMs = s->connect_timeout > 0   ? s->connect_timeout * 1000
                            : s->connect_timeout < 0 ? -s->connect_timeout / 1000
                                                     : -1;
        const std::string name = host ? host : "";
        int fd = -1;
        if (platform::ConnectUnlessStopped(name, port, limitMs, self->m_stop, fd) !=
            platform::ConnectResult::Connected) {
            soap_set_receiver_error(s, "connect failed", nullptr, SOAP_TCP_ERROR);
            return SOAP_INVALID_SOCKET;
        }
        if (endpoint && soap_tag_cmp(endpoint, "https:*") == 0 &&
            !StartTls(s, fd, name, self->m_caFile, limitMs, self->m_stop)) {
            platform::CloseSocket(fd);
            return SOAP_INVALID_SOCKET;
        }
        return fd;
    }

    static size_t StoppableRecv(soap* s, char* buffer, size_t length) {
        const auto* self = static_cast<const CSoapSession*>(s->user);
        // The receive time-out, given to the runtime in seconds (in microseconds when negative).
        const int limitMs = s->recv_timeout > 0   ? s->recv_timeout * 1000
                            : s->recv_timeout < 0 ? -s->recv_timeout / 1000
                                                  : -1;
        // Stopped, or silent for the whole receive time: the end of input, as the runtime's own read ends a
        // timed-out wait (waiting in it again would double the time). Bytes that TLS already decrypted are
        // no longer on the socket.
        if (!TlsBytesPending(s) &&
            platform::WaitReadableUnlessStopped(static_cast<int>(s->socket), limitMs, self->m_stop) !=
                platform::StopWait::Ready) {
            s->errnum = 0;
            return 0;
        }
        return self->m_plainRecv(s, buffer, length);
    }

    soap* m_soap;
    const platform::StopSignal* m_stop;
    std::string m_caFile;
    size_t (*m_plainRecv)(soap*, char*, size_t) = nullptr;
};
