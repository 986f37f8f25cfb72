/*
 * Reads the proxy settings from the process environment. An unset variable and an empty one both
 * give an empty string, so an empty lower-case name falls through to its upper-case form.
 */
#include "platform/proxy_settings.h"

#include <cstdlib>

namespace platform {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string EitherVariable(const char* lower, const char* upper) {
    std::string value = Variable(lower);
    return value.empty() ? Variable(upper) : value;
}

} // namespace

ProxyEnvironment ReadProxyEnvironment() {
    ProxyEnvironment environment;
    // No upper-case fallback here: under CGI, HTTP_PROXY can hold a request's Proxy header.
    environment.httpProxy = Variable("http_proxy");
    environment.httpsProxy = EitherVariable("https_proxy", "HTTPS_PROXY");
    environment.allProxy = EitherVariable("all_proxy", "ALL_PROXY");
    environment.noProxy = EitherVariable("no_proxy", "NO_PROXY");
    return environment;
}

} // namespace platform
