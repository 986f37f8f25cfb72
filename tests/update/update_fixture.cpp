/*
 * Provides what the update tests run against: a program folder with a context on it, SOAP and HTTP
 * answers, and ZIP and Windows files assembled byte by byte. The fixture replaces the context's
 * system calls with counters and a switch that the tests read and set. RunUpdateStoppedAfter runs
 * the update worker on the calling thread while a second thread raises the stop.
 */
#include "update_fixture.h"

#include "settings/ini_reader.h"

#include <zlib.h>

#include <cstring>
#include <thread>

UpdateFixture::UpdateFixture(const std::string& updateConfig) {
    dir.Write("langs/lang_en.ini", ReadFileBytes(std::string(FWTOOL_SOURCE_DIR) + "/data/langs/lang_en.ini"));
    dir.Write("configs/UpdateService.ini", updateConfig);
    ctx.m_strAppFolder = dir.path();
    ctx.m_strLanguage = "en";
    ctx.AttachWindow(&window);
    // Short limits, so that tests against a silent service end soon. The service's are in seconds,
    // the download's in milliseconds.
    ctx.m_nServiceConnectTimeoutSec = 2;
    ctx.m_nServiceIoTimeoutSec = 1;
    ctx.m_nDownloadConnectTimeoutMs = 2000;
    ctx.m_nDownloadStallMs = 500;
    // These callbacks capture this, so the fixture must not be copied or moved once it is built.
    ctx.m_systemCalls.isConnected = [this] { return connected; };
    ctx.m_systemCalls.restartTool = [this] { ++restarts; };
    ctx.m_systemCalls.endProcess = [this] { ++ends; };
    // The settings in the program folder decide, and no real pkexec is ever started.
    ctx.m_systemCalls.installationFolder = dir.path();
    ctx.m_systemCalls.elevateProgram = dir / "no-pkexec";
}

// The closing newline lets callers append a further section, as TrustingConfig() does.
std::string UpdateFixture::DefaultConfig() {
    return std::string("[Service]\nsignKey=") + kTestSignKey + "\n";
}

std::string En(const std::string& section, const std::string& key) {
    std::string text;
    ReadIniString(std::string(FWTOOL_SOURCE_DIR) + "/data/langs/lang_en.ini", section, key, text);
    return text;
}

// The body goes in as it is, so callers escape their own text and use the tns prefix for the
// service's elements.
std::string Envelope(const std::string& body, const std::string& envelopeNamespace) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"" + envelopeNamespace +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:tns=\"" FWTOOL_TEST_SERVICE_NS
           "\"><env:Body>" +
           body + "</env:Body></env:Envelope>";
}

std::string SoapAnswer(const std::string& body, int status) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A plain text search: the opening tag must be exactly "<name>", without attributes. For
// "<a>hi</a>" the tags are found at 0 and 5, which leaves 5 - 0 - 3 = 2 characters. A missing
// closing tag gives an empty text.
std::string ElementText(const std::string& xml, const std::string& name) {
    const std::string open = "<" + name + ">";
    const size_t begin = xml.find(open);
    if (begin == std::string::npos)
        return {};
    const size_t end = xml.find("</" + name + ">", begin);
    return end == std::string::npos ? std::string()
                                    : xml.substr(begin + open.size(), end - begin - open.size());
}

namespace {

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// Low half first, as ZIP is little-endian: 0x04034b50 becomes the bytes 50 4B 03 04.
void Put32(std::string& out, unsigned long value) {
    Put16(out, static_cast<unsigned>(value & 0xFFFF));
    Put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

} // namespace

// Writes each entry's local header and data to the output and collects the matching directory
// record on the side, to be appended after the last entry. Names must not be empty, because the
// last character is read to recognise a folder.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    std::string central;
    for (const auto& [name, data] : entries) {
        const unsigned long crc =
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        // Taken before the header is written, since the directory record must point to the
        // header's start. With a first entry "a" of 3 bytes, the second starts at 30 + 1 + 3 = 34.
        const unsigned long offset = out.size();
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0); // stored
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        // Compressed and uncompressed size are the same, as the data is only stored.
        Put32(out, data.size());
        Put32(out, data.size());
        Put16(out, static_cast<unsigned>(name.size()));
        Put16(out, 0);
        out += name;
        out += data;

        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, data.size());
        Put32(central, data.size());
        Put16(central, static_cast<unsigned>(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, name.back() == '/' ? 0x10 : 0);
        Put32(central, offset);
        central += name;
    }
    // Must be read before the directory is appended, or it would point to its end.
    const unsigned long centralOffset = out.size();
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(entries.size()));
    Put16(out, static_cast<unsigned>(entries.size()));
    Put32(out, central.size());
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

StoppedRun RunUpdateStoppedAfter(UpdateFixture& f, std::chrono::milliseconds delay,
                                 const std::function<bool()>& ready) {
    // `ready` is called on this second thread while the worker runs, so it may only touch what is
    // safe to read then. An empty one skips the wait.
    std::thread stopper([&] {
        while (ready && !ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(delay);
        f.ctx.RequestStop();
    });
    StoppedRun run;
    const auto start = std::chrono::steady_clock::now();
    run.result = UpdateThreadProc(&f.ctx);
    // Measured before the join, so that a delay still running in the stopper does not count as the
    // worker's time.
    run.took = std::chrono::steady_clock::now() - start;
    stopper.join();
    for (const auto& status : f.window.statuses())
        run.toldTheUser = run.toldTheUser || status.popup;
    return run;
}

namespace {

// Overwrites bytes in place, unlike Put16, so the range must already exist: 0x14C in two bytes
// becomes 4C 01.
void PutLe(std::string& out, size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string MinimalPe() {
    // 0x200 bytes of headers followed by one section of 0x200 bytes.
    std::string pe(0x400, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    PutLe(pe, 0x3C, 0x40, 4);
    std::memcpy(pe.data() + 0x40, "PE\0\0", 4);
    const size_t coff = 0x44;
    PutLe(pe, coff, 0x14C, 2);      // i386
    PutLe(pe, coff + 2, 1, 2);      // one section
    PutLe(pe, coff + 16, 224, 2);   // optional header size
    PutLe(pe, coff + 18, 0x102, 2); // executable, 32-bit
    const size_t opt = coff + 20;
    PutLe(pe, opt, 0x10B, 2);
    PutLe(pe, opt + 16, 0x1000, 4);   // entry point
    PutLe(pe, opt + 28, 0x400000, 4); // image base
    PutLe(pe, opt + 32, 0x1000, 4);   // section alignment
    PutLe(pe, opt + 36, 0x200, 4);    // file alignment
    PutLe(pe, opt + 56, 0x2000, 4);   // size of image
    PutLe(pe, opt + 60, 0x200, 4);    // size of headers
    PutLe(pe, opt + 68, 2, 2);        // GUI subsystem
    PutLe(pe, opt + 92, 16, 4);       // data directories
    // Follows the optional header, so 224 must match the size stored above: 0x58 + 224 = 0x138.
    // The 40-byte entry ends at 0x160, still within the headers.
    const size_t section = opt + 224;
    std::memcpy(pe.data() + section, ".text", 5);
    PutLe(pe, section + 8, 0x200, 4);
    PutLe(pe, section + 12, 0x1000, 4);
    PutLe(pe, section + 16, 0x200, 4);
    PutLe(pe, section + 20, 0x200, 4);
    PutLe(pe, section + 36, 0x60000020, 4);
    // File offset 0x200 is loaded at 0x1000, the entry point, so the program consists of a single
    // x86 return instruction.
    pe[0x200] = static_cast<char>(0xC3);
    return pe;
}
