// Run by the TLS test: one POST through the platform's exchange to the URL given. Prints "answered STATUS
// BODY" or "failed KIND CODE" (the kind of failure and WinINet's code); ends with 0 when answered.
#include "platform/http_exchange.h"

#include <cstdio>
#include <string>

namespace {

const char* Kind(platform::HttpExchangeFailure failure) {
    switch (failure) {
    case platform::HttpExchangeFailure::None:
        return "none";
    case platform::HttpExchangeFailure::Unusable:
        return "unusable";
    case platform::HttpExchangeFailure::Connect:
        return "connect";
    case platform::HttpExchangeFailure::Tls:
        return "tls";
    case platform::HttpExchangeFailure::TimedOut:
        return "timed-out";
    case platform::HttpExchangeFailure::Stopped:
        return "stopped";
    case platform::HttpExchangeFailure::TooLarge:
        return "too-large";
    case platform::HttpExchangeFailure::Broken:
        return "broken";
    }
    return "?";
}

int Failed(const platform::HttpExchange& exchange) {
    std::printf("failed %s %u\n", Kind(exchange.Failure()), exchange.SystemCode());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: exchange_probe URL\n");
        return 2;
    }
    platform::HttpExchange exchange;
    platform::HttpExchangeTarget target;
    target.url = argv[1];
    target.ioTimeoutMs = 10000;
    if (!exchange.Open(target) || !exchange.Send({{"Content-Type", "text/xml; charset=utf-8"}}, "<probe/>"))
        return Failed(exchange);
    std::string body;
    char buffer[4096];
    for (;;) {
        const std::ptrdiff_t got = exchange.Read(buffer, sizeof buffer);
        if (got < 0)
            return Failed(exchange);
        if (got == 0)
            break;
        body.append(buffer, static_cast<std::size_t>(got));
    }
    std::printf("answered %d %s\n", exchange.Status(), body.c_str());
    return 0;
}
