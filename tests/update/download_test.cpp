/*
 * Checks DownloadPackage against an HTTP server on the loopback address whose answers the tests
 * script down to the byte. A handler builds its answer from Head, Length, Disposition and Body and
 * writes it through the peer, with pauses or cuts where a test wants them, while DownloadPackage
 * blocks on the client side. Afterwards the tests look at the result, the path handed back, the
 * file in the fixture's folder and the progress counters. Tests about time first set the limits in
 * the fixture's context, so that the limit under test is what decides.
 */
#include "loopback_server.h"
#include "update_fixture.h"

#include "support/turkish_locale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// 36. Blocks that were swapped or written twice therefore show up when the file is compared with
// the body.
std::string Body(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return body;
}

// The value goes out as given, so a case can send a malformed one. The line end is included, which
// lets header lines be joined with a plus.
std::string Disposition(const std::string& value) {
    return "Content-Disposition: " + value + "\r\n";
}

struct Serve {
    std::string head; // status line and headers, without the blank line
    std::string body; // sent after the blank line
    int stallMs = 0;  // pause after half the body, then the rest
    bool cutHalf = false;
};

// A cut takes precedence over a stall. For a body of 3000 bytes it sends 1500 and returns, so the
// client gets less than Content-Length announced.
void Answer(const Serve& serve, LoopbackPeer& peer) {
    // The head already ends its last header line, so this one line end makes the blank line that
    // closes the headers.
    peer.Send(serve.head + "\r\n");
    if (serve.cutHalf) {
        peer.Send(serve.body.substr(0, serve.body.size() / 2));
        return;
    }
    if (serve.stallMs > 0) {
        peer.Send(serve.body.substr(0, serve.body.size() / 2));
        peer.Pause(std::chrono::milliseconds(serve.stallMs));
        peer.Send(serve.body.substr(serve.body.size() / 2));
        return;
    }
    peer.Send(serve.body);
}

// The reason phrase is the same for all codes, so the client has to judge by the number. `headers`
// must be empty or end in a line end, since the callers add the blank line directly after it.
std::string Head(int status, const std::string& headers) {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n" + headers;
}
std::string Length(size_t size) {
    return "Content-Length: " + std::to_string(size) + "\r\n";
}

TEST(DownloadPackage, AnswersNamesAndFailures) {
    const std::string small = Body(3000);
    const std::string zipName = "attachment; filename=\"tool.zip\"";
    struct Case {
        const char* name;
        Serve serve;
        bool ok;
        std::string file; // expected file inside the folder, when ok
    };
    // The successful rows share a status of 200, a Content-Length above zero and a quoted file
    // name that still has a last part once its directories are cut off. The chunked row is
    // well-formed, bb8 being 3000 in hexadecimal, and must fail all the same. That number and the
    // literal content-length: 3000 follow the size of `small` and have to change with it.
    const Case cases[] = {
        {"200 with name", {Head(200, Length(small.size()) + Disposition(zipName)), small}, true, "tool.zip"},
        {"header names in other case",
         {Head(200, "content-length: 3000\r\nCONTENT-DISPOSITION: attachment; filename=\"a.zip\"\r\n"),
          small},
         true,
         "a.zip"},
        {"404", {Head(404, Length(small.size()) + Disposition(zipName)), small}, false, ""},
        {"500 without body", {Head(500, Length(0)), ""}, false, ""},
        {"chunked without Content-Length",
         {Head(200, "Transfer-Encoding: chunked\r\n" + Disposition(zipName)),
          "bb8\r\n" + small + "\r\n0\r\n\r\n"},
         false,
         ""},
        {"zero Content-Length", {Head(200, Length(0) + Disposition(zipName)), ""}, false, ""},
        {"no Content-Disposition", {Head(200, Length(small.size())), small}, false, ""},
        {"name without quotes",
         {Head(200, Length(small.size()) + Disposition("attachment; filename=tool.zip")), small},
         false,
         ""},
        {"one quote only",
         {Head(200, Length(small.size()) + Disposition("attachment; filename=\"tool.zip")), small},
         false,
         ""},
        {"backslash directory part",
         {Head(200, Length(small.size()) + Disposition("attachment; filename=\"..\\..\\win\\pkg.zip\"")),
          small},
         true,
         "pkg.zip"},
        {"slash directory part",
         {Head(200, Length(small.size()) + Disposition("attachment; filename=\"../../etc/pkg.zip\"")), small},
         true,
         "pkg.zip"},
        {"name is ..",
         {Head(200, Length(small.size()) + Disposition("attachment; filename=\"..\"")), small},
         false,
         ""},
        {"name ends in a separator",
         {Head(200, Length(small.size()) + Disposition("attachment; filename=\"dir/\"")), small},
         false,
         ""},
        {"header value longer than the header buffer",
         {Head(200, Length(small.size()) +
                        Disposition("attachment; filename=\"" + std::string(300, 'n') + ".zip\"")),
          small},
         false,
         ""},
        {"body ends before Content-Length",
         {Head(200, Length(small.size()) + Disposition(zipName)), small, 0, true},
         false,
         ""},
        // The rest would follow after 10 s: only giving up on the stalled peer makes this fail.
        {"body stalls", {Head(200, Length(small.size()) + Disposition(zipName)), small, 10000}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) { Answer(c.serve, peer); });
        UpdateFixture f;
        // Two levels deep on purpose: from here a name of ../../etc/pkg.zip taken literally would
        // end in etc directly under the temporary folder, where the check below looks for it.
        const std::string folder = f.dir / "nested/Packages";
        // Starts with a value so that the failing cases prove the path is emptied, not merely left
        // alone.
        std::string path = "stale";
        const bool ok = f.ctx.DownloadPackage(server.Url("/pkg?versionDetailId=7"), folder, path);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(path, f.dir / ("nested/Packages/" + c.file));
            EXPECT_EQ(ReadFileBytes(path), small);
        } else {
            EXPECT_EQ(path, "");
        }
        // Nothing is ever written outside the folder.
        EXPECT_FALSE(Exists(f.dir / "etc")) << "escaped the folder";
        // Where the file would land if just one of the two parent steps were followed.
        EXPECT_FALSE(Exists(f.dir / "nested/etc"));
        const auto requests = server.Requests();
        // Exactly one request also means that a failed download is not tried again. The assertion
        // guards the indexing below.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, "/pkg?versionDetailId=7");
    }
}

