#include "platform/tcp_connect.h"

#include "platform/tcp_connect_native.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

namespace {

// Winsock is started once for the whole run and never cleaned up: a call may still be under way on a
// lookup thread while the program ends.
bool WinsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

} // namespace

bool ResolveTcp(const std::string& host, int port, std::vector<TcpAddress>& addresses) {
    if (!WinsockStarted())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &result) != 0)
        return false;
    addresses = CopyTcpAddresses(result);
    freeaddrinfo(result);
    return true;
}

int StartTcpConnect(const TcpAddress& address, bool& pending) {
    pending = false;
    // Not inherited by the programs the tool starts.
    const SOCKET s = WSASocketW(address.family, address.type, address.protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return -1;
    const int fd = static_cast<int>(s);
    if (!SetSocketNonBlocking(fd, true)) {
        closesocket(s);
        return -1;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                static_cast<int>(address.length)) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(s);
            return -1;
        }
        pending = true;
    }
    return fd;
}

bool TcpConnectSucceeded(int fd) {
    int error = 0;
    int size = sizeof error;
    return getsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                      &size) == 0 &&
           error == 0;
}

bool SetSocketNonBlocking(int fd, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    return ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &mode) == 0;
}

void CloseSocket(int fd) {
    closesocket(static_cast<SOCKET>(fd));
}

// Windows has no SIGPIPE: a write to a closed connection fails with an error.
void IgnoreBrokenPipeSignal() {}

} // namespace platform
