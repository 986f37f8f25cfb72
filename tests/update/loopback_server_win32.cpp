#include "loopback_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

// The Windows build's loopback server: the same plain HTTP, over Winsock. Its runtime has no TLS, so neither
// has the server.

namespace {

constexpr int kReadLimitMs = 2000;

SOCKET Socket(int fd) {
    return static_cast<SOCKET>(fd);
}

bool WaitReadable(SOCKET s, int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &limit) > 0;
}

} // namespace

bool LoopbackPeer::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ::send(Socket(m_fd), bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

void LoopbackPeer::Pause(std::chrono::milliseconds time) {
    std::unique_lock lock(m_server.m_mutex);
    m_server.m_stopped.wait_for(lock, time, [this] { return m_server.m_stop.load(); });
}

LoopbackServer::LoopbackServer(Handler handler, const TlsIdentity& tls) : m_handler(std::move(handler)) {
    if (!tls.certificateFile.empty())
        throw std::runtime_error("loopback server: no TLS in the Windows build");
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("loopback server: no Winsock");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 16) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    m_listen = static_cast<int>(s);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
    ::closesocket(Socket(m_listen));
    WSACleanup();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::Run() {
    while (!m_stop) {
        if (!WaitReadable(Socket(m_listen), 20))
            continue;
        const SOCKET s = ::accept(Socket(m_listen), nullptr, nullptr);
        if (s == INVALID_SOCKET)
            continue;
        Serve(static_cast<int>(s));
        ::shutdown(s, SD_SEND);
        ::closesocket(s);
    }
}

void LoopbackServer::Serve(int fd) {
    HttpRequest request;
    if (!ReadRequest(fd, nullptr, request))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    LoopbackPeer peer(*this, fd, nullptr);
    m_handler(request, peer);
}

bool LoopbackServer::ReadRequest(int fd, ssl_st*, HttpRequest& request) {
    std::string data;
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    char buffer[8192];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos)
                wanted = ParseRequestHead(data.substr(0, headEnd + 2), request);
        }
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) {
            request.body = data.substr(headEnd + 4, wanted);
            return true;
        }
        if (!WaitReadable(Socket(fd), kReadLimitMs))
            return false;
        const int got = ::recv(Socket(fd), buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
}
