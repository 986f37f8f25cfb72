/*
 * Decides which proxy, if any, a URL goes through, from settings already read from the
 * environment. ProxyFor splits the URL with SplitUrl, picks the setting for its scheme, drops it
 * if Listed finds the host in the exceptions, and splits the setting with the same SplitUrl.
 * ProxyServer then formats the outcome for use and for messages.
 */
#include "platform/ascii_case.h"
#include "platform/proxy_settings.h"

#include <string_view>

namespace platform {

namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
    // A view into the text given to SplitUrl, so that text must outlive it; scheme and host are
    // copies.
    std::string_view portText;
};

// Scheme, host and port of "scheme://[user@]host[:port][/...]"; without "://" the scheme is `defaultScheme`.
UrlParts SplitUrl(std::string_view url, std::string_view defaultScheme) {
    UrlParts parts;
    const size_t schemeEnd = url.find("://");
    parts.scheme = AsciiLower(
        std::string(schemeEnd == std::string_view::npos ? defaultScheme : url.substr(0, schemeEnd)));
    std::string_view rest = schemeEnd == std::string_view::npos ? url : url.substr(schemeEnd + 3);
    // The path is cut off before looking for '@', so one in a path or query is not taken for the
    // end of the credentials.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' counts, so a password may contain one.
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest = rest.substr(at + 1);
    // Brackets enclose an IPv6 literal, whose own colons must not be read as the start of a port.
    // Without a closing bracket the host stays empty.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return parts;
        parts.host = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() == ':')
            parts.portText = rest.substr(1);
        return parts;
    }
    const size_t colon = rest.find(':');
    parts.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos)
        parts.portText = rest.substr(colon + 1);
    return parts;
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()), end);
}

// Whether no_proxy lists the host: "*", the host itself, or a domain it belongs to.
bool Listed(const std::string& host, std::string_view list) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        if (entry == "*")
            return true;
        if (!entry.empty() && entry.front() == '.')
            entry.remove_prefix(1);
        // Skips blanks between commas and a lone ".", which would otherwise match as an empty
        // ending.
        if (entry.empty())
            continue;
        // The character before the ending must be a dot: for the entry "host", "api.host" matches
        // (index 8 - 4 - 1 = 3 is '.'), while "myhost" does not (index 1 is 'y').
        if (EqualNoCase(host, entry) || (host.size() > entry.size() && EndsWithNoCase(host, entry) &&
                                         host[host.size() - entry.size() - 1] == '.'))
            return true;
    }
    return false;
}

} // namespace

std::string ProxyServer::Url() const {
    // The host is stored without brackets, so a colon in it marks an IPv6 literal that needs them
    // back before a port is added.
    const bool literal = host.find(':') != std::string::npos;
    return scheme + "://" + (literal ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ProxyServer::HostAndPort() const {
    const bool literal = host.find(':') != std::string::npos;
    return (literal ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ProxyServer> ProxyFor(const std::string& url, const ProxyEnvironment& environment) {
    const UrlParts target = SplitUrl(url, "http");
    std::string setting = target.scheme == "https"  ? environment.httpsProxy
                          : target.scheme == "http" ? environment.httpProxy
                                                    : std::string();
    // Covers both an empty setting for http or https and a URL of another scheme.
    if (setting.empty())
        setting = environment.allProxy;
    if (setting.empty() || Listed(target.host, environment.noProxy))
        return std::nullopt;
    const UrlParts proxy = SplitUrl(setting, "http");
    ProxyServer server;
    server.scheme = proxy.scheme;
    server.host = proxy.host;
    server.port = 1080;
    server.setting = setting;
    if (!proxy.portText.empty()) {
        int port = 0;
        for (const char c : proxy.portText) {
            // The size test comes before the next digit is added, so a long number cannot
            // overflow: "655360" stops at its last digit with port at 65536.
            if (c < '0' || c > '9' || port > 65535) {
                port = -1;
                break;
            }
            port = port * 10 + (c - '0');
        }
        // Catches what the loop lets through: "65536", whose last digit passes the limit, and "0".
        if (port <= 0 || port > 65535)
            server.host.clear(); // unreadable: fails as a proxy that cannot be reached
        else
            server.port = port;
    }
    return server;
}

} // namespace platform
