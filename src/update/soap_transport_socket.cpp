#include "update/soap_transport.h"

#include "update/soap_tls.h"

#include "platform/stop_signal.h"
#include "platform/tcp_connect.h"

struct CSoapTransport::State {
    const platform::StopSignal* stop;
    std::string caFile;
    size_t (*plainRecv)(soap*, char*, size_t) = nullptr;
};

namespace {

// A time-out as the runtime is given it: seconds, or microseconds when negative; zero is none.
int LimitMs(int timeout) {
    return timeout > 0 ? timeout * 1000 : timeout < 0 ? -timeout / 1000 : -1;
}

// The runtime's own lookup, connect and handshake block until their time-outs, whatever the stop signal says.
SOAP_SOCKET StoppableOpen(soap* s, const char* endpoint, const char* host, int port) {
    const auto* self = static_cast<const CSoapTransport::State*>(s->user);
    const int limitMs = LimitMs(s->connect_timeout);
    const std::string name = host ? host : "";
    int fd = -1;
    if (platform::ConnectUnlessStopped(name, port, limitMs, self->stop, fd) !=
        platform::ConnectResult::Connected) {
        soap_set_receiver_error(s, "connect failed", nullptr, SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    if (endpoint && soap_tag_cmp(endpoint, "https:*") == 0 &&
        !StartTls(s, fd, name, self->caFile, limitMs, self->stop)) {
        platform::CloseSocket(fd);
        return SOAP_INVALID_SOCKET;
    }
    return fd;
}

size_t StoppableRecv(soap* s, char* buffer, size_t length) {
    const auto* self = static_cast<const CSoapTransport::State*>(s->user);
    // Stopped, or silent for the whole receive time: the end of input, as the runtime's own read ends a
    // timed-out wait (waiting in it again would double the time). Bytes that TLS already decrypted are no
    // longer on the socket.
    if (!TlsBytesPending(s) &&
        platform::WaitReadableUnlessStopped(static_cast<int>(s->socket), LimitMs(s->recv_timeout),
                                            self->stop) != platform::StopWait::Ready) {
        s->errnum = 0;
        return 0;
    }
    return self->plainRecv(s, buffer, length);
}

} // namespace

CSoapTransport::CSoapTransport(soap* s, const platform::StopSignal* stop, std::string caFile)
    : m_state(std::make_unique<State>(State{stop, std::move(caFile), s->frecv})) {
    s->user = m_state.get();
    s->frecv = &StoppableRecv;
    s->fopen = &StoppableOpen;
}

CSoapTransport::~CSoapTransport() = default;
