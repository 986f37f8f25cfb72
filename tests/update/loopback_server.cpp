#include "loopback_server.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kReadLimitMs = 2000;

} // namespace

bool LoopbackPeer::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = m_tls ? SSL_write(m_tls, bytes.data(), static_cast<int>(bytes.size()))
                                   : ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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
    if (!tls.certificateFile.empty()) {
        ::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test program
        m_tls = SSL_CTX_new(TLS_server_method());
        if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, tls.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("loopback server: cannot load the TLS identity");
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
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
    ::close(m_listen);
    SSL_CTX_free(m_tls);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

std::vector<HttpRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::Run() {
    while (!m_stop) {
        pollfd waiting{m_listen, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Serve(fd);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

void LoopbackServer::Serve(int fd) {
    SSL* tls = nullptr;
    if (m_tls) {
        // A client that refuses the certificate ends the handshake; one that stalls is given up on.
        const timeval limit{kReadLimitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        tls = SSL_new(m_tls);
        if (!tls || SSL_set_fd(tls, fd) != 1 || SSL_accept(tls) != 1) {
            SSL_free(tls);
            return;
        }
    }
    HttpRequest request;
    if (ReadRequest(fd, tls, request)) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        LoopbackPeer peer(*this, fd, tls);
        m_handler(request, peer);
    }
    if (tls) {
        SSL_shutdown(tls);
        SSL_free(tls);
    }
}

bool LoopbackServer::ReadRequest(int fd, ssl_st* tls, HttpRequest& request) {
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
        pollfd readable{fd, POLLIN, 0};
        if (!(tls && SSL_pending(tls) > 0) && ::poll(&readable, 1, kReadLimitMs) <= 0)
            return false;
        const ssize_t got = tls ? SSL_read(tls, buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
}