// A peer that sends a byte now and then, each well inside the silence limit, would hold the update for
// hours; the body must keep an average rate. The limits are scaled down: 1 KiB/s over any 600 ms.
TEST(DownloadPackage, ATrickleEndsAtTheRateFloor) {
    const std::string body = Body(4000);
    struct Case {
        const char* name;
        std::chrono::milliseconds gap; // between single bytes
        size_t head;                   // bytes sent at once before the trickle
        bool ok;
    };
    // At 1024 bytes per second a window of 600 ms needs about 614 bytes, while a byte every 100 ms
    // brings about 6. In the second case the 2000 bytes sent at once satisfy the first window, but
    // not the ones after it.
    const Case cases[] = {
        {"a byte every 100 ms from the start", std::chrono::milliseconds(100), 0, false},
        // A fast start does not buy a slow rest: the floor holds over every window, not on the whole.
        {"a fast half, then a byte every 100 ms", std::chrono::milliseconds(100), 2000, false},
        {"no trickle", std::chrono::milliseconds(0), 4000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
            peer.Send(Head(200, Length(body.size()) + Disposition("attachment; filename=\"t.zip\"")) +
                      "\r\n" + body.substr(0, c.head));
            // After 4 s the rest comes at once: without a rate floor the download then succeeds.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
            size_t at = c.head;
            for (; at < body.size() && std::chrono::steady_clock::now() < until; ++at) {
                // A failed send means the client has given up and closed, so the handler ends
                // instead of trickling on to its 4 s limit.
                if (!peer.Send(body.substr(at, 1)))
                    return;
                peer.Pause(c.gap);
            }
            // When everything has been sent, `at` equals the body's size and substr gives an empty
            // string.
            peer.Send(body.substr(at));
        });
        UpdateFixture f;
        // Longer than the 100 ms gap between bytes, so the silence limit does not fire and the
        // rate floor has to end the trickle.
        f.ctx.m_nDownloadStallMs = 500;
        f.ctx.m_nDownloadMinBytesPerSec = 1024;
        f.ctx.m_nDownloadRateWindowMs = 600;
        std::string path;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path), c.ok);
        // Well before the 4 s at which the handler sends the rest, so a failure this early comes
        // from the floor.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    }
}

