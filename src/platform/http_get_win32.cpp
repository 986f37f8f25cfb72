#include "platform/http_get.h"

#include "platform/stop_signal.h"
#include "platform/wide_text_win32.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr DWORD kConnectRetries = 1;
constexpr int kMaxRedirects = 10;
constexpr DWORD kReadSize = 64 * 1024;
constexpr DWORD kWatchIntervalMs = 250;
constexpr const wchar_t* kUserAgent = L"FirmwareUpdateTool";

struct InternetHandle {
    HINTERNET h = nullptr;
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET handle) : h(handle) {}
    ~InternetHandle() { Reset(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    void Reset(HINTERNET handle = nullptr) {
        if (h)
            InternetCloseHandle(h);
        h = handle;
    }
};

struct CrackedUrl {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object; // path with query
};

bool Crack(const std::wstring& url, CrackedUrl& out) {
    std::vector<wchar_t> host(INTERNET_MAX_HOST_NAME_LENGTH + 1);
    std::vector<wchar_t> path(url.size() + 1);
    std::vector<wchar_t> extra(url.size() + 1);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (url.empty() || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return false;
    out.scheme = parts.nScheme;
    out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    out.port = parts.nPort;
    out.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    out.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (out.object.empty())
        out.object = L"/";
    return !out.host.empty() && (out.scheme == INTERNET_SCHEME_HTTP || out.scheme == INTERNET_SCHEME_HTTPS);
}

// The response's header block as received (the narrow call leaves its bytes unconverted).
std::string RawHeaders(HINTERNET request) {
    std::string text(1024, '\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(text.size());
        if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, text.data(), &size, nullptr)) {
            text.resize(size);
            return text;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= text.size())
            return {};
        text.resize(size);
    }
}

int StatusCode(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return 0;
    return static_cast<int>(status);
}

std::wstring Location(HINTERNET request) {
    std::vector<wchar_t> text(2048);
    for (;;) {
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (HttpQueryInfoW(request, HTTP_QUERY_LOCATION, text.data(), &size, nullptr))
            return std::wstring(text.data(), size / sizeof(wchar_t));
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size / sizeof(wchar_t) <= text.size())
            return {};
        text.resize(size / sizeof(wchar_t) + 1);
    }
}

// `location` taken against `base`, as a browser would.
std::wstring Combined(const std::wstring& base, const std::wstring& location) {
    std::vector<wchar_t> out(base.size() + location.size() + 64);
    DWORD size = static_cast<DWORD>(out.size());
    if (!InternetCombineUrlW(base.c_str(), location.c_str(), out.data(), &size, ICU_NO_ENCODE)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        out.resize(size + 1);
        size = static_cast<DWORD>(out.size());
        if (!InternetCombineUrlW(base.c_str(), location.c_str(), out.data(), &size, ICU_NO_ENCODE))
            return {};
    }
    return std::wstring(out.data(), size);
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What a pending call may still touch after the caller has given up on it: WinINet lets go of it with the
// request handle's last call-back, which a closed handle may send late (Wine sends it only once the pending
// call has ended).
struct AsyncShared {
    AsyncShared() : complete(CreateEventW(nullptr, FALSE, FALSE, nullptr)), buffer(kReadSize) {}
    ~AsyncShared() {
        if (complete)
            CloseHandle(complete);
    }
    AsyncShared(const AsyncShared&) = delete;
    AsyncShared& operator=(const AsyncShared&) = delete;

    HANDLE complete;
    std::atomic<BOOL> result{FALSE};
    std::vector<char> buffer;
    DWORD read = 0;
    DWORD available = 0;
};
using AsyncContext = std::shared_ptr<AsyncShared>;

// WinINet's blocking calls can neither be stopped nor watched, so the handles are asynchronous: each call
// that would block returns at once and ends with a completion on a thread of WinINet's, while the caller
// waits for it, for its stop signal and, now and then, on the receiver's word.
class CAsyncRequest {
public:
    CAsyncRequest(const StopSignal* stop, HttpGetReceiver& receiver)
        : m_stop(stop), m_receiver(receiver), m_shared(std::make_shared<AsyncShared>()) {}
    ~CAsyncRequest() { Close(); }
    CAsyncRequest(const CAsyncRequest&) = delete;
    CAsyncRequest& operator=(const CAsyncRequest&) = delete;

    bool Ready() const { return m_shared->complete != nullptr; }
    AsyncShared& Shared() { return *m_shared; }

    // Opens the GET on the connection (after Close() of the request before); false when it cannot be opened.
    bool Open(HINTERNET connection, const std::wstring& object, DWORD flags) {
        // Owned by the handle from here on: freed by its last call-back.
        auto* context = new AsyncContext(m_shared);
        m_request = HttpOpenRequestW(connection, L"GET", object.c_str(), nullptr, nullptr, nullptr, flags,
                                     reinterpret_cast<DWORD_PTR>(context));
        if (!m_request)
            delete context;
        return m_request != nullptr;
    }
    HINTERNET Request() const { return m_request; }
    void Received(std::uint64_t total) { m_received = total; }

    // The outcome of a call on the request: at once when it did not go pending, else when it completes.
    // False for a failure, a stop or a receiver that gives up.
    bool Await(BOOL started) {
        if (started)
            return true;
        if (GetLastError() != ERROR_IO_PENDING)
            return false;
        HANDLE stopEvent =
            m_stop && m_stop->Native() != 0 ? reinterpret_cast<HANDLE>(m_stop->Native()) : nullptr;
        const HANDLE events[2] = {m_shared->complete, stopEvent};
        for (;;) {
            const DWORD wait = WaitForMultipleObjects(stopEvent ? 2 : 1, events, FALSE, kWatchIntervalMs);
            if (wait == WAIT_OBJECT_0)
                return m_shared->result != FALSE;
            if (wait != WAIT_TIMEOUT || (m_stop && m_stop->Raised()) || !m_receiver.KeepGoing(m_received)) {
                // Closing the handle ends the pending call; what it may still write lives on in the shared
                // part.
                Close();
                return false;
            }
        }
    }

    static void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
        auto* shared = reinterpret_cast<AsyncContext*>(context);
        if (!shared)
            return;
        if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
            (*shared)->result = static_cast<const INTERNET_ASYNC_RESULT*>(info)->dwResult != 0;
            SetEvent((*shared)->complete);
        } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
            delete shared;
        }
    }

    void Close() {
        if (m_request)
            InternetCloseHandle(m_request);
        m_request = nullptr;
        // A completion of the closed request must not end a wait of the next one.
        m_shared = std::make_shared<AsyncShared>();
    }

