#include "platform/http_exchange.h"

#include "platform/ascii_case.h"
#include "platform/stop_signal.h"
#include "platform/wide_text_win32.h"
#include "platform/wininet_request_win32.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The certificate and handshake refusals; anything else before the request went out is a failed connect.
bool IsTlsError(DWORD code) {
    switch (code) {
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
        return true;
    default:
        return false;
    }
}

// WinINet frames the body itself and speaks for the connection.
bool IsTransportHeader(std::string_view name) {
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding"})
        if (EqualNoCase(name, own))
            return true;
    return false;
}

bool Past(Clock::time_point since, int limitMs) {
    return limitMs >= 0 && Clock::now() - since > std::chrono::milliseconds(limitMs);
}

} // namespace

struct HttpExchange::State {
    HttpExchangeTarget target;
    CrackedUrl url;
    // In the order they close: the request, its connection, the root.
    InternetHandle root;
    InternetHandle connection;
    std::optional<WinRequest> request;

    Clock::time_point started;
    std::optional<Clock::time_point> sentAt;
    // Noted while the request is still open: a give-up closes it.
    bool connected = false;
    bool timedOut = false;
    std::uint64_t received = 0;
    // What the last piece still holds beyond the room of the read that fetched it.
    const char* pending = nullptr;
    DWORD pendingSize = 0;
    int status = 0;
    HttpExchangeFailure failure = HttpExchangeFailure::None;
    DWORD code = 0;

    // The connect limit until the request has gone out, then the io limit for the answer and its body.
    bool KeepGoing() {
        connected = connected || (request && request->Connected());
        if (!sentAt && request && request->Sent())
            sentAt = Clock::now();
        timedOut = sentAt ? Past(*sentAt, target.ioTimeoutMs) : Past(started, target.connectTimeoutMs);
        return !timedOut;
    }

    bool Fail(HttpExchangeFailure why, DWORD systemCode = 0) {
        failure = why;
        code = systemCode;
        request.reset();
        return false;
    }

    // Why the last call on the request failed.
    bool Failed() {
        const DWORD last = request->LastError();
        KeepGoing();
        if (target.stop && target.stop->Raised())
            return Fail(HttpExchangeFailure::Stopped);
        if (sentAt || request->Sent())
            return Fail(timedOut ? HttpExchangeFailure::TimedOut : HttpExchangeFailure::Broken, last);
        // A connection that stands but ends before the request went out ended in its handshake.
        const bool handshake = url.scheme == INTERNET_SCHEME_HTTPS && connected;
        return Fail(IsTlsError(last) || handshake ? HttpExchangeFailure::Tls : HttpExchangeFailure::Connect,
                    last);
    }
};

HttpExchange::HttpExchange() : m_state(std::make_unique<State>()) {}

HttpExchange::~HttpExchange() = default;

bool HttpExchange::Open(const HttpExchangeTarget& target) {
    Close();
    State& s = *m_state;
    s.target = target;
    if (!CrackHttpUrl(Widen(target.url), s.url) || !OpenAsyncRoot(s.root, target.connectTimeoutMs))
        return s.Fail(HttpExchangeFailure::Unusable, GetLastError());
    // No context: only the request's call-backs are ours.
    s.connection.Reset(InternetConnectW(s.root.h, s.url.host.c_str(), s.url.port, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0));
    if (!s.connection.h)
        return s.Fail(HttpExchangeFailure::Unusable, GetLastError());
    // A redirect is the caller's answer: WinINet's own could go on over plain http.
    DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES |
                  INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD;
    if (s.url.scheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    s.request.emplace(target.stop, [&s] { return s.KeepGoing(); });
    if (!s.request->Ready() || !s.request->Open(s.connection.h, L"POST", s.url.object, flags))
        return s.Fail(HttpExchangeFailure::Unusable, GetLastError());
    return true;
}

bool HttpExchange::Send(const std::vector<std::pair<std::string, std::string>>& headers,
                        std::string_view body) {
    State& s = *m_state;
    if (!s.request)
        return false;
    std::wstring lines;
    for (const auto& [name, value] : headers) {
        // A line break in a value would start a header of its own.
        if (IsTransportHeader(name) || name.find_first_of("\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        lines += Widen(name + ": " + value + "\r\n");
    }
    if (!lines.empty() &&
        !HttpAddRequestHeadersW(s.request->Handle(), lines.c_str(), static_cast<DWORD>(lines.size()),
                                HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
        return s.Fail(HttpExchangeFailure::Unusable, GetLastError());
    s.started = Clock::now();
    if (!s.request->Send(body))
        return s.Failed();
    if (!s.sentAt)
        s.sentAt = Clock::now();
    s.status = StatusCode(s.request->Handle());
    return true;
}

int HttpExchange::Status() const {
    return m_state->status;
}

std::ptrdiff_t HttpExchange::Read(char* data, std::size_t size) {
    State& s = *m_state;
    if (!s.request)
        return -1;
    if (s.pendingSize == 0) {
        if (!s.request->ReadSome(s.pending, s.pendingSize)) {
            s.Failed();
            return -1;
        }
        s.received += s.pendingSize;
        if (s.received > s.target.maxReplyBytes) {
            s.Fail(HttpExchangeFailure::TooLarge);
            return -1;
        }
        // A peer that trickles keeps each wait short, but not the whole body.
        if (!s.KeepGoing()) {
            s.Fail(HttpExchangeFailure::TimedOut);
            return -1;
        }
    }
    const DWORD given = static_cast<DWORD>(std::min<std::size_t>(size, s.pendingSize));
    std::memcpy(data, s.pending, given);
    s.pending += given;
    s.pendingSize -= given;
    return static_cast<std::ptrdiff_t>(given);
}

void HttpExchange::Close() {
    State& s = *m_state;
    s.request.reset();
    s.connection.Reset();
    s.root.Reset();
    s.sentAt.reset();
    s.connected = false;
    s.timedOut = false;
    s.received = 0;
    s.pendingSize = 0;
    s.status = 0;
    s.failure = HttpExchangeFailure::None;
    s.code = 0;
}

HttpExchangeFailure HttpExchange::Failure() const {
    return m_state->failure;
}

std::uint32_t HttpExchange::SystemCode() const {
    return m_state->code;
}

NetFailure HttpExchange::Cause() const {
    switch (m_state->failure) {
    case HttpExchangeFailure::Tls:
        return NetFailure::TlsFailed;
    case HttpExchangeFailure::TimedOut:
        return NetFailure::TimedOut;
    case HttpExchangeFailure::Connect:
        // Our own limit may have ended a connect the system was still trying.
        if (m_state->timedOut || m_state->code == ERROR_INTERNET_TIMEOUT)
            return NetFailure::TimedOut;
        if (m_state->code == ERROR_INTERNET_NAME_NOT_RESOLVED)
            return NetFailure::HostNotFound;
        if (m_state->code == ERROR_INTERNET_CANNOT_CONNECT)
            return NetFailure::Refused;
        break;
    case HttpExchangeFailure::None:
    case HttpExchangeFailure::Unusable:
    case HttpExchangeFailure::Stopped:
    case HttpExchangeFailure::TooLarge:
    case HttpExchangeFailure::Broken:
        break;
    }
    return NetFailure::None;
}

} // namespace platform