// Closing the tool ends a download whose peer has gone quiet at once, not at the stall limit; the same for a
// peer that has not answered at all.
TEST(DownloadPackage, AStopEndsAQuietTransferAtOnce) {
    const std::string body = Body(4000);
    for (const bool headersSent : {true, false}) {
        SCOPED_TRACE(headersSent ? "quiet after half the body" : "no answer at all");
        LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
            if (headersSent)
                peer.Send(Head(200, Length(body.size()) + Disposition("attachment; filename=\"q.zip\"")) +
                          "\r\n" + body.substr(0, 2000));
            peer.Pause(std::chrono::seconds(10));
        });
        UpdateFixture f;
        // Longer than the handler's pause of 10 s, so neither the stall limit nor the server can
        // end the download within the 2 s allowed below.
        f.ctx.m_nDownloadStallMs = 20000;
        std::thread stopper([&] {
            while (server.Requests().empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The request has only just been seen; the delay lets the client settle into waiting
            // for the answer or for the rest of the body before the stop comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            f.ctx.RequestStop();
        });
        std::string path;
        const auto start = std::chrono::steady_clock::now();
        // EXPECT rather than ASSERT up to the join: leaving the scope with the thread still
        // joinable would terminate the whole test program.
        EXPECT_FALSE(f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        stopper.join();
        EXPECT_EQ(path, "");
    }
}

TEST(DownloadPackage, FailuresBeforeTheBodyCreateNoFile) {
    const std::string small = Body(100);
    // The 302 carries no Location, so there is nothing to follow, and 204 shows that a success
    // code other than 200 is refused too. All three come with a usable name and length, which
    // leaves the status as the reason.
    for (int status : {404, 302, 204}) {
        SCOPED_TRACE(status);
        LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
            peer.Send(Head(status, Length(small.size()) + Disposition("attachment; filename=\"x.zip\"")) +
                      "\r\n" + small);
        });
        UpdateFixture f;
        std::string path;
        EXPECT_FALSE(f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path));
        EXPECT_FALSE(Exists(f.dir / "Packages/x.zip"));
        // The progress timer must not start for an answer that is refused.
        EXPECT_TRUE(f.window.timerStarts().empty());
    }
}

TEST(DownloadPackage, ReplacesAFileOfTheSameName) {
    const std::string body = Body(2048);
    LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
        peer.Send(Head(200, Length(body.size()) + Disposition("attachment; filename=\"fw.zip\"")) + "\r\n" +
                  body);
    });
    UpdateFixture f;
    // Longer than the new body, so writing over the old file without truncating it would leave
    // 47952 old bytes at the end and fail the comparison.
    f.dir.Write("Packages/fw.zip", Body(50000));
    std::string path;
    ASSERT_TRUE(f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path));
    EXPECT_EQ(ReadFileBytes(f.dir / "Packages/fw.zip"), body);
}

// Header names match in any case, also under a locale whose case pairs differ from ASCII's.
TEST(DownloadPackage, HeaderNamesInOtherCaseUnderATurkishLocale) {
    const std::string body = Body(3000);
    LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
        peer.Send(Head(200, "CONTENT-LENGTH: " + std::to_string(body.size()) +
                                "\r\nCONTENT-DISPOSITION: attachment; filename=\"fw.zip\"\r\n") +
                  "\r\n" + body);
    });
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    UpdateFixture f;
    std::string path;
    ASSERT_TRUE(f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path));
    EXPECT_EQ(path, f.dir / "Packages/fw.zip");
    EXPECT_EQ(ReadFileBytes(path), body);
}

TEST(DownloadPackage, NoServerFailsAtTheConnection) {
    int port = 0;
    {
        // Opened only to obtain a port number; the inner scope closes the server again, so nothing
        // of this test listens there when the download tries to connect.
        LoopbackServer gone([](const HttpRequest&, LoopbackPeer&) {});
        port = gone.port();
    }
    UpdateFixture f;
    std::string path;
    EXPECT_FALSE(f.ctx.DownloadPackage("http://127.0.0.1:" + std::to_string(port) + "/p", f.dir / "P", path));
    EXPECT_FALSE(f.ctx.DownloadPackage("not a url", f.dir / "P", path));
}

