// The GET's options: libcurl is told every one of them, and a libcurl that refuses any (an older one without
// the protocol lists, 7.84 and before) never starts the transfer, so that a redirect cannot leave TLS.
#include "platform/curl_options_linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <set>
#include <string>
#include <vector>

namespace {

// Options the fake refuses; the set stays in force across calls until the test changes it.
std::set<CURLoption> g_refused;
std::vector<CURLoption> g_told;
std::string g_redirectProtocols;

// Takes the place of curl_easy_setopt. It logs an option before answering, so refused ones are in
// g_told too, and it ignores the handle, so the test can pass null.
CURLcode FakeSetopt(CURL*, CURLoption option, ...) {
    g_told.push_back(option);
    // The argument is read for this option alone, because va_arg must name the real type and other
    // options carry numbers or function pointers.
    if (option == CURLOPT_REDIR_PROTOCOLS_STR) {
        va_list args;
        va_start(args, option);
        g_redirectProtocols = va_arg(args, const char*);
        va_end(args);
    }
    return g_refused.count(option) ? CURLE_UNKNOWN_OPTION : CURLE_OK;
}

size_t Write(char*, size_t size, size_t count, void*) {
    return size * count;
}
int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return 0;
}

// A first run with nothing refused collects the options really set; each is then refused alone, so
// a newly added option is covered too.
TEST(CurlOptions, AnyRefusedGuardKeepsTheTransferFromStarting) {
    platform::HttpGetRequest request;
    request.url = "https://downloads.example/package";
    request.caFile = "/opt/tool/configs/extra.pem";
    const platform::CurlCallbacks callbacks{&Write, &Write, &Progress, nullptr, nullptr};

    g_refused.clear();
    g_told.clear();
    ASSERT_TRUE(platform::SetTransferOptions(&FakeSetopt, nullptr, request, callbacks));
    EXPECT_EQ(g_redirectProtocols, "https") << "a GET over TLS is redirected only over TLS";
    // A copy, since the loop below clears g_told while walking this list.
    const std::vector<CURLoption> all = g_told;
    for (const CURLoption needed :
         {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST,
          CURLOPT_SSLVERSION, CURLOPT_SSL_CTX_FUNCTION, CURLOPT_WRITEFUNCTION, CURLOPT_XFERINFOFUNCTION})
        EXPECT_NE(std::find(all.begin(), all.end(), needed), all.end()) << needed;

    for (const CURLoption refused : all) {
        SCOPED_TRACE(refused);
        g_refused = {refused};
        g_told.clear();
        // The expected value is a condition: true when CURLOPT_BUFFERSIZE is refused, false for
        // any other option.
        EXPECT_EQ(platform::SetTransferOptions(&FakeSetopt, nullptr, request, callbacks),
                  refused == CURLOPT_BUFFERSIZE)
            << "only the buffer size may be refused";
    }

    request.url = "http://downloads.example/package";
    // The loop leaves its last option refused, which would carry over into this call.
    g_refused.clear();
    ASSERT_TRUE(platform::SetTransferOptions(&FakeSetopt, nullptr, request, callbacks));
    EXPECT_EQ(g_redirectProtocols, "http,https");
}

} // namespace
