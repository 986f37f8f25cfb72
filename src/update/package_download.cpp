#include "update/content_disposition.h"
#include "update/curl_library.h"
#include "update/update_config.h"
#include "update/update_context.h"

#include "platform/ascii_case.h"
#include "settings/decimal_value.h"
#include "settings/file_utils.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kChunkSize = 10240;
// What the socket is read with; the file and the progress still go by whole chunks.
constexpr long kReceiveBufferSize = 128 * 1024;
// Header values are read into a buffer of this size with its terminator; a longer value cannot be read.
constexpr size_t kHeaderBufferSize = 260;
constexpr const char* kUserAgent = "FirmwareUpdateTool";

struct HeaderValue {
    bool present = false;
    bool fits = false;
    std::string text;
};

// How slow a peer may be before the download gives up on it.
struct TransferLimits {
    std::chrono::milliseconds stall;  // no byte at all for this long
    std::chrono::milliseconds window; // fewer than minBytesPerSec on average over any span this long
    std::uint64_t minBytesPerSec;
};

// Ends a transfer whose peer keeps it alive with a byte now and then but would take for ever to finish.
class CRateFloor {
public:
    explicit CRateFloor(const TransferLimits& limits) : m_limits(limits) {}

    // True while the bytes of the last window reach the floor; the first window counts from the start.
    bool Holds(std::chrono::steady_clock::time_point now, std::uint64_t received) {
        if (m_limits.window.count() <= 0 || m_limits.minBytesPerSec == 0)
            return true;
        m_samples.push_back({now, received});
        // Keep the newest sample at least a window old: it is where the last window starts.
        while (m_samples.size() > 1 && now - m_samples[1].when >= m_limits.window)
            m_samples.pop_front();
        const Sample& base = m_samples.front();
        if (now - base.when < m_limits.window)
            return true;
        const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - base.when).count();
        return (received - base.received) * 1000 >=
               m_limits.minBytesPerSec * static_cast<std::uint64_t>(spanMs);
    }

private:
    struct Sample {
        std::chrono::steady_clock::time_point when;
        std::uint64_t received;
    };
    TransferLimits m_limits;
    std::deque<Sample> m_samples{{std::chrono::steady_clock::now(), 0}};
};

// One download in flight: the last response's headers, the file and the chunk being filled.
class CPackageTransfer {
public:
    CPackageTransfer(CUpdateContext& ctx, const CurlLibrary& lib, CURL* curl, const std::string& folder,
                     const TransferLimits& limits)
        : m_ctx(ctx), m_lib(lib), m_curl(curl), m_folder(folder), m_stallLimit(limits.stall), m_rate(limits),
          m_chunk(kChunkSize) {}
    ~CPackageTransfer() { CloseFile(); }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        static_cast<CPackageTransfer*>(self)->Header(std::string(data, size * count));
        return size * count;
    }
    // Ends the transfer once no body byte has arrived for the stall limit, counted from the start, or once
    // the body comes slower than the rate floor.
    static int OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
        auto* transfer = static_cast<CPackageTransfer*>(self);
        if (transfer->m_ctx.m_bStopRequested)
            return 1; // the tool is closing
        const auto now = std::chrono::steady_clock::now();
        if (!transfer->m_rate.Holds(now, static_cast<std::uint64_t>(received)))
            return 1;
        if (received != transfer->m_lastReceived) {
            transfer->m_lastReceived = received;
            transfer->m_lastArrival = now;
            return 0;
        }
        return now - transfer->m_lastArrival > transfer->m_stallLimit ? 1 : 0;
    }
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        return static_cast<CPackageTransfer*>(self)->Body(data, size * count) ? size * count : 0;
    }

    // True when the whole announced body reached the file.
    bool Finish(CURLcode result) {
        if (!m_file)
            return false;
        const bool flushed = FlushChunk();
        const bool closed = CloseFile();
        return result == CURLE_OK && flushed && closed && m_received >= m_expected;
    }

    const std::string& path() const { return m_path; }

