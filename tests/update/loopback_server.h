#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, serving one connection at a time on its own
// thread, for the service and download tests. Each connection carries one request and is closed after the
// handler's answer. With a certificate and key (PEM files), it speaks HTTPS.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string head; // request line and headers
    std::string body;
};

class LoopbackServer;

struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

// The answering side of one connection.
class LoopbackPeer {
public:
    bool Send(std::string_view bytes);
    // Waits, but ends early when the server is stopping, so that a stalled answer never holds a test.
    void Pause(std::chrono::milliseconds time);

private:
    friend class LoopbackServer;

    struct TlsIdentity {
        std::string certificateFile;
        std::string keyFile;
    };
    LoopbackPeer(LoopbackServer& server, int fd, ssl_st* tls) : m_server(server), m_fd(fd), m_tls(tls) {}
    LoopbackServer& m_server;
    int m_fd;
    ssl_st* m_tls;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const HttpRequest&, LoopbackPeer&)>;

    explicit LoopbackServer(Handler handler, const TlsIdentity& tls = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<HttpRequest> Requests() const;

private:
    friend class LoopbackPeer;
    void Run();
    bool ReadRequest(int fd, ssl_st* tls, HttpRequest& request);
    void Serve(int fd);

    Handler m_handler;
    ssl_ctx_st* m_tls = nullptr;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<HttpRequest> m_requests;
    std::thread m_thread;
};

// Fills the request's head, method and target from its head (request line and headers); returns its
// Content-Length (0 without one).
size_t ParseRequestHead(const std::string& head, HttpRequest& request);

// A complete HTTP answer with a Content-Length; extra header lines end in "\r\n".
std::string HttpAnswer(int status, const std::string& body, const std::string& extraHeaders = "");
