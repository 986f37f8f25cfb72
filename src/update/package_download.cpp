#include "update/content_disposition.h"
#include "update/update_config.h"
#include "update/update_context.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/http_get.h"
#include "platform/path_separator.h"
#include "settings/decimal_value.h"
#include "settings/file_utils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kChunkSize = 10240;
// Header values are read into a buffer of this size with its terminator; a longer value cannot be read.
constexpr size_t kHeaderBufferSize = 260;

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
class CPackageTransfer : public platform::HttpGetReceiver {
public:
    CPackageTransfer(CUpdateContext& ctx, const std::string& folder, const TransferLimits& limits)
        : m_ctx(ctx), m_folder(folder), m_stallLimit(limits.stall), m_rate(limits), m_chunk(kChunkSize) {}
    ~CPackageTransfer() override { CloseFile(); }

    void Header(std::string_view line) override;
    bool Body(int status, const char* data, size_t size) override;
    // Ends the transfer once no body byte has arrived for the stall limit, counted from the start, or once
    // the body comes slower than the rate floor.
    bool KeepGoing(std::uint64_t received) override {
        if (m_ctx.m_bStopRequested)
            return false; // the tool is closing
        const auto now = std::chrono::steady_clock::now();
        if (!m_rate.Holds(now, received))
            return false;
        if (received != m_lastReceived) {
            m_lastReceived = received;
            m_lastArrival = now;
            return true;
        }
        return now - m_lastArrival <= m_stallLimit;
    }

    // True when the whole announced body reached the file.
    bool Finish(bool received) {
        if (!m_file)
            return false;
        const bool flushed = FlushChunk();
        const bool closed = CloseFile();
        return received && flushed && closed && m_received >= m_expected;
    }

    const std::string& path() const { return m_path; }

private:
    // Checks the answer, names and creates the file and sets up the progress, at the first body bytes.
    bool Begin(int status);
    bool FlushChunk();
    bool WriteChunk(const char* data, size_t size);
    bool CloseFile();

    CUpdateContext& m_ctx;
    std::string m_folder;
    std::chrono::milliseconds m_stallLimit;
    CRateFloor m_rate;
    std::uint64_t m_lastReceived = 0;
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

void CPackageTransfer::Header(std::string_view line) {
    // A new status line starts the headers of another response (after a redirect).
    if (line.rfind("HTTP/", 0) == 0) {
        m_length = {};
        m_disposition = {};
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = line.substr(0, colon);
    const size_t begin = line.find_first_not_of(" \t", colon + 1);
    const size_t end = line.find_last_not_of(" \t\r\n");
    std::string value = begin == std::string_view::npos || end < begin
                            ? ""
                            : std::string(line.substr(begin, end - begin + 1));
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

bool CPackageTransfer::Body(int status, const char* data, size_t size) {
    if (!m_file && !Begin(status))
        return false;
    m_received += size;
    m_ctx.m_nDownloadReceived = m_received;
    while (size > 0) {
        // Whole chunks go to the file straight from the receive buffer; the rest waits for the next bytes.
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

bool CPackageTransfer::Begin(int status) {
    if (m_begun)
        return false;
    m_begun = true;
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
    const std::string separator(1, platform::PathSeparator());
    if (!DirectoryExists(m_folder + separator))
        CreateDirectoryTree(m_folder);
    m_path = m_folder + separator + *name;
    m_file = platform::CreateFileForWriting(m_path);
    if (!m_file)
        return false;
    // Each chunk is one write of its own: no second copy, and a failed write shows at once.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_expected = length;
    m_ctx.m_nDownloadReceived = 0;
    m_ctx.m_nDownloadTotal = length;

    m_ctx.m_nProgressCount = 0;
    const int range = kDownloadProgress.BarRange(length);
    if (IToolWindow* window = m_ctx.Window()) {
        if (range > 0)
            window->SetProgressRange(0, range);
        window->StartProgressTimer(kDownloadProgress.TimerMs());
    }
    return true;
}

bool CPackageTransfer::FlushChunk() {
    if (m_chunkUsed == 0)
        return true;
    const size_t wanted = m_chunkUsed;
    m_chunkUsed = 0;
    return WriteChunk(m_chunk.data(), wanted);
}

// One chunk to the file, then its whole KiB to the progress counter.
bool CPackageTransfer::WriteChunk(const char* data, size_t size) {
    const size_t written = std::fwrite(data, 1, size, m_file);
    if (written != size)
        return false;
    m_ctx.m_nProgressCount.fetch_add(kDownloadProgress.Units(written));
    return true;
}

bool CPackageTransfer::CloseFile() {
    if (!m_file)
        return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

} // namespace

bool CUpdateContext::DownloadPackage(const std::string& url, const std::string& folder, std::string& path) {
    const TransferLimits limits{std::chrono::milliseconds(m_nDownloadStallMs),
                                std::chrono::milliseconds(m_nDownloadRateWindowMs),
                                static_cast<std::uint64_t>(std::max(m_nDownloadMinBytesPerSec, 0))};
    CPackageTransfer transfer(*this, folder, limits);
    platform::HttpGetRequest request;
    request.url = url;
    request.connectTimeoutMs = m_nDownloadConnectTimeoutMs;
    request.caFile = LoadUpdateConfig(m_strAppFolder).caFilePath;
    request.stop = &m_stopSignal;
    // A peer that stops sending, or trickles, ends the download instead of holding the update for ever.
    const bool received = platform::HttpGet(request, transfer);
    m_nDownloadTotal = 0;
    if (!transfer.Finish(received)) {
        path.clear();
        return false;
    }
    path = transfer.path();
    return true;
}
