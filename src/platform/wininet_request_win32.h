#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The asynchronous WinINet request that the GET and the exchange both run on. Used only by the Windows
// sources of this folder.
namespace platform {

class StopSignal;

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

// False for anything but an http or https URL with a host.
bool CrackHttpUrl(const std::wstring& url, CrackedUrl& out);

// An asynchronous root handle whose requests report to WinRequest; `connectTimeoutMs` negative: no limit.
bool OpenAsyncRoot(InternetHandle& root, int connectTimeoutMs);

// The response's header block as received (the narrow call leaves its bytes unconverted).
std::string RawHeaders(HINTERNET request);
int StatusCode(HINTERNET request);

// What a pending call may still touch after the caller has given up on it: WinINet lets go of it with the
// request handle's last call-back, which a closed handle may send late (Wine sends it only once the pending
// call has ended).
struct AsyncShared {
    AsyncShared();
    ~AsyncShared();
    AsyncShared(const AsyncShared&) = delete;
    AsyncShared& operator=(const AsyncShared&) = delete;

    HANDLE complete;
    std::atomic<BOOL> result{FALSE};
    std::atomic<DWORD> error{0};
    // Set once the connection stands, and once the request has gone out whole: from then on the wait is for
    // the answer.
    std::atomic<bool> connected{false};
    std::atomic<bool> sent{false};
    // The request's body, which a pending send reads from until it ends.
    std::string outgoing;
    std::vector<char> buffer;
    DWORD read = 0;
    DWORD available = 0;
};

// WinINet's blocking calls can neither be stopped nor watched, so the handles are asynchronous: each call
// that would block returns at once and ends with a completion on a thread of WinINet's, while the caller
// waits for it, for its stop signal and, now and then (about four times a second), on `keepGoing`'s word.
class WinRequest {
public:
    WinRequest(const StopSignal* stop, std::function<bool()> keepGoing);
    ~WinRequest() { Close(); }
    WinRequest(const WinRequest&) = delete;
    WinRequest& operator=(const WinRequest&) = delete;

    bool Ready() const { return m_shared->complete != nullptr; }
    // Opens the request on the connection (after Close() of the request before); false when it cannot be
    // opened.
    bool Open(HINTERNET connection, const wchar_t* verb, const std::wstring& object, DWORD flags);
    HINTERNET Handle() const { return m_request; }
    bool Connected() const { return m_shared->connected; }
    bool Sent() const { return m_shared->sent; }

    // Sends the request with `body` and waits for the answer's head.
    bool Send(std::string_view body);
    // The outcome of a call on the request: at once when it did not go pending, else when it completes.
    // False for a failure (LastError() has WinINet's code), a stop or a watcher that gives up (the request is
    // closed then).
    bool Await(BOOL started);
    // The next piece of the body: false for a failure; an empty piece at the end of the body. The bytes stay
    // valid until the next call.
    bool ReadSome(const char*& data, DWORD& size);
    DWORD LastError() const { return m_error; }
    void Close();

    static void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD);

private:
    using Context = std::shared_ptr<AsyncShared>;

    const StopSignal* m_stop;
    std::function<bool()> m_keepGoing;
    Context m_shared;
    HINTERNET m_request = nullptr;
    DWORD m_error = 0;
};

} // namespace platform
