/*
 * Drives the service query and the package download against loopback servers, over TLS with
 * certificates made by a script and over plain HTTP. Most tests vary the server's certificate or
 * the configured authority file and look at both operations, since each has to verify its peer.
 * The remaining ones cover a redirect from TLS to plain HTTP and a handshake that never finishes.
 */
#include "loopback_server.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "stdsoap2.h"

namespace {

const TempDir& Certificates() {
    return MadeByScript("make_tls_certs.sh");
}

TlsIdentity Identity(const std::string& name) {
    return {Certificates() / (name + ".pem"), Certificates() / (name + ".key")};
}

// A product list without our products: the query succeeds without any version query.
void Service(const HttpRequest& request, LoopbackPeer& peer) {
    // The SOAP query arrives as a POST; any other method is taken for the download, whatever its
    // path.
    if (request.method == "POST") {
        peer.Send(
            SoapAnswer(Envelope("<tns:queryPdtTypesResponse><return><code>0</code><pdtTypeList><pdtType>"
                                "<pdtTypeId>7</pdtTypeId></pdtType></pdtTypeList></return>"
                                "</tns:queryPdtTypesResponse>")));
        return;
    }
    peer.Send(HttpAnswer(200, "package bytes", "Content-Disposition: attachment; filename=\"p.zip\"\r\n"));
}

// The file name is relative, and tests that pass true write the authority's certificate to that
// place in the fixture's folder before they connect.
std::string ConfigWithAuthority(bool trusted) {
    return UpdateFixture::DefaultConfig() + (trusted ? "[Connection]\ncaFile=configs/test_ca.pem\n" : "");
}

struct Outcome {
    std::int32_t query;
    bool downloaded;
};

Outcome QueryAndDownload(const TlsIdentity& identity, bool trusted, const std::string& host = "127.0.0.1") {
    // Declared before the fixture, so the server is destroyed after it and is there for as long as
    // the client is.
    LoopbackServer server(Service, identity);
    UpdateFixture f(ConfigWithAuthority(trusted));
    // Written even when `trusted` is false, so that case differs only in the configuration and not
    // in the files present.
    f.dir.Write("configs/test_ca.pem", ReadFileBytes(Certificates() / "test_ca.pem"));
    // An empty identity means a server without TLS, so the scheme of the address has to follow it.
    const std::string base = (identity.certificateFile.empty() ? "http://" : "https://") + host + ":" +
                             std::to_string(server.port());
    f.ctx.m_strServiceUrl = base + kServiceTarget;
    std::string path;
    // Braced initialisers run from left to right, so the query comes first. The download is tried
    // even if the query failed, which lets a test check the two separately.
    Outcome outcome{f.ctx.QueryServer(),
                    f.ctx.DownloadPackage(base + "/dl?versionDetailId=1", f.dir / "Packages", path)};
    if (outcome.downloaded) {
        EXPECT_EQ(ReadFileBytes(path), "package bytes");
    }
    return outcome;
}

TEST(Tls, ServiceAndDownloadWorkOverVerifiedTlsAndPlainHttpStays) {
    const Outcome tls = QueryAndDownload(Identity("loopback"), true);
    EXPECT_EQ(tls.query, 0);
    EXPECT_TRUE(tls.downloaded);
    const Outcome byName = QueryAndDownload(Identity("loopback"), true, "localhost");
    EXPECT_EQ(byName.query, 0);
    EXPECT_TRUE(byName.downloaded);
    const Outcome plain = QueryAndDownload({}, false);
    EXPECT_EQ(plain.query, 0);
    EXPECT_TRUE(plain.downloaded);
}

TEST(Tls, APeerThatFailsVerificationIsAFailedConnection) {
    struct Case {
        const char* name;
        const char* identity;
        bool trusted;
    };
    // The first row uses the certificate that passes in the test above, so there only the missing
    // authority setting can cause the failure. The others configure the authority and change the
    // certificate.
    const Case cases[] = {
        {"authority not configured", "loopback", false},
        {"certificate for another host", "elsewhere", true},
        {"expired certificate", "expired", true},
        {"unknown authority", "unknown", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = QueryAndDownload(Identity(c.identity), c.trusted);
        EXPECT_EQ(outcome.query, SOAP_SSL_ERROR);
        EXPECT_FALSE(outcome.downloaded);
    }
    // Shown as any failed connection is: the unknown-error text with the code.
    UpdateFixture f;
    f.ctx.ShowQueryResult(SOAP_SSL_ERROR);
    ASSERT_EQ(f.window.statuses().size(), 1u);
    EXPECT_EQ(f.window.statuses()[0].text, En("WebError", "Error_Unknow") + std::to_string(SOAP_SSL_ERROR));
}

// The server's certificate is a good one and missing.pem is never written, so an unreadable
// authority file must fail both operations and not fall back to other authorities or to no
// verification.
TEST(Tls, AConfiguredAuthorityFileThatCannotBeReadFailsTheConnection) {
    LoopbackServer server(Service, Identity("loopback"));
    UpdateFixture f(UpdateFixture::DefaultConfig() + "[Connection]\ncaFile=configs/missing.pem\n");
    f.ctx.m_strServiceUrl = server.Url(kServiceTarget);
    std::string path;
    EXPECT_NE(f.ctx.QueryServer(), 0);
    EXPECT_FALSE(f.ctx.DownloadPackage(server.Url("/dl?versionDetailId=1"), f.dir / "Packages", path));
}

TEST(Tls, ARedirectNeverLeavesTls) {
    // Must outlive `secure`, whose handler captures it by reference. It would answer the
    // redirected request with a package, so following the redirect would make the download succeed
    // and show up in its request list.
    LoopbackServer plain(Service);
    LoopbackServer secure(
        [&](const HttpRequest&, LoopbackPeer& peer) {
            peer.Send(HttpAnswer(302, "", "Location: " + plain.Url("/dl?versionDetailId=1") + "\r\n"));
        },
        Identity("loopback"));
    UpdateFixture f(ConfigWithAuthority(true));
    f.dir.Write("configs/test_ca.pem", ReadFileBytes(Certificates() / "test_ca.pem"));
    std::string path;
    EXPECT_FALSE(f.ctx.DownloadPackage(secure.Url("/dl?versionDetailId=1"), f.dir / "Packages", path));
    // One request shows that the redirect was really served, so the failure does not come from the
    // handshake.
    EXPECT_EQ(secure.Requests().size(), 1u);
    EXPECT_TRUE(plain.Requests().empty());
}

// A peer that takes the connection but never answers the handshake.
TEST(Tls, AStopEndsAStalledHandshakeAtOnce) {
    // Nothing calls accept: the system completes the TCP connection from the listen backlog, and
    // the client's first handshake message then stays unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // The port was left at zero for the system to choose, so the one it picked is read back for
    // the address below.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    UpdateFixture f;
    // Far above the two seconds allowed below, so only the stop at 300 ms can end the run in time,
    // not the connect time-out.
    f.ctx.m_nServiceConnectTimeoutSec = 30;
    f.ctx.m_strServiceUrl = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + kServiceTarget;
    const StoppedRun run = RunUpdateStoppedAfter(f, std::chrono::milliseconds(300));
    ::close(listener);
    EXPECT_LT(run.took, std::chrono::seconds(2));
    EXPECT_FALSE(run.toldTheUser);
}

} // namespace
