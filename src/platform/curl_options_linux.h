#pragma once

#include "platform/http_get.h"

#include <curl/curl.h>

namespace platform {

using CurlSetopt = CURLcode (*)(CURL*, CURLoption, ...);

// What a transfer hands to libcurl besides the request.
struct CurlCallbacks {
    curl_write_callback header = nullptr;
    curl_write_callback body = nullptr;
    curl_xferinfo_callback progress = nullptr;
    void* data = nullptr;
    CURLcode (*addAuthorities)(CURL*, void*, void*) = nullptr;
};

// Sets every option of a GET. False when libcurl refuses any of them: each one matters (an older libcurl
// without the protocol lists would follow a redirect from https to http; without the callbacks the body
// would go to standard output and a stop would not end the transfer), so the GET then does not start.
bool SetTransferOptions(CurlSetopt setopt, CURL* curl, const HttpGetRequest& request,
                        const CurlCallbacks& callbacks);

} // namespace platform
