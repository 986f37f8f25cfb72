// Why the service could not be asked, said after the message of the outcome, for each cause provoked for
// real; and the proxy of the environment, taken by the service query and the downloads alike.
#include "loopback_server.h"
#include "update_fixture.h"

#include "platform/proxy_settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "stdsoap2.h"

namespace {

// The proxy variables of the environment for one test, restored (or removed) after it; those not given are
// removed, so that the machine's own settings never reach a test.
class ProxyVariables {
public:
    // Saves each variable before changing it. A name given with an empty value is set to the empty
    // string, not removed, so a test can tell an empty no_proxy from a missing one.
    explicit ProxyVariables(const std::map<std::string, std::string>& values) {
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            const char* old = std::getenv(name);
            // The text is copied at once, because setenv or unsetenv may invalidate the pointer
            // that getenv returned.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            const auto it = values.find(name);
            if (it == values.end())
                unsetenv(name);
            else
                setenv(name, it->second.c_str(), 1);
        }
    }
    // A variable that was set but empty comes back empty, and one that was unset is removed again.
    // Nested objects restore correctly as long as the inner one ends first, as scopes ensure.
    ~ProxyVariables() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ProxyVariables(const ProxyVariables&) = delete;
    ProxyVariables& operator=(const ProxyVariables&) = delete;

private:
    // Name and former value; nullopt means the variable was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A loopback port nothing listens on.
int ClosedPort() {
    // Binding to port 0 makes the system name a free port. As listen is not called and the socket
    // is closed again, a connect to that port is refused. The result is 0 when one of the calls
    // failed, which the caller has to check.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// A product list without our products: the query succeeds without any version query.
void Service(const HttpRequest& request, LoopbackPeer& peer) {
    // One handler plays both sites: a POST is a service query, and another method is answered as a
    // package download.
    if (request.method == "POST") {
        peer.Send(
            SoapAnswer(Envelope("<tns:queryPdtTypesResponse><return><code>0</code><pdtTypeList><pdtType>"
                                "<pdtTypeId>7</pdtTypeId></pdtType></pdtTypeList></return>"
                                "</tns:queryPdtTypesResponse>")));
        return;
    }
    peer.Send(HttpAnswer(200, "package bytes", "Content-Disposition: attachment; filename=\"p.zip\"\r\n"));
}

// The identity for a server whose certificate the client has to reject: the handshake fails before
// a request can be answered.
TlsIdentity Untrusted() {
    const TempDir& certificates = MadeByScript("make_tls_certs.sh");
    return {certificates / "unknown.pem", certificates / "unknown.key"};
}

// The status the query's failure showed last.
std::string QueryMessage(UpdateFixture& f, const std::string& url) {
    // The result code alone cannot name the host or port in the message, so the same context that
    // ran the query must also show its result. The last status is taken because the query itself
    // may show others first.
    f.ctx.m_strServiceUrl = url;
    const std::int32_t result = f.ctx.QueryServer();
    EXPECT_NE(result, 0);
    f.ctx.ShowQueryResult(result);
    const auto statuses = f.window.statuses();
    return statuses.empty() ? "" : statuses.back().text;
}

// The expected ending of a message: a space, then the cause's English text with the detail filled
// in, in parentheses.
std::string Cause(const char* key, const std::string& detail) {
    return " (" + WithValue(En("WebError", key), detail) + ")";
}

TEST(ServiceCause, EachCauseIsSaidAfterTheOutcome) {
    const int closed = ClosedPort();
    ASSERT_NE(closed, 0);
    const std::string refusedAt = "127.0.0.1:" + std::to_string(closed);
    // Takes the request and then stays silent for 20 seconds, far beyond the 1 second receive
    // time-out set below. The server's end cuts the pause short.
    LoopbackServer silent(
        [](const HttpRequest&, LoopbackPeer& peer) { peer.Pause(std::chrono::seconds(20)); });
    LoopbackServer busy([](const HttpRequest&, LoopbackPeer& peer) { peer.Send(HttpAnswer(503, "busy")); });
    LoopbackServer missing([](const HttpRequest&, LoopbackPeer& peer) { peer.Send(HttpAnswer(404, "no")); });
    LoopbackServer untrusted(Service, Untrusted());
    // A proxy that refuses every tunnel.
    LoopbackServer forbidding(
        [](const HttpRequest&, LoopbackPeer& peer) { peer.Send(HttpAnswer(403, "not here")); });
    const std::string unknown = En("WebError", "Error_Unknow");
    const auto at = [](const LoopbackServer& s) { return "127.0.0.1:" + std::to_string(s.port()); };

    // Except for HTTP 404, which has a text of its own, a message is the unknown-error text, the
    // error number and the cause. The detail differs by cause: a refused connect names host and
    // port, while a failed lookup or TLS handshake names the host alone. With a proxy in use the
    // detail names the proxy, not the service.
    const struct {
        const char* name;
        std::string url;
        // An empty map makes ProxyVariables remove all seven variables, so the query connects
        // directly.
        std::map<std::string, std::string> proxies;
        std::string message;
    } cases[] = {
        {"refused",
         "http://" + refusedAt + kServiceTarget,
         {},
         unknown + std::to_string(SOAP_TCP_ERROR) + Cause("Error_CauseRefused", refusedAt)},
        {"host not found",
         std::string("http://service.invalid") + kServiceTarget,
         {},
         unknown + std::to_string(SOAP_TCP_ERROR) + Cause("Error_CauseHostNotFound", "service.invalid")},
        {"never answers",
         silent.Url(kServiceTarget),
         {},
         unknown + std::to_string(SOAP_EOF) + Cause("Error_CauseTimedOut", at(silent))},
        {"untrusted certificate",
         "https://" + at(untrusted) + kServiceTarget,
         {},
         unknown + std::to_string(SOAP_SSL_ERROR) + Cause("Error_CauseTlsFailed", "127.0.0.1")},
        {"proxy not reachable",
         std::string("http://service.invalid") + kServiceTarget,
         {{"http_proxy", "http://" + refusedAt}},
         unknown + std::to_string(SOAP_TCP_ERROR) + Cause("Error_CauseProxyFailed", refusedAt)},
        {"proxy refuses the tunnel",
         std::string("https://service.invalid") + kServiceTarget,
         {{"https_proxy", "http://" + at(forbidding)}},
         unknown + std::to_string(SOAP_TCP_ERROR) + Cause("Error_CauseProxyFailed", at(forbidding))},
        {"HTTP 503", busy.Url(kServiceTarget), {}, unknown + "503" + Cause("Error_CauseHttpStatus", "503")},
        {"HTTP 404",
         missing.Url(kServiceTarget),
         {},
         En("WebError", "Error_RequestNotExist") + Cause("Error_CauseHttpStatus", "404")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the fixture is built and restored after it is gone, so the whole life of the
        // context sees this case's proxies.
        ProxyVariables proxies(c.proxies);
        UpdateFixture f;
        // Short limits keep the case that waits for an answer to about a second.
        f.ctx.m_nServiceConnectTimeoutSec = 2;
        f.ctx.m_nServiceIoTimeoutSec = 1;
        EXPECT_EQ(QueryMessage(f, c.url), c.message);
    }
}

// The service's own answer code is no failure of the connection: nothing is added to its message.
TEST(ServiceCause, AnAnswerOfTheServiceHasNoCause) {
    ProxyVariables proxies({});
    LoopbackServer server([](const HttpRequest&, LoopbackPeer& peer) {
        peer.Send(SoapAnswer(Envelope("<tns:queryPdtTypesResponse><return><code>500</code></return>"
                                      "</tns:queryPdtTypesResponse>")));
    });
    UpdateFixture f;
    // The 500 stands in the code element of the SOAP body, not in an HTTP status, so the exact
    // comparison fails if a cause is added.
    EXPECT_EQ(QueryMessage(f, server.Url(kServiceTarget)), En("WebError", "Error_ServerException"));
}

// The query and the downloads reach hosts they cannot resolve through the same loopback proxy, which sees
// the whole URL in each request line; a host in no_proxy is reached directly (and here not at all).
TEST(ServiceProxy, QueryAndDownloadGoThroughTheEnvironmentsProxy) {
    // The proxy answers the requests itself instead of passing them on. Names under .invalid do
    // not resolve, so a successful query or download proves that it went through here.
    LoopbackServer proxy(Service);
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string service = std::string("http://service.invalid") + kServiceTarget;
    const std::string download = "http://downloads.invalid/dl?versionDetailId=1";
    // The second list names hosts that match neither URL, so it must change nothing compared with
    // the empty one.
    for (const std::string& noProxy : {std::string(), std::string("localhost, .example.com")}) {
        SCOPED_TRACE("no_proxy=" + noProxy);
        ProxyVariables proxies({{"http_proxy", proxyUrl}, {"no_proxy", noProxy}});
        UpdateFixture f;
        f.ctx.m_strServiceUrl = service;
        EXPECT_EQ(f.ctx.QueryServer(), 0);
        std::string path;
        EXPECT_TRUE(f.ctx.DownloadPackage(download, f.dir / "Packages", path));
    }
    std::vector<std::string> targets;
    for (const HttpRequest& r : proxy.Requests())
        targets.push_back(r.target);
    // Two rounds of one query and one download give four requests, in this order.
    EXPECT_EQ(targets, (std::vector<std::string>{service, download, service, download}));

    // The entry .INVALID has to match service.invalid and downloads.invalid by their ending and
    // regardless of case. The variables of the loop are already restored at this point.
    ProxyVariables proxies({{"http_proxy", proxyUrl}, {"no_proxy", "localhost,.INVALID"}});
    UpdateFixture f;
    f.ctx.m_strServiceUrl = service;
    f.ctx.m_nServiceConnectTimeoutSec = 2;
    EXPECT_EQ(f.ctx.QueryServer(), SOAP_TCP_ERROR);
    // This kind shows that the client looked up the name itself instead of leaving that to the
    // proxy.
    EXPECT_EQ(f.ctx.m_serviceFailure.kind, platform::NetFailure::HostNotFound);
    std::string path;
    EXPECT_FALSE(f.ctx.DownloadPackage(download, f.dir / "Packages", path));
    // Still the four requests of the loop: neither the query nor the download added one.
    EXPECT_EQ(proxy.Requests().size(), 4u) << "a host in no_proxy went through the proxy";
}

TEST(ServiceProxy, WhichSettingServesWhichUrl) {
    // The settings are passed in directly, so this test does not touch the process environment.
    platform::ProxyEnvironment env;
    env.httpProxy = "http://plain.proxy:3128";
    env.httpsProxy = "secure.proxy"; // no scheme, no port: http, 1080
    // The blanks around the entries are deliberate: they must not keep a name from matching.
    env.noProxy = " localhost , .corp.example,10.0.0.1";
    const struct {
        std::string url;
        std::string proxy; // empty: direct
    } cases[] = {
        {"http://service.example/x", "http://plain.proxy:3128"},
        {"https://service.example/x", "http://secure.proxy:1080"},
        {"HTTPS://Service.Example:8443/x", "http://secure.proxy:1080"},
        {"http://localhost:8080/x", ""},
        {"http://LOCALHOST/x", ""},
        {"http://corp.example/x", ""},
        {"https://www.CORP.example/x", ""},
        {"http://notcorp.example/x", "http://plain.proxy:3128"},
        {"http://10.0.0.1/x", ""},
        {"http://10.0.0.10/x", "http://plain.proxy:3128"},
        {"http://user@corp.example/x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<platform::ProxyServer> proxy = platform::ProxyFor(c.url, env);
        // Url() gives the completed form, so the bare secure.proxy is expected with its scheme and
        // port 1080.
        EXPECT_EQ(proxy ? proxy->Url() : "", c.proxy);
    }
    // all_proxy serves a scheme without its own setting; "*" lists every host; a port that cannot be read
    // leaves a proxy that fails rather than a direct connection.
    env.httpProxy.clear();
    env.allProxy = "http://all.proxy:8000";
    EXPECT_EQ(platform::ProxyFor("http://a.example/", env)->Url(), "http://all.proxy:8000");
    env.noProxy = "*";
    EXPECT_FALSE(platform::ProxyFor("http://a.example/", env));
    env.noProxy.clear();
    env.allProxy = "http://all.proxy:80x";
    const std::optional<platform::ProxyServer> broken = platform::ProxyFor("http://a.example/", env);
    ASSERT_TRUE(broken);
    // The port 80x is not read as 80; the proxy is still returned, and its empty host marks it as
    // unusable.
    EXPECT_TRUE(broken->host.empty());
}

} // namespace
