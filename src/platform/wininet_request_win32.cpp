/*
 * Runs WinINet requests asynchronously while the caller still sees plain blocking calls.
 * OpenAsyncRoot installs OnStatus, Open ties a request to a shared state block, and Send and
 * ReadSome start calls whose outcome Await collects. OnStatus fills that block on a WinINet thread
 * and signals its event; Await wakes on it, on the stop signal or on a timeout. A request must be
 * opened before Send, and Send must succeed before the headers, the status or the body are read.
 */
#include "platform/wininet_request_win32.h"

#include "platform/stop_signal.h"

#include <algorithm>

namespace platform {

namespace {

constexpr DWORD kConnectRetries = 1;
constexpr DWORD kReadSize = 64 * 1024;
constexpr DWORD kWatchIntervalMs = 250;
constexpr const wchar_t* kUserAgent = L"FirmwareUpdateTool";

} // namespace

bool CrackHttpUrl(const std::wstring& url, CrackedUrl& out) {
    std::vector<wchar_t> host(INTERNET_MAX_HOST_NAME_LENGTH + 1);
    // Neither the path nor the query can be longer than the whole URL, so these buffers always
    // suffice; the extra character is for the terminator.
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
    // The path and what follows it are joined again for the request line: "/fw" and "?v=2" give
    // "/fw?v=2". A URL that ends with its host gets "/".
    out.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    out.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (out.object.empty())
        out.object = L"/";
    return !out.host.empty() && (out.scheme == INTERNET_SCHEME_HTTP || out.scheme == INTERNET_SCHEME_HTTPS);
}

bool OpenAsyncRoot(InternetHandle& root, int connectTimeoutMs) {
    root.Reset(
        InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
    if (!root.h)
        return false;
    DWORD timeout = static_cast<DWORD>(connectTimeoutMs < 0 ? 0xFFFFFFFF : connectTimeoutMs);
    DWORD retries = kConnectRetries;
    InternetSetOptionW(root.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(root.h, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof(retries));
    // Handles created from the root inherit its call-back, so it has to be set before a connection
    // or request is made from it.
    return InternetSetStatusCallbackW(root.h, &WinRequest::OnStatus) != INTERNET_INVALID_STATUS_CALLBACK;
}

std::string RawHeaders(HINTERNET request) {
    std::string text(1024, '\0');
    // A buffer that is too small makes the call store the needed size, and the next round retries
    // with that much. A reported size that is no larger than the buffer ends the loop, which could
    // otherwise repeat forever. On success the size leaves out the terminator.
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
    // The number flag makes WinINet write a DWORD instead of text. A failed query gives 0, which
    // is no HTTP status.
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return 0;
    return static_cast<int>(status);
}

// The event resets itself when a wait takes it, so one completion ends one wait and the next call
// starts unsignalled.
AsyncShared::AsyncShared() : complete(CreateEventW(nullptr, FALSE, FALSE, nullptr)), buffer(kReadSize) {}

AsyncShared::~AsyncShared() {
    if (complete)
        CloseHandle(complete);
}

WinRequest::WinRequest(const StopSignal* stop, std::function<bool()> keepGoing)
    : m_stop(stop), m_keepGoing(std::move(keepGoing)), m_shared(std::make_shared<AsyncShared>()) {}

bool WinRequest::Open(HINTERNET connection, const wchar_t* verb, const std::wstring& object, DWORD flags) {
    // Owned by the handle from here on: freed by its last call-back.
    auto* context = new Context(m_shared);
    // The context is a heap copy of the shared pointer, so the state block outlives this object's
    // own reference for as long as WinINet may still report to it.
    m_request = HttpOpenRequestW(connection, verb, object.c_str(), nullptr, nullptr, nullptr, flags,
                                 reinterpret_cast<DWORD_PTR>(context));
    // Without a handle there is no closing call-back to free the context.
    if (!m_request)
        delete context;
    return m_request != nullptr;
}

bool WinRequest::Send(std::string_view body) {
    // The body is copied because a pending send goes on reading it, even after the caller's view
    // has ended.
    m_shared->outgoing.assign(body);
    std::string& outgoing = m_shared->outgoing;
    return Await(HttpSendRequestW(m_request, nullptr, 0, outgoing.empty() ? nullptr : outgoing.data(),
                                  static_cast<DWORD>(outgoing.size())));
}

bool WinRequest::Await(BOOL started) {
    m_error = 0;
    if (started)
        return true;
    // The error code belongs to the call made just before Await, so nothing that could change it
    // may come between them.
    if (GetLastError() != ERROR_IO_PENDING) {
        m_error = GetLastError();
        return false;
    }
    HANDLE stopEvent = m_stop && m_stop->Native() != 0 ? reinterpret_cast<HANDLE>(m_stop->Native()) : nullptr;
    // The completion stands first: when both events are signalled the wait reports the lowest
    // index, so a finished call wins over a stop.
    const HANDLE events[2] = {m_shared->complete, stopEvent};
    for (;;) {
        const DWORD wait = WaitForMultipleObjects(stopEvent ? 2 : 1, events, FALSE, kWatchIntervalMs);
        if (wait == WAIT_OBJECT_0) {
            if (m_shared->result != FALSE)
                return true;
            m_error = m_shared->error;
            return false;
        }
        // A raised stop event also lands here, as its index is not WAIT_TIMEOUT. m_error stays 0,
        // which tells a stop or a watcher's refusal from a WinINet failure. m_keepGoing is called
        // unchecked, so it must hold a function.
        if (wait != WAIT_TIMEOUT || (m_stop && m_stop->Raised()) || !m_keepGoing()) {
            // Closing the handle ends the pending call; what it may still write lives on in the shared part.
            Close();
            return false;
        }
    }
}

bool WinRequest::ReadSome(const char*& data, DWORD& size) {
    for (;;) {
        // What has arrived is read at once, so the caller sees each piece as it comes.
        AsyncShared& shared = *m_shared;
        const BOOL known = InternetQueryDataAvailable(m_request, &shared.available, 0, 0);
        if (!known) {
            // Once the wait has ended, the bytes are there: asked again, the count comes at once.
            if (!Await(known))
                return false;
            continue;
        }
        if (shared.available == 0) {
            data = shared.buffer.data();
            size = 0;
            return true;
        }
        shared.read = 0;
        // With 100000 bytes available this reads at most 65536; the rest is found by the query of
        // a later call. The count goes into the shared block because a pending read may write it
        // later.
        if (!Await(InternetReadFile(m_request, shared.buffer.data(),
                                    std::min<DWORD>(shared.available, kReadSize), &shared.read)))
            return false;
        // An empty read after a non-zero count asks again, since an empty piece would tell the
        // caller that the body has ended.
        if (shared.read != 0) {
            data = shared.buffer.data();
            size = shared.read;
            return true;
        }
    }
}

// Runs on WinINet's threads, so it touches only the state block and never the WinRequest, which
// may be gone by then.
void CALLBACK WinRequest::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    auto* shared = reinterpret_cast<Context*>(context);
    if (!shared)
        return;
    if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
        const auto* outcome = static_cast<const INTERNET_ASYNC_RESULT*>(info);
        (*shared)->error = outcome->dwError;
        (*shared)->result = outcome->dwResult != 0;
        // Signalled last, so that a woken Await finds the result and error of this completion.
        SetEvent((*shared)->complete);
    } else if (status == INTERNET_STATUS_CONNECTED_TO_SERVER) {
        (*shared)->connected = true;
    } else if (status == INTERNET_STATUS_REQUEST_SENT) {
        (*shared)->sent = true;
    } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
        // Frees the handle's reference; the state block itself goes with its last owner.
        delete shared;
    }
}

// The fresh block also clears Connected() and Sent(), and bytes handed out by ReadSome must not be
// used after this. Closing twice is harmless to the handle, as it is nulled the first time.
void WinRequest::Close() {
    if (m_request)
        InternetCloseHandle(m_request);
    m_request = nullptr;
    // A completion of the closed request must not end a wait of the next one.
    m_shared = std::make_shared<AsyncShared>();
}

} // namespace platform
