#include "update/curl_library.h"

#include "platform/shared_library.h"
#include "platform/tcp_connect.h"

namespace {

template <typename Function>
bool Bind(const platform::SharedLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.Symbol(name));
    return function != nullptr;
}

const CurlLibrary* Load() {
    // Kept for the whole run: a download may still be under way while the program ends.
    static platform::SharedLibrary* library = new platform::SharedLibrary(FWTOOL_CURL_LIBRARY);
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
    platform::IgnoreBrokenPipeSignal();
    return &curl;
}

} // namespace

const CurlLibrary* LoadCurlLibrary() {
    static const CurlLibrary* const loaded = Load();
    return loaded;
}
