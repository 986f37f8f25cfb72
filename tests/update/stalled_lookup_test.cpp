#include "update_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kStalledHost = "stalled-lookup.test";

} // namespace

// Lookups of one host name stall, as with a name server that never answers; every other name goes to the
// C library. Defined in the test program, this takes the C library's place for the whole program, the SOAP
// runtime included.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, kStalledHost) == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        return EAI_AGAIN;
    }
    return next(node, service, hints, result);
}

namespace {

// Closing the tool while the service's name is still being looked up ends the query at once.
TEST(QueryServer, AStopEndsAStalledNameLookup) {
    UpdateFixture f;
    f.ctx.m_strServiceUrl = std::string("http://") + kStalledHost + ":8080" + kServiceTarget;
    f.ctx.m_nServiceConnectTimeoutSec = 10;
    const StoppedRun run = RunUpdateStoppedAfter(f, std::chrono::milliseconds(300));
    EXPECT_NE(run.result, 0);
    EXPECT_LT(run.took, std::chrono::milliseconds(1500)) << "the query waited for the lookup to end";
    EXPECT_FALSE(run.toldTheUser);
}

// Without a stop, the connect time-out bounds the lookup too.
TEST(QueryServer, AStalledNameLookupEndsAtTheConnectTimeOut) {
    UpdateFixture f;
    f.ctx.m_strServiceUrl = std::string("http://") + kStalledHost + ":8080" + kServiceTarget;
    f.ctx.m_nServiceConnectTimeoutSec = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.ctx.QueryServer(), 28); // the runtime's TCP error
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

} // namespace
