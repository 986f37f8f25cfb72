/*
 * Maps the loopback server's int descriptors onto Winsock handles. Listen starts Winsock and
 * CloseListener ends it, so a successful Listen needs one CloseListener, after the accepted
 * connections are closed. The TLS calls just complete the shared interface: LoadTls accepts an
 * empty identity and gives a null context, and the others do nothing or report that there is
 * nothing.
 */
#include "loopback_server.h"
#include "loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

// The Windows build's socket calls: the same plain HTTP, over Winsock. The test build has no TLS library for
// Windows, so neither has the server.

namespace loopback {

namespace {

SOCKET Socket(int fd) {
    return static_cast<SOCKET>(fd);
}

} // namespace

int Listen(int& port) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return -1;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 16) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s != INVALID_SOCKET)
            ::closesocket(s);
        // Balances WSAStartup here, since a caller that gets -1 has no descriptor to pass to
        // CloseListener.
        WSACleanup();
        return -1;
    }
    port = ntohs(address.sin_port);
    return static_cast<int>(s);
}

void CloseListener(int fd) {
    ::closesocket(Socket(fd));
    WSACleanup();
}

ssl_ctx_st* LoadTls(const TlsIdentity& identity) {
    if (!identity.certificateFile.empty())
        throw std::runtime_error("loopback server: no TLS in the Windows build");
    return nullptr;
}

void FreeTls(ssl_ctx_st*) {}

bool WaitReadable(int fd, int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Socket(fd), &readable);
    // Splits the milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument. A time-out gives 0 and a failure a negative value, so
    // both read as not readable.
    return select(0, &readable, nullptr, nullptr, &limit) > 0;
}

int Accept(int listenFd) {
    const SOCKET s = ::accept(Socket(listenFd), nullptr, nullptr);
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

ssl_st* AcceptTls(ssl_ctx_st*, int) {
    return nullptr;
}

void EndTls(ssl_st*) {}

bool TlsPending(ssl_st*) {
    return false;
}

long Receive(int fd, ssl_st*, char* buffer, std::size_t size) {
    return ::recv(Socket(fd), buffer, static_cast<int>(size), 0);
}

long Send(int fd, ssl_st*, const char* data, std::size_t size) {
    return ::send(Socket(fd), data, static_cast<int>(size), 0);
}

void CloseConnection(int fd) {
    ::shutdown(Socket(fd), SD_SEND);
    ::closesocket(Socket(fd));
}

} // namespace loopback
