#pragma once

#include <cstddef>

struct ssl_st;
struct ssl_ctx_st;
struct TlsIdentity;

// Each system's socket and TLS calls below the loopback server (loopback_server.cpp). Descriptors are ints
// (on Windows a SOCKET's value); without TLS the ssl records are null.
namespace loopback {

// A listening socket on 127.0.0.1 with an ephemeral port; -1 when the system refused.
int Listen(int& port);
void CloseListener(int fd);
// A server context for the identity; null without one. Throws when the identity cannot be used.
ssl_ctx_st* LoadTls(const TlsIdentity& identity);
void FreeTls(ssl_ctx_st* context);
bool WaitReadable(int fd, int ms);
int Accept(int listenFd);
// The handshake of an accepted connection; null when it failed.
ssl_st* AcceptTls(ssl_ctx_st* context, int fd);
void EndTls(ssl_st* tls);
// Bytes that TLS has already taken off the socket.
bool TlsPending(ssl_st* tls);
// Bytes received or sent, 0 or less when the connection failed or ended.
long Receive(int fd, ssl_st* tls, char* buffer, std::size_t size);
long Send(int fd, ssl_st* tls, const char* data, std::size_t size);
// Ends the connection after the answer: the peer reads to its end.
void CloseConnection(int fd);

} // namespace loopback
