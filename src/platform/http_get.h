#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class StopSignal;

// What one GET is asked to do. Redirects are followed (at most ten); one that starts on https:// never goes
// on over plain http. An https peer is verified against the system's authorities, with its host name; a peer
// that fails is a failed connection, never a fall-back to http. Linux asks for TLS 1.2 at least; Windows
// speaks what its administrator allows. Linux goes through the environment's proxy for the URL
// (proxy_settings.h), as the service query does; Windows through the system's, as WinINet keeps it.
struct HttpGetRequest {
    std::string url;
    int connectTimeoutMs = 3000;
    // Extra authorities (PEM) trusted besides the system's; empty: none. Linux only: Windows verifies
    // against the system's store, which its administrator extends.
    std::string caFile;
    // Ends the transfer at once when raised, in the connect as in a read.
    const StopSignal* stop = nullptr;
};

// The receiving side of a GET, called on the caller's thread in the order the response arrives.
class HttpGetReceiver {
public:
    virtual ~HttpGetReceiver() = default;
    // One header line without its line end; a status line ("HTTP/1.1 302 Found") starts the headers of a
    // response, so after a redirect the lines of the next response follow.
    virtual void Header(std::string_view line) = 0;
    // Body bytes of the final response, whose status is given; false ends the transfer as failed.
    virtual bool Body(int status, const char* data, std::size_t size) = 0;
    // Called now and then while the transfer runs, also while nothing arrives (about once a second at the
    // least), with the body bytes received so far; false ends the transfer as failed.
    virtual bool KeepGoing(std::uint64_t received) = 0;
};

// Runs the GET; true when the final response's body was received to its end without a failure, a refusal of
// the receiver or a stop.
bool HttpGet(const HttpGetRequest& request, HttpGetReceiver& receiver);

} // namespace platform
