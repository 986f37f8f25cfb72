#include "update/soap_transport.h"

#include "update/soap_tls.h"

#include "platform/proxy_settings.h"
#include "platform/proxy_tunnel.h"
#include "platform/stop_signal.h"
#include "platform/tcp_connect.h"

#include <optional>

struct CSoapTransport::State {
    const platform::StopSignal* stop;
    std::string caFile;
    size_t (*plainRecv)(soap*, char*, size_t) = nullptr;
    // The runtime writes a plain http request in the proxy's form while its proxy_host is set; it points
    // here.
    std::string proxyHost;
    std::string peer; // host:port of the service, as messages name it
    platform::NetFailureCause failure;
};

namespace {

// A time-out as the runtime is given it: seconds, or microseconds when negative; zero is none.
int LimitMs(int timeout) {
    return timeout > 0 ? timeout * 1000 : timeout < 0 ? -timeout / 1000 : -1;
}

platform::NetFailureCause CauseOf(platform::ConnectResult result, const std::string& host,
                                  const std::string& hostAndPort) {
    switch (result) {
    case platform::ConnectResult::Refused:
        return {platform::NetFailure::Refused, hostAndPort};
    case platform::ConnectResult::NotFound:
        return {platform::NetFailure::HostNotFound, host};
    case platform::ConnectResult::TimedOut:
        return {platform::NetFailure::TimedOut, hostAndPort};
    default:
        return {};
    }
}

SOAP_SOCKET Failed(soap* s, CSoapTransport::State& self, platform::NetFailureCause cause) {
    self.failure = std::move(cause);
    soap_set_receiver_error(s, "connect failed", nullptr, SOAP_TCP_ERROR);
    return SOAP_INVALID_SOCKET;
}

// Through the environment's proxy when it names one for the endpoint (proxy_settings.h), as the downloads
// go. The runtime's own lookup, connect and handshake block until their time-outs, whatever the stop signal
// says: ours end at a stop.
SOAP_SOCKET StoppableOpen(soap* s, const char* endpoint, const char* host, int port) {
    auto& self = *static_cast<CSoapTransport::State*>(s->user);
    self.failure = {};
    const int limitMs = LimitMs(s->connect_timeout);
    const std::string name = host ? host : "";
    self.peer = name + ":" + std::to_string(port);
    const bool secure = endpoint && soap_tag_cmp(endpoint, "https:*") == 0;
    const std::optional<platform::ProxyServer> proxy =
        platform::ProxyFor(endpoint ? endpoint : "", platform::ReadProxyEnvironment());
    s->proxy_host = nullptr;
    int fd = -1;
    if (proxy) {
        const platform::NetFailureCause proxyFailed{platform::NetFailure::ProxyFailed, proxy->HostAndPort()};
        // Only an HTTP proxy is spoken to.
        if (proxy->scheme != "http" || proxy->host.empty())
            return Failed(s, self, proxyFailed);
        const platform::ConnectResult connect =
            platform::ConnectUnlessStopped(proxy->host, proxy->port, limitMs, self.stop, fd);
        if (connect != platform::ConnectResult::Connected)
            return Failed(s, self,
                          connect == platform::ConnectResult::Stopped ? platform::NetFailureCause{}
                                                                      : proxyFailed);
        if (secure) {
            int status = 0;
            const platform::TunnelResult tunnel =
                platform::OpenProxyTunnel(fd, name, port, limitMs, self.stop, status);
            if (tunnel != platform::TunnelResult::Open) {
                platform::CloseSocket(fd);
                return Failed(s, self,
                              tunnel == platform::TunnelResult::Stopped ? platform::NetFailureCause{}
                                                                        : proxyFailed);
            }
        } else {
            // The request line then names the whole endpoint, as a proxy needs it.
            self.proxyHost = proxy->host;
            s->proxy_host = self.proxyHost.c_str();
            s->proxy_port = proxy->port;
        }
    } else {
        const platform::ConnectResult connect =
            platform::ConnectUnlessStopped(name, port, limitMs, self.stop, fd);
        if (connect != platform::ConnectResult::Connected)
            return Failed(s, self, CauseOf(connect, name, self.peer));
    }
    bool timedOut = false;
    if (secure && !StartTls(s, fd, name, self.caFile, limitMs, self.stop, timedOut)) {
        if (!(self.stop && self.stop->Raised()))
            self.failure = timedOut ? platform::NetFailureCause{platform::NetFailure::TimedOut, self.peer}
                                    : platform::NetFailureCause{platform::NetFailure::TlsFailed, name};
        platform::CloseSocket(fd);
        return SOAP_INVALID_SOCKET;
    }
    return fd;
}

size_t StoppableRecv(soap* s, char* buffer, size_t length) {
    auto& self = *static_cast<CSoapTransport::State*>(s->user);
    // Stopped, or silent for the whole receive time: the end of input, as the runtime's own read ends a
    // timed-out wait (waiting in it again would double the time). Bytes that TLS already decrypted are no
    // longer on the socket.
    if (!TlsBytesPending(s)) {
        const platform::StopWait wait = platform::WaitReadableUnlessStopped(
            static_cast<int>(s->socket), LimitMs(s->recv_timeout), self.stop);
        if (wait != platform::StopWait::Ready) {
            if (wait == platform::StopWait::TimedOut)
                self.failure = {platform::NetFailure::TimedOut, self.peer};
            s->errnum = 0;
            return 0;
        }
    }
    return self.plainRecv(s, buffer, length);
}

} // namespace

CSoapTransport::CSoapTransport(soap* s, const platform::StopSignal* stop, std::string caFile)
    : m_state(std::make_unique<State>(State{stop, std::move(caFile), s->frecv, {}, {}, {}})) {
    s->user = m_state.get();
    s->frecv = &StoppableRecv;
    s->fopen = &StoppableOpen;
}

CSoapTransport::~CSoapTransport() = default;

platform::NetFailureCause CSoapTransport::Failure() const {
    return m_state->failure;
}
