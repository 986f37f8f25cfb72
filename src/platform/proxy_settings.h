#pragma once

#include <optional>
#include <string>

namespace platform {

// The proxy settings of the environment, as curl and most tools of the system read them: "http_proxy" (only
// in lower case, as curl does, since a CGI program's HTTP_PROXY comes from a request header), "https_proxy"
// or "HTTPS_PROXY", then "all_proxy" or "ALL_PROXY"; "no_proxy" or "NO_PROXY" lists the hosts reached
// directly. The service query and the downloads both go by them. Windows keeps the system's own settings
// through WinINet and does not use this.
struct ProxyEnvironment {
    std::string httpProxy;
    std::string httpsProxy;
    std::string allProxy;
    std::string noProxy;
};

// The environment's settings now. Linux only.
ProxyEnvironment ReadProxyEnvironment();

struct ProxyServer {
    std::string scheme; // lower case; "http" when the setting names none
    std::string host;   // without the brackets of an IPv6 literal
    int port = 0;       // 1080 when the setting names none, as curl takes it
    // The setting as written, credentials included, for libcurl, which reads it the same way.
    std::string setting;
    // The setting as curl takes it ("scheme://host:port").
    std::string Url() const;
    // "host:port", as messages name it.
    std::string HostAndPort() const;
};

// The proxy a request to `url` goes through, or nothing for a direct connection: the setting for the URL's
// scheme, unless its host is listed in no_proxy ("*" lists all; an entry lists its host and the names below
// it, with or without a leading dot; compared without regard to ASCII case). A setting that cannot be read
// gives a server with an empty host, which fails as a proxy does.
std::optional<ProxyServer> ProxyFor(const std::string& url, const ProxyEnvironment& environment);

} // namespace platform
