#include "update_fixture.h"

#include "update/request_sign.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

// The service tests that need Linux itself: OpenSSL's FIPS mode and a listener whose backlog is full.

namespace {

// An OpenSSL restricted to FIPS algorithms refuses MD5; the requests must still be signed.
TEST(MakeSign, DoesNotNeedOpenSslMd5) {
    ASSERT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1);
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const bool refused = md5 == nullptr;
    EVP_MD_free(md5);
    char buffer[kSignBufferSize] = {};
    const bool signedText = MakeSign("abc", 3, buffer, sizeof buffer);
    EVP_set_default_properties(nullptr, "");
    ASSERT_TRUE(refused) << "OpenSSL still offers MD5: this test shows nothing";
    EXPECT_TRUE(signedText);
    EXPECT_STREQ(buffer, "900150983cd24fb0d6963f7d28e17f72");
}

// A listening socket that never accepts and whose backlog is full: a further connect to it gets no answer
// at all, as from a host that drops every packet.
class FullListener {
public:
    FullListener() {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(m_listen, 0) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Connect until one stays unanswered.
        for (int i = 0; i < 16; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_fillers.push_back(fd);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0)
                continue;
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, 300) == 0) {
                m_full = true;
                return;
            }
        }
    }
    ~FullListener() {
        for (int fd : m_fillers)
            close(fd);
        if (m_listen >= 0)
            close(m_listen);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    bool full() const { return m_full; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + kServiceTarget; }

private:
    int m_listen = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_fillers;
};

// Closing the tool while the connect to the service is still pending must not leave the window without input
// for the connect time-out.
TEST(QueryServer, AStopEndsAPendingConnect) {
    FullListener listener;
    ASSERT_TRUE(listener.full()) << "the backlog never filled: the connect would not hang";
    UpdateFixture f;
    f.ctx.m_strServiceUrl = listener.Url();
    f.ctx.m_nServiceConnectTimeoutSec = 10;
    const StoppedRun run = RunUpdateStoppedAfter(f, std::chrono::milliseconds(300));
    EXPECT_NE(run.result, 0);
    EXPECT_LT(run.took, std::chrono::milliseconds(1500)) << "the connect ran out its time instead of ending";
    EXPECT_FALSE(run.toldTheUser);
}

// Without a stop, the pending connect still ends at its time-out and is reported.
TEST(QueryServer, AnUnansweredConnectEndsAtItsTimeOut) {
    FullListener listener;
    ASSERT_TRUE(listener.full()) << "the backlog never filled: the connect would not hang";
    UpdateFixture f;
    f.ctx.m_strServiceUrl = listener.Url();
    f.ctx.m_nServiceConnectTimeoutSec = 1;
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = f.ctx.QueryServer();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, 28); // the runtime's TCP error
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
}

} // namespace