private:
    void Header(std::string line) {
        // A new status line starts the headers of another response (after a redirect).
        if (line.rfind("HTTP/", 0) == 0) {
            m_length = {};
            m_disposition = {};
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return;
        const std::string name = line.substr(0, colon);
        size_t begin = line.find_first_not_of(" \t", colon + 1);
        size_t end = line.find_last_not_of(" \t\r\n");
        std::string value =
            begin == std::string::npos || end < begin ? "" : line.substr(begin, end - begin + 1);
        HeaderValue* target = nullptr;
        if (platform::EqualNoCase(name, "Content-Length"))
            target = &m_length;
        else if (platform::EqualNoCase(name, "Content-Disposition"))
            target = &m_disposition;
        if (!target)
            return;
        target->present = true;
        target->fits = value.size() < kHeaderBufferSize;
        target->text = std::move(value);
    }

    bool Body(const char* data, size_t size) {
        if (!m_file && !Begin())
            return false;
        m_received += size;
        while (size > 0) {
            // Whole chunks go to the file straight from the receive buffer; the rest waits for the next
            // bytes.
            if (m_chunkUsed == 0 && size >= kChunkSize) {
                if (!WriteChunk(data, kChunkSize))
                    return false;
                data += kChunkSize;
                size -= kChunkSize;
                continue;
            }
            const size_t take = std::min(size, kChunkSize - m_chunkUsed);
            std::copy(data, data + take, m_chunk.begin() + static_cast<std::ptrdiff_t>(m_chunkUsed));
            m_chunkUsed += take;
            data += take;
            size -= take;
            if (m_chunkUsed == kChunkSize && !FlushChunk())
                return false;
        }
        return true;
    }

    // Checks the answer, names and creates the file and sets up the progress, at the first body bytes.
    bool Begin() {
        if (m_begun)
            return false;
        m_begun = true;
        long status = 0;
        m_lib.easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            return false;
        if (!m_length.present || !m_length.fits || m_length.text.empty())
            return false;
        const std::uint64_t length = LeadingDigitsValue(m_length.text, UINT64_MAX / 16);
        if (length == 0 || !m_disposition.present || !m_disposition.fits)
            return false;
        const std::optional<std::string> name = PackageFileName(m_disposition.text);
        if (!name)
            return false;
        if (!DirectoryExists(m_folder + "/"))
            CreateDirectoryTree(m_folder);
        m_path = m_folder + "/" + *name;
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file)
            return false;
        // Each chunk is one write of its own: no second copy, and a failed write shows at once.
        std::setvbuf(m_file, nullptr, _IONBF, 0);
        m_expected = length;

        m_ctx.m_nProgressCount = 0;
        const int range = kDownloadProgress.BarRange(length);
        if (IToolWindow* window = m_ctx.Window()) {
            if (range > 0)
                window->SetProgressRange(0, range);
            window->StartProgressTimer(kDownloadProgress.TimerMs());
        }
        return true;
    }

    bool FlushChunk() {
        if (m_chunkUsed == 0)
            return true;
        const size_t wanted = m_chunkUsed;
        m_chunkUsed = 0;
        return WriteChunk(m_chunk.data(), wanted);
    }

    // One chunk to the file, then its whole KiB to the progress counter.
    bool WriteChunk(const char* data, size_t size) {
        const size_t written = std::fwrite(data, 1, size, m_file);
        if (written != size)
            return false;
        m_ctx.m_nProgressCount.fetch_add(kDownloadProgress.Units(written));
        return true;
    }

    bool CloseFile() {
        if (!m_file)
            return true;
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

    CUpdateContext& m_ctx;
    const CurlLibrary& m_lib;
    CURL* m_curl;
    std::string m_folder;
    std::chrono::milliseconds m_stallLimit;
    CRateFloor m_rate;
    curl_off_t m_lastReceived = 0;
    std::chrono::steady_clock::time_point m_lastArrival = std::chrono::steady_clock::now();
    HeaderValue m_length;
    HeaderValue m_disposition;
    bool m_begun = false;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::uint64_t m_expected = 0;
    std::uint64_t m_received = 0;
    std::vector<char> m_chunk;
    size_t m_chunkUsed = 0;
};

CURLcode AddAuthorities(CURL*, void* tlsContext, void* caFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(tlsContext));
    return store && X509_STORE_load_file(store, static_cast<const std::string*>(caFile)->c_str()) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

} // namespace

bool CUpdateContext::DownloadPackage(const std::string& url, const std::string& folder, std::string& path) {
    const CurlLibrary* const lib = LoadCurlLibrary();
    if (lib == nullptr)
        return false;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easy_init(), lib->easy_cleanup);
    if (!curl)
        return false;
    const TransferLimits limits{std::chrono::milliseconds(m_nDownloadStallMs),
                                std::chrono::milliseconds(m_nDownloadRateWindowMs),
                                static_cast<std::uint64_t>(std::max(m_nDownloadMinBytesPerSec, 0))};
    CPackageTransfer transfer(*this, *lib, curl.get(), folder, limits);
    CURL* h = curl.get();
    lib->easy_setopt(h, CURLOPT_URL, url.c_str());
    lib->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A download asked for over TLS never goes on without it, whatever a redirect says.
    const bool secure =
        url.size() >= 8 && platform::EqualNoCase(std::string_view(url).substr(0, 8), "https://");
    lib->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    lib->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const std::string caFile = LoadUpdateConfig(m_strAppFolder).caFilePath;
    if (!caFile.empty()) {
        // Added to the system's authorities, not in their place.
        lib->easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &AddAuthorities);
        lib->easy_setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(&caFile));
    }
    lib->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    lib->easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    lib->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_nDownloadConnectTimeoutMs));
    // A peer that stops sending, or trickles, ends the download instead of holding the update for ever.
    lib->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CPackageTransfer::OnProgress);
    lib->easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    lib->easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBufferSize));
    lib->easy_setopt(h, CURLOPT_HEADERFUNCTION, &CPackageTransfer::OnHeader);
    lib->easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    lib->easy_setopt(h, CURLOPT_WRITEFUNCTION, &CPackageTransfer::OnBody);
    lib->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    const CURLcode result = lib->easy_perform(h);
    if (!transfer.Finish(result)) {
        path.clear();
        return false;
    }
    path = transfer.path();
    return true;
}
