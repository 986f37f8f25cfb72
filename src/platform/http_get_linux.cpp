#include "platform/http_get.h"

#include "platform/ascii_case.h"
#include "platform/curl_options_linux.h"
#include "platform/proxy_settings.h"
#include "platform/shared_library.h"
#include "platform/stop_signal.h"
#include "platform/tcp_connect.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace platform {

namespace {

// What the socket is read with; the receiver chunks the body as it likes.
constexpr long kReceiveBufferSize = 128 * 1024;
constexpr const char* kUserAgent = "FirmwareUpdateTool";

// libcurl's entry points, looked up at the first GET: loading libcurl and what it brings with it costs more
// of the tool's start than anything else, and most runs never download.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
};

template <typename Function> bool Bind(const SharedLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.Symbol(name));
    return function != nullptr;
}

const CurlLibrary* Load() {
    // Kept for the whole run: a download may still be under way while the program ends.
    static SharedLibrary* library = new SharedLibrary(FWTOOL_CURL_LIBRARY);
    static CurlLibrary curl{};
    CURLcode (*global_init)(long) = nullptr;
    if (!*library || !Bind(*library, "curl_global_init", global_init) ||
        !Bind(*library, "curl_easy_init", curl.easy_init) ||
        !Bind(*library, "curl_easy_setopt", curl.easy_setopt) ||
        !Bind(*library, "curl_easy_perform", curl.easy_perform) ||
        !Bind(*library, "curl_easy_getinfo", curl.easy_getinfo) ||
        !Bind(*library, "curl_easy_cleanup", curl.easy_cleanup))
        return nullptr;
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    // Without signals of its own (the download runs on a worker), libcurl leaves broken pipes to us.
    IgnoreBrokenPipeSignal();
    return &curl;
}

const CurlLibrary* LoadCurlLibrary() {
    static const CurlLibrary* const loaded = Load();
    return loaded;
}

struct Transfer {
    const CurlLibrary& lib;
    CURL* curl;
    const HttpGetRequest& request;
    HttpGetReceiver& receiver;
};

size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    static_cast<Transfer*>(self)->receiver.Header(line);
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    long status = 0;
    transfer->lib.easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    return transfer->receiver.Body(static_cast<int>(status), data, size * count) ? size * count : 0;
}

int OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->request.stop && transfer->request.stop->Raised())
        return 1;
    return transfer->receiver.KeepGoing(static_cast<std::uint64_t>(received)) ? 0 : 1;
}

CURLcode AddAuthorities(CURL*, void* tlsContext, void* caFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(tlsContext));
    return store && X509_STORE_load_file(store, static_cast<const std::string*>(caFile)->c_str()) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

} // namespace

bool SetTransferOptions(CurlSetopt setopt, CURL* h, const HttpGetRequest& request,
                        const CurlCallbacks& callbacks) {
    bool ok = setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // A GET asked for over TLS never goes on without it, whatever a redirect says.
    const bool secure =
        request.url.size() >= 8 && EqualNoCase(std::string_view(request.url).substr(0, 8), "https://");
    ok = ok && setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK;
    if (!request.caFile.empty()) {
        // Added to the system's authorities, not in their place.
        ok = ok && setopt(h, CURLOPT_SSL_CTX_FUNCTION, callbacks.addAuthorities) == CURLE_OK;
        ok = ok && setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(&request.caFile)) == CURLE_OK;
    }
    // The proxy the service query takes too, decided by our reading of the environment rather than libcurl's.
    const std::optional<ProxyServer> proxy = ProxyFor(request.url, ReadProxyEnvironment());
    ok = ok && setopt(h, CURLOPT_PROXY, proxy ? proxy->setting.c_str() : "") == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs)) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_XFERINFOFUNCTION, callbacks.progress) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_XFERINFODATA, callbacks.data) == CURLE_OK;
    // A smaller buffer than asked for is only slower; an older libcurl's refusal changes nothing else.
    setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    ok = ok && setopt(h, CURLOPT_HEADERFUNCTION, callbacks.header) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_HEADERDATA, callbacks.data) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_WRITEFUNCTION, callbacks.body) == CURLE_OK;
    ok = ok && setopt(h, CURLOPT_WRITEDATA, callbacks.data) == CURLE_OK;
    return ok;
}

bool HttpGet(const HttpGetRequest& request, HttpGetReceiver& receiver) {
    const CurlLibrary* const lib = LoadCurlLibrary();
    if (lib == nullptr)
        return false;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easy_init(), lib->easy_cleanup);
    if (!curl)
        return false;
    CURL* h = curl.get();
    Transfer transfer{*lib, h, request, receiver};
    const CurlCallbacks callbacks{&OnHeader, &OnBody, &OnProgress, &transfer, &AddAuthorities};
    if (!SetTransferOptions(lib->easy_setopt, h, request, callbacks))
        return false;
    return lib->easy_perform(h) == CURLE_OK;
}

} // namespace platform
