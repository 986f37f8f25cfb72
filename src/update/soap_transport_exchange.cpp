#include "update/soap_transport.h"

#include "platform/http_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The runtime of this build speaks HTTP over its own sockets without TLS; each call here is one exchange of
// the system's (platform/http_exchange.h) instead, for http and https alike: the runtime hands over the
// head's lines and the envelope, and is given back a status line and the body.

namespace {

// The service's answers are lists of a few versions; the envelope we send is smaller still.
constexpr std::uint64_t kMaxReplyBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxRequestBytes = 1024 * 1024;
// What the runtime sees as the call's socket: the exchange has none of its own to show.
const SOAP_SOCKET kExchangeSocket = static_cast<SOAP_SOCKET>(1);

} // namespace

struct CSoapTransport::State {
    const platform::StopSignal* stop;
    platform::HttpExchange exchange;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sent = false;
    // The runtime's error for a failed exchange, given again when the call closes: a failure in the middle
    // of the body reaches the parser as the end of input, which it reports as such.
    int failure = SOAP_OK;
    // The status line handed to the runtime ahead of the body, so that it reads an HTTP answer (fparse).
    std::string head;
    std::size_t headGiven = 0;
    // The service's host, and its host and port, as a cause names them.
    std::string host;
    std::string peer;
    // Why the last exchange failed, kept past its close.
    platform::NetFailureCause cause;
};

namespace {

CSoapTransport::State& Self(soap* s) {
    return *static_cast<CSoapTransport::State*>(s->user);
}

// A time-out as the runtime is given it: seconds, or microseconds when negative; zero is none.
int LimitMs(int timeout) {
    return timeout > 0 ? timeout * 1000 : timeout < 0 ? -timeout / 1000 : -1;
}

SOAP_SOCKET Open(soap* s, const char* endpoint, const char* host, int port) {
    CSoapTransport::State& self = Self(s);
    self.host = host ? host : "";
    self.peer = self.host + ":" + std::to_string(port);
    self.cause = {};
    self.headers.clear();
    self.body.clear();
    self.sent = false;
    self.failure = SOAP_OK;
    self.head.clear();
    self.headGiven = 0;
    platform::HttpExchangeTarget target;
    target.url = endpoint ? endpoint : "";
    target.connectTimeoutMs = LimitMs(s->connect_timeout);
    target.ioTimeoutMs = LimitMs(s->recv_timeout);
    target.maxReplyBytes = kMaxReplyBytes;
    target.stop = self.stop;
    if (!self.exchange.Open(target)) {
        soap_set_receiver_error(s, "connect failed", nullptr, SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    return kExchangeSocket;
}

// The request line (a key without value) and the head's end are the exchange's own.
int KeepHeader(soap* s, const char* key, const char* value) {
    if (key && value)
        Self(s).headers.emplace_back(key, value);
    return SOAP_OK;
}

int KeepBody(soap* s, const char* data, size_t size) {
    CSoapTransport::State& self = Self(s);
    if (self.sent || self.body.size() + size > kMaxRequestBytes)
        return s->error = SOAP_EOM;
    self.body.append(data, size);
    return SOAP_OK;
}

// What the exchange's failure tells of its cause, named by the host or the host and port. An HTTP status is
// told by the session (CSoapSession::Failure).
platform::NetFailureCause CauseOf(const CSoapTransport::State& self) {
    const platform::NetFailure kind = self.exchange.Cause();
    switch (kind) {
    case platform::NetFailure::HostNotFound:
    case platform::NetFailure::TlsFailed:
        return {kind, self.host};
    case platform::NetFailure::Refused:
    case platform::NetFailure::TimedOut:
        return {kind, self.peer};
    case platform::NetFailure::None:
    case platform::NetFailure::ProxyFailed:
    case platform::NetFailure::HttpStatus:
        break;
    }
    return {};
}

// Sets the runtime's error for a failed exchange as its own transport would: a connect or TLS failure by
// its code, a stop or a silent peer as the end of input.
size_t Failed(soap* s) {
    CSoapTransport::State& self = Self(s);
    s->errnum = static_cast<int>(self.exchange.SystemCode());
    self.cause = CauseOf(self);
    switch (self.exchange.Failure()) {
    case platform::HttpExchangeFailure::Tls:
        self.failure = soap_set_receiver_error(s, "SSL/TLS error", "handshake refused", SOAP_SSL_ERROR);
        break;
    case platform::HttpExchangeFailure::Unusable:
    case platform::HttpExchangeFailure::Connect:
        self.failure = soap_set_receiver_error(s, "connect failed", nullptr, SOAP_TCP_ERROR);
        break;
    case platform::HttpExchangeFailure::TooLarge:
        self.failure = soap_set_receiver_error(s, "answer too large", nullptr, SOAP_LENGTH);
        break;
    default:
        break;
    }
    return 0;
}

size_t Receive(soap* s, char* buffer, size_t length) {
    CSoapTransport::State& self = Self(s);
    if (!self.sent) {
        self.sent = true;
        if (!self.exchange.Send(self.headers, self.body))
            return Failed(s);
        self.head = "HTTP/1.1 " + std::to_string(self.exchange.Status()) + "\r\n\r\n";
    }
    if (self.headGiven < self.head.size()) {
        const size_t size = std::min(length, self.head.size() - self.headGiven);
        std::memcpy(buffer, self.head.data() + self.headGiven, size);
        self.headGiven += size;
        return size;
    }
    const std::ptrdiff_t got = self.exchange.Read(buffer, length);
    return got < 0 ? Failed(s) : static_cast<size_t>(got);
}

// The status line the first read handed over; WinINet has parsed the head it stands for, and the body
// comes without its framing, so it is read to its end. Answers as the runtime's own parser does.
int SkipParsedHead(soap* s) {
    char line[64];
    do {
        if (soap_getline(s, line, sizeof line))
            return s->error;
    } while (line[0] != '\0');
    const int status = Self(s).exchange.Status();
    s->status = static_cast<unsigned short>(status);
    s->length = 0;
    s->keep_alive = 0;
    const bool readBody = (status >= 200 && status <= 299) || status == 400 || status == 500;
    return s->error = readBody ? SOAP_OK : status;
}

int Close(soap* s) {
    CSoapTransport::State& self = Self(s);
    self.exchange.Close();
    s->socket = SOAP_INVALID_SOCKET;
    return std::exchange(self.failure, SOAP_OK);
}

int NoSocketClose(soap*, SOAP_SOCKET) {
    return SOAP_OK;
}

int NoSocketShutdown(soap*, SOAP_SOCKET, int) {
    return SOAP_OK;
}

} // namespace

CSoapTransport::CSoapTransport(soap* s, const platform::StopSignal* stop, std::string)
    : m_state(std::make_unique<State>()) {
    m_state->stop = stop;
    s->user = m_state.get();
    s->fopen = &Open;
    s->fposthdr = &KeepHeader;
    s->fsend = &KeepBody;
    s->frecv = &Receive;
    s->fparse = &SkipParsedHead;
    s->fclose = &Close;
    s->fclosesocket = &NoSocketClose;
    s->fshutdownsocket = &NoSocketShutdown;
}

CSoapTransport::~CSoapTransport() = default;

platform::NetFailureCause CSoapTransport::Failure() const {
    return m_state->cause;
}
