#pragma once

#include "platform/net_failure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class StopSignal;

// Where one POST goes and how long it may take. An https peer is verified by the system (its authorities,
// the host name, the validity dates); one that fails is a failed exchange, never a plain one. The system's
// proxy settings apply. Redirects are not followed: a 3xx status is the answer.
struct HttpExchangeTarget {
    std::string url;
    // The connect and the TLS handshake; negative: no limit.
    int connectTimeoutMs = 3000;
    // From the moment the request has gone out: the wait for the answer and its whole body; negative: no
    // limit.
    int ioTimeoutMs = 30000;
    // A body that grows beyond this ends the exchange as failed.
    std::uint64_t maxReplyBytes = 1 << 20;
    // Ends every wait at once when raised.
    const StopSignal* stop = nullptr;
};

enum class HttpExchangeFailure {
    None,
    Unusable, // not an http(s) URL, or the system's calls could not be set up
    Connect,  // no connection within the connect limit (name, refusal, time)
    Tls,      // the peer's certificate or the handshake was refused
    TimedOut, // the answer or its body took longer than the io limit
    Stopped,  // the stop signal was raised
    TooLarge, // the body grew beyond maxReplyBytes
    Broken,   // the connection failed after the request went out
};

// One HTTP POST: Open() sets it up without any traffic, Send() sends the request and waits for the answer's
// head, Read() hands on its body. Used by one thread at a time.
class HttpExchange {
public:
    HttpExchange();
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Ends an exchange still open, then prepares this one.
    bool Open(const HttpExchangeTarget& target);
    // Header lines as name and value. Host, Content-Length, Connection and Transfer-Encoding are the
    // transport's own (the body is sent whole) and are left out.
    bool Send(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view body);
    // The answer's status (after a successful Send()).
    int Status() const;
    // Up to `size` bytes of the body, without its transfer framing; 0 at its end, -1 on a failure.
    std::ptrdiff_t Read(char* data, std::size_t size);
    void Close();

    HttpExchangeFailure Failure() const;
    // The system's code of the failure, when it gave one (WinINet's 12xxx on Windows); 0 otherwise.
    std::uint32_t SystemCode() const;
    // What the failure tells of its cause, for the user's message; None when it tells nothing more. A proxy
    // of the system's settings that fails is not told apart from the server (the system does not say).
    NetFailure Cause() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
