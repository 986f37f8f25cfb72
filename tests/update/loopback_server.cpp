#include "loopback_server.h"

#include "loopback_socket.h"

#include <stdexcept>

namespace {

constexpr int kReadLimitMs = 2000;

} // namespace

bool LoopbackPeer::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const long sent = loopback::Send(m_fd, m_tls, bytes.data(), bytes.size());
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
    m_tls = loopback::LoadTls(tls);
    m_listen = loopback::Listen(m_port);
    if (m_listen < 0) {
        // The destructor does not run when the constructor throws, so the TLS state is freed here.
        loopback::FreeTls(m_tls);
        throw std::runtime_error("loopback server: cannot listen");
    }
    m_thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // Setting the flag under the mutex keeps a pause from checking it just before the change
        // and then missing the wake-up.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    // The thread still uses the listener and the TLS state until it has ended.
    m_thread.join();
    loopback::CloseListener(m_listen);
    loopback::FreeTls(m_tls);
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
        if (!loopback::WaitReadable(m_listen, 20))
            continue;
        const int fd = loopback::Accept(m_listen);
        if (fd < 0)
            continue;
        Serve(fd);
        loopback::CloseConnection(fd);
    }
}

void LoopbackServer::Serve(int fd) {
    // A client that refuses the certificate ends the handshake; one that stalls is given up on.
    ssl_st* tls = nullptr;
    if (m_tls && !(tls = loopback::AcceptTls(m_tls, fd)))
        return;
    HttpRequest request;
    if (ReadRequest(fd, tls, request)) {
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the handler runs, so a client that has its answer finds the request
            // listed.
            m_requests.push_back(request);
        }
        LoopbackPeer peer(*this, fd, tls);
        m_handler(request, peer);
    }
    loopback::EndTls(tls);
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
        // With the blank line found at 50 and a body of 10, the request is complete at 64 bytes.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) {
            request.body = data.substr(headEnd + 4, wanted);
            return true;
        }
        // Bytes already decrypted wait in the TLS layer, where the socket would not show them as
        // readable.
        if (!loopback::TlsPending(tls) && !loopback::WaitReadable(fd, kReadLimitMs))
            return false;
        const long got = loopback::Receive(fd, tls, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
}
