/*
 * Runs a GET over WinINet and follows redirects itself. Each pass of the loop connects to the
 * current target, sends the request, hands the response's headers to the receiver and then either
 * resolves a redirect into the next target or streams the body. The URL, the target and the
 * request object carry over from pass to pass, so a relative redirect resolves against the URL
 * that gave it.
 */
#include "platform/http_get.h"

#include "platform/wide_text_win32.h"
#include "platform/wininet_request_win32.h"

#include <string>
#include <vector>

namespace platform {

namespace {

constexpr int kMaxRedirects = 10;

std::wstring Location(HINTERNET request) {
    std::vector<wchar_t> text(2048);
    for (;;) {
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (HttpQueryInfoW(request, HTTP_QUERY_LOCATION, text.data(), &size, nullptr))
            return std::wstring(text.data(), size / sizeof(wchar_t));
        // After this error size holds the bytes needed. Unless that is more than the buffer has, a
        // retry could not succeed, so the loop ends; a missing header ends it too. With 5000
        // bytes, 2500 characters exceed 2048 and the buffer grows to 2501.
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
        // On this error size is the needed length in characters, not in bytes as in Location.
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

// Passes the header block on line by line.
void PassHeaders(const std::string& block, HttpGetReceiver& receiver) {
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos)
            end = block.size();
        if (end > start)
            receiver.Header(std::string_view(block).substr(start, end - start));
        // Steps over the line end. For a last line without one this lands past the block, which
        // ends the loop.
        start = end + 2;
    }
}

} // namespace

bool HttpGet(const HttpGetRequest& request, HttpGetReceiver& receiver) {
    std::wstring url = Widen(request.url);
    CrackedUrl target;
    if (!CrackHttpUrl(url, target))
        return false;
    // An https GET stays on https: WinINet's own redirects could go on over http, so they are ours.
    const bool secure = target.scheme == INTERNET_SCHEME_HTTPS;

    InternetHandle root;
    if (!OpenAsyncRoot(root, request.connectTimeoutMs))
        return false;
    // Declared after the connection: the request closes first.
    InternetHandle connection;
    // Stays 0 across redirects, whose bodies are not read, and is captured by reference so that
    // KeepGoing sees the current count.
    std::uint64_t total = 0;
    WinRequest call(request.stop, [&] { return receiver.KeepGoing(total); });
    if (!call.Ready())
        return false;
    for (int redirects = 0;; ++redirects) {
        // Checked before connecting, so a redirect from https to http sends nothing to the http
        // target.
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
        if (!call.Open(connection.h, L"GET", target.object, flags))
            return false;
        HINTERNET opened = call.Handle();
        if (!call.Send({}))
            return false;
        PassHeaders(RawHeaders(opened), receiver);
        const int status = StatusCode(opened);
        if (IsRedirect(status)) {
            const std::wstring location = Location(opened);
            // A redirect status without a usable Location falls through, and its body is delivered
            // as the final response.
            if (!location.empty()) {
                // Counts the redirects already followed: at 0 to 9 another is taken, at 10 the GET
                // fails, so there are at most eleven passes.
                if (redirects >= kMaxRedirects)
                    return false;
                url = Combined(url, location);
                if (!CrackHttpUrl(url, target))
                    return false;
                continue;
            }
        }

        for (;;) {
            const char* data = nullptr;
            DWORD read = 0;
            if (!call.ReadSome(data, read))
                return false;
            // A successful read of no bytes marks the end of the body.
            if (read == 0)
                return true;
            total += read;
            // A peer that trickles never lets a wait run long: the receiver is asked after each piece too.
            if (!receiver.Body(status, data, read) || !receiver.KeepGoing(total))
                return false;
        }
    }
}

} // namespace platform
