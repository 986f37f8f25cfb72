/*
 * Implements the connect steps with Linux sockets. ResolveTcp yields addresses, StartTcpConnect
 * begins a connect to one of them, and TcpConnectSucceeded reads the outcome once a pending socket
 * has become writable.
 */
#include "platform/tcp_connect.h"

#include "platform/tcp_connect_native.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

bool ResolveTcp(const std::string& host, int port, std::vector<TcpAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &result) != 0)
        return false;
    addresses = CopyTcpAddresses(result);
    freeaddrinfo(result);
    return true;
}

int StartTcpConnect(const TcpAddress& address, bool& pending, bool& refused) {
    pending = false;
    refused = false;
    // Setting both flags at creation leaves no moment in which a program started by another thread
    // could inherit the socket.
    const int s = socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
    if (s < 0)
        return -1;
    if (connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                static_cast<socklen_t>(address.length)) != 0) {
        if (errno != EINPROGRESS) {
            // errno is read before close, which may overwrite it.
            refused = errno == ECONNREFUSED;
            close(s);
            return -1;
        }
        pending = true;
    }
    return s;
}

bool TcpConnectSucceeded(int fd, bool& refused) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so this one read has to serve both results.
    const bool read = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0;
    refused = read && error == ECONNREFUSED;
    return read && error == 0;
}

bool SetSocketNonBlocking(int fd, bool nonBlocking) {
    const int flags = fcntl(fd, F_GETFL);
    // Changes only O_NONBLOCK and keeps the other status flags.
    return flags >= 0 && fcntl(fd, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

void CloseSocket(int fd) {
    close(fd);
}

void IgnoreBrokenPipeSignal() {
    signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
