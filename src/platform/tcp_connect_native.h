#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

// Used only by the sources of this folder: the system calls below the steps of tcp_connect.cpp (Linux; the
// Windows build reaches the service through WinINet).

// One address of a name lookup, as the system's connect takes it.
struct TcpAddress {
    int family = 0;
    int type = 0;
    int protocol = 0;
    // Room for any socket address the system has (sockaddr_storage is 128 bytes on both systems).
    alignas(std::max_align_t) std::array<unsigned char, 128> bytes{};
    std::size_t length = 0;
};

// The addresses of the system's lookup answer (an addrinfo list: the same record on both systems, from
// different headers).
template <typename AddressInfo> std::vector<TcpAddress> CopyTcpAddresses(const AddressInfo* list) {
    std::vector<TcpAddress> addresses;
    for (const AddressInfo* a = list; a; a = a->ai_next) {
        TcpAddress address;
        if (a->ai_addrlen > address.bytes.size())
            continue;
        address.family = a->ai_family;
        address.type = a->ai_socktype;
        address.protocol = a->ai_protocol;
        address.length = a->ai_addrlen;
        std::memcpy(address.bytes.data(), a->ai_addr, a->ai_addrlen);
        addresses.push_back(address);
    }
    return addresses;
}

// The system's lookup of a TCP service; blocks until it answers. False when the name is unknown or the
// network stack cannot be used.
bool ResolveTcp(const std::string& host, int port, std::vector<TcpAddress>& addresses);
// A non-blocking socket, not inherited by the programs the tool starts, whose connect to `address` has begun
// (pending: it is under way) or ended; -1 when it failed at once (refused: the host refused it).
int StartTcpConnect(const TcpAddress& address, bool& pending, bool& refused);
// After the socket became writable: whether its connect succeeded (refused: the host refused it).
bool TcpConnectSucceeded(int fd, bool& refused);

} // namespace platform
