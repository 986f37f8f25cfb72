/*
 * Runs the client side of a TLS handshake on a non-blocking socket, doing the waiting itself
 * between the steps of SSL_connect so that a deadline or a stop can end it. The session stays
 * local until the peer is verified and only then passes to the runtime; a failure before that
 * frees it.
 */
#include "update/soap_tls.h"

#include "platform/stop_signal.h"
#include "platform/tcp_connect.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// A negative time-out means no limit and stays -1. With 5000 ms allowed and 1200 ms gone this
// gives 3800; past the deadline it gives 0, since a negative rest would read as no limit.
int Remaining(Clock::time_point deadline, int timeoutMs) {
    if (timeoutMs < 0)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool Failed(soap* s, const char* why) {
    soap_set_receiver_error(s, "SSL/TLS error", why, SOAP_SSL_ERROR);
    return false;
}

// A literal address is checked against the certificate's IP entries, a name against its DNS entries; only
// a name is sent as the server name.
bool ExpectPeer(SSL* ssl, const std::string& host) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // This succeeds only when the host parses as a literal address, so it also serves as the test
    // for one.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1)
        return true;
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
           SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

} // namespace

bool StartTls(soap* s, int fd, const std::string& host, const std::string& caFile, int timeoutMs,
              const platform::StopSignal* stop, bool& timedOut) {
    timedOut = false;
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        soap_ssl_init();
        platform::IgnoreBrokenPipeSignal();
    });
    // The context holds the trusted authorities: the system's, and the extra file's when one is named.
    if (!s->ctx && soap_ssl_client_context(
                       s, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION | SOAP_TLSv1_2 | SOAP_TLSv1_3, nullptr,
                       nullptr, caFile.empty() ? nullptr : caFile.c_str(), nullptr, nullptr) != SOAP_OK)
        return false;
    SSL* ssl = SSL_new(s->ctx);
    if (!ssl)
        return Failed(s, "no TLS session");
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    // The expected peer must be set before the handshake, which checks the certificate against it.
    // A blocking socket would hold SSL_connect beyond the deadline.
    if (!ExpectPeer(ssl, host) || SSL_set_fd(ssl, fd) != 1 || !platform::SetSocketNonBlocking(fd, true)) {
        SSL_free(ssl);
        return Failed(s, "TLS session set-up failed");
    }
    // Fixed once for the whole handshake, so a peer that trickles bytes cannot renew its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // SSL_get_error also looks at this thread's error queue, where a stale entry would make a
        // mere wait look like a failure.
        ERR_clear_error();
        const int done = SSL_connect(ssl);
        if (done == 1)
            break;
        const int error = SSL_get_error(ssl, done);
        platform::StopWait wait = platform::StopWait::Stopped;
        if (error == SSL_ERROR_WANT_READ)
            wait = platform::WaitReadableUnlessStopped(fd, Remaining(deadline, timeoutMs), stop);
        else if (error == SSL_ERROR_WANT_WRITE)
            wait = platform::WaitWritableUnlessStopped(fd, Remaining(deadline, timeoutMs), stop);
        else {
            // A refused certificate ends here too: a failed connection, never one without TLS.
            const long verify = SSL_get_verify_result(ssl);
            SSL_free(ssl);
            return Failed(s, verify != X509_V_OK ? X509_verify_cert_error_string(verify)
                                                 : "TLS handshake failed");
        }
        if (wait != platform::StopWait::Ready) {
            SSL_free(ssl);
            // A stop leaves this false, so the caller does not take it for a slow peer.
            timedOut = wait == platform::StopWait::TimedOut;
            return Failed(s, wait == platform::StopWait::Stopped ? "stopped" : "TLS handshake timed out");
        }
    }
    // The verify result is also X509_V_OK when the peer sent no certificate, hence the second
    // test.
    if (SSL_get_verify_result(ssl) != X509_V_OK || SSL_get0_peer_certificate(ssl) == nullptr) {
        SSL_free(ssl);
        return Failed(s, "peer not verified");
    }
    s->ssl = ssl;
    return true;
}

// If a read takes 400 bytes of a 1000-byte record, 600 remain here while the socket may stay
// silent; StoppableRecv must not wait then.
bool TlsBytesPending(const soap* s) {
    return s->ssl != nullptr && SSL_pending(s->ssl) > 0;
}