private:
    const StopSignal* m_stop;
    HttpGetReceiver& m_receiver;
    AsyncContext m_shared;
    HINTERNET m_request = nullptr;
    std::uint64_t m_received = 0;
};

// Passes the header block on line by line.
void PassHeaders(const std::string& block, HttpGetReceiver& receiver) {
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos)
            end = block.size();
        if (end > start)
            receiver.Header(std::string_view(block).substr(start, end - start));
        start = end + 2;
    }
}

} // namespace

bool HttpGet(const HttpGetRequest& request, HttpGetReceiver& receiver) {
    std::wstring url = Widen(request.url);
    CrackedUrl target;
    if (!Crack(url, target))
        return false;
    // An https GET stays on https: WinINet's own redirects could go on over http, so they are ours.
    const bool secure = target.scheme == INTERNET_SCHEME_HTTPS;

    InternetHandle root(
        InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
    if (!root.h)
        return false;
    DWORD timeout = static_cast<DWORD>(request.connectTimeoutMs < 0 ? 0xFFFFFFFF : request.connectTimeoutMs);
    DWORD retries = kConnectRetries;
    InternetSetOptionW(root.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(root.h, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof(retries));
    if (InternetSetStatusCallbackW(root.h, &CAsyncRequest::OnStatus) == INTERNET_INVALID_STATUS_CALLBACK)
        return false;

    // Declared after the connection: the request closes first.
    InternetHandle connection;
    CAsyncRequest call(request.stop, receiver);
    if (!call.Ready())
        return false;
    for (int redirects = 0;; ++redirects) {
        if (secure && target.scheme != INTERNET_SCHEME_HTTPS)
            return false;
        // A request before its connection. No context: only the request's call-backs are ours.
        call.Close();
        connection.Reset(InternetConnectW(root.h, target.host.c_str(), target.port, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection.h)
            return false;
        DWORD flags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD;
        if (target.scheme == INTERNET_SCHEME_HTTPS)
            flags |= INTERNET_FLAG_SECURE;
        if (!call.Open(connection.h, target.object, flags))
            return false;
        HINTERNET opened = call.Request();
        if (!call.Await(HttpSendRequestW(opened, nullptr, 0, nullptr, 0)))
            return false;
        PassHeaders(RawHeaders(opened), receiver);
        const int status = StatusCode(opened);
        if (IsRedirect(status)) {
            const std::wstring location = Location(opened);
            if (!location.empty()) {
                if (redirects >= kMaxRedirects)
                    return false;
                url = Combined(url, location);
                if (!Crack(url, target))
                    return false;
                continue;
            }
        }

        std::uint64_t total = 0;
        for (;;) {
            // What has arrived is read at once, so the receiver sees each piece as it comes.
            AsyncShared& shared = call.Shared();
            DWORD& available = shared.available;
            const BOOL known = InternetQueryDataAvailable(opened, &available, 0, 0);
            if (!known) {
                // Once the wait has ended, the bytes are there: asked again, the count comes at once.
                if (!call.Await(known))
                    return false;
                continue;
            }
            if (available == 0)
                return true;
            DWORD& read = shared.read;
            read = 0;
            if (!call.Await(InternetReadFile(opened, shared.buffer.data(),
                                             std::min<DWORD>(available, kReadSize), &read)))
                return false;
            if (read == 0)
                continue;
            total += read;
            call.Received(total);
            // A peer that trickles never lets a wait run long: the receiver is asked after each piece too.
            if (!receiver.Body(status, shared.buffer.data(), read) || !receiver.KeepGoing(total))
                return false;
        }
    }
}

} // namespace platform