TEST(DownloadPackage, ProgressInKibAndHundredKibUnits) {
    struct Case {
        const char* name;
        size_t size;
        std::pair<int, int> range; // the window starts at 0..100
        int count;
    };
    // The count is the size in whole KiB and the range's end is that count divided by 100, both
    // rounded down: 5 MiB is 5120 KiB and gives 51. For 80 KiB the division gives 0, and the range
    // stays as the window had it. In the fourth row 31720 bytes are 30 KiB and 1000 bytes, and the
    // remainder is not counted.
    const Case cases[] = {
        {"5 MiB", 5u << 20, {0, 51}, 5120},
        {"80 KiB leaves the range", 80u << 10, {0, 100}, 80},
        {"40 MiB", 40u << 20, {0, 409}, 40960},
        {"short last chunk adds nothing", 3 * 10240 + 1000, {0, 100}, 30},
        {"last chunk of whole KiB", 10240 + 2048, {0, 100}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Body(c.size);
        LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
            peer.Send(Head(200, Length(body.size()) + Disposition("attachment; filename=\"p.zip\"")) +
                      "\r\n");
            // Odd slices, so that the client's chunks do not follow the sender's writes.
            for (size_t at = 0; at < body.size(); at += 7777)
                peer.Send(std::string_view(body).substr(at, 7777));
        });
        UpdateFixture f;
        // A leftover from an earlier transfer: the expected counts hold only if the download
        // starts again from zero.
        f.ctx.m_nProgressCount = 999;
        std::string path;
        ASSERT_TRUE(f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path));
        EXPECT_EQ(f.window.progressRange(), c.range);
        EXPECT_EQ(f.ctx.m_nProgressCount.load(), c.count);
        // A list of one element: the timer is started exactly once per download, with the value
        // 200.
        EXPECT_EQ(f.window.timerStarts(), std::vector<int>{200});
        EXPECT_EQ(ReadFileBytes(path).size(), c.size);
    }
}

// While the body comes, a front-end's progress line reads the bytes received of those announced; between
// downloads nothing is announced, so no line is drawn.
TEST(DownloadPackage, TheTransferInFlightIsCountedInBytes) {
    const std::string body = Body(50000);
    // Atomic because the test sets it while the handler is polling it.
    std::atomic<bool> release{false};
    LoopbackServer server([&](const HttpRequest&, LoopbackPeer& peer) {
        peer.Send(Head(200, Length(body.size()) + Disposition("attachment; filename=\"p.zip\"")) + "\r\n");
        // Not a multiple of 1024, so a counter kept in whole KiB would show 19456 here and not the
        // 20001 expected below.
        peer.Send(body.substr(0, 20001));
        while (!release)
            peer.Pause(std::chrono::milliseconds(10));
        peer.Send(body.substr(20001));
    });
    UpdateFixture f;
    // Beyond the 20 s the test is ready to wait, so the pause in mid-body does not count as a
    // stall.
    f.ctx.m_nDownloadStallMs = 60000;
    EXPECT_EQ(f.ctx.m_nDownloadTotal.load(), 0u);
    bool downloaded = false;
    std::string path;
    std::thread worker(
        [&] { downloaded = f.ctx.DownloadPackage(server.Url("/p"), f.dir / "Packages", path); });
    // Until the first half has arrived (or the download ended without it, which the checks below show).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (f.ctx.m_nDownloadReceived.load() < 20001 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(f.ctx.m_nDownloadReceived.load(), 20001u);
    EXPECT_EQ(f.ctx.m_nDownloadTotal.load(), body.size());
    // Has to come before the join: the handler holds back the rest until then, and the worker
    // waits for it. The checks above are EXPECTs so that this line is reached even when they fail.
    release = true;
    worker.join();
    // A plain bool is enough, as it is read only after the join.
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(f.ctx.m_nDownloadReceived.load(), body.size());
    // The received count keeps its last value after the end, so a reader must go by the total to
    // know whether a transfer is running.
    EXPECT_EQ(f.ctx.m_nDownloadTotal.load(), 0u) << "no transfer is under way any more";
}

TEST(DownloadPackage, FollowsARedirectToThePackage) {
    const std::string body = Body(5000);
    LoopbackServer server([&](const HttpRequest& request, LoopbackPeer& peer) {
        // The first answer has no body and no file name, so taking it for the package would fail.
        // The Location is only a path, which the client has to resolve against the same server.
        if (request.target == "/moved")
            peer.Send(Head(302, "Location: /real\r\nContent-Length: 0\r\n") + "\r\n");
        else
            peer.Send(Head(200, Length(body.size()) + Disposition("attachment; filename=\"r.zip\"")) +
                      "\r\n" + body);
    });
    UpdateFixture f;
    std::string path;
    ASSERT_TRUE(f.ctx.DownloadPackage(server.Url("/moved"), f.dir / "Packages", path));
    EXPECT_EQ(ReadFileBytes(f.dir / "Packages/r.zip"), body);
}

} // namespace
