/*
 * Backs the loopback test server with POSIX sockets and OpenSSL. Listen yields the listening
 * descriptor, and LoadTls turns a certificate and key into the context that AcceptTls needs for an
 * accepted connection. The ssl record then picks the path: Receive and Send go through OpenSSL
 * when it is set and straight to the socket when it is null. EndTls has to run before
 * CloseConnection, because its closing message still travels over the descriptor.
 */
#include "loopback_server.h"
#include "loopback_socket.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace loopback {

namespace {

constexpr int kHandshakeLimitSec = 2;

} // namespace

int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address holds port 0 at bind, so the system picks a free port; getsockname then
    // overwrites it with the port picked.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

void CloseListener(int fd) {
    ::close(fd);
}

ssl_ctx_st* LoadTls(const TlsIdentity& identity) {
    if (identity.certificateFile.empty())
        return nullptr;
    ::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test program
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, identity.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, identity.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("loopback server: cannot load the TLS identity");
    }
    return context;
}

void FreeTls(ssl_ctx_st* context) {
    SSL_CTX_free(context);
}

bool WaitReadable(int fd, int ms) {
    // poll gives 0 on a time-out and -1 on an error; both read as not readable.
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, ms) > 0;
}

int Accept(int listenFd) {
    return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

ssl_st* AcceptTls(ssl_ctx_st* context, int fd) {
    // The limit stays on the socket after the handshake, so a later blocking receive also gives up
    // after 2 seconds without data.
    const timeval limit{kHandshakeLimitSec, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* tls = SSL_new(context);
    if (!tls || SSL_set_fd(tls, fd) != 1 || SSL_accept(tls) != 1) {
        SSL_free(tls);
        return nullptr;
    }
    return tls;
}

void EndTls(ssl_st* tls) {
    if (tls) {
        SSL_shutdown(tls);
        SSL_free(tls);
    }
}

// poll does not see these bytes, so a wait on the descriptor could time out while they are ready
// to read.
bool TlsPending(ssl_st* tls) {
    return tls && SSL_pending(tls) > 0;
}

long Receive(int fd, ssl_st* tls, char* buffer, std::size_t size) {
    return tls ? SSL_read(tls, buffer, static_cast<int>(size)) : ::recv(fd, buffer, size, 0);
}

long Send(int fd, ssl_st* tls, const char* data, std::size_t size) {
    return tls ? SSL_write(tls, data, static_cast<int>(size)) : ::send(fd, data, size, MSG_NOSIGNAL);
}

void CloseConnection(int fd) {
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

} // namespace loopback
