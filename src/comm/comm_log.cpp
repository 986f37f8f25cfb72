#include "comm/comm_log.h"
#include "comm/com_comm.h"
#include "comm/protocol.h"

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/path_separator.h"

#include <cstdio>

std::string LogFileName(const platform::LocalTime& t) {
    char name[96];
    std::snprintf(name, sizeof name, "%d-%02d-%02d %02d-%02d-%02d.log", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return name;
}

namespace {

std::string TimeStamp(const platform::LocalTime& t) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return stamp;
}

void AppendHexByte(std::string& line, std::uint8_t value) {
    static const char digits[] = "0123456789ABCDEF";
    line += "0X";
    line += digits[value >> 4];
    line += digits[value & 0x0F];
}

} // namespace

std::string FormatLogLine(const platform::LocalTime& t, const std::uint8_t* data, std::size_t count) {
    std::string line = TimeStamp(t);
    switch (protocol::DirectionOf({data, count})) {
    case protocol::Direction::Request:
        line += " Req";
        break;
    case protocol::Direction::Answer:
        line += " Ans";
        break;
    case protocol::Direction::None:
        break;
    }
    line += ": ";
    line.reserve(line.size() + count * 5 + 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            line += ',';
        AppendHexByte(line, data[i]);
    }
    // The log is read on Windows machines as well; its lines end as a Windows text file's do.
    line += "\r\n";
    return line;
}

std::string FormatLogRemark(const platform::LocalTime& t, const std::string& text) {
    return TimeStamp(t) + " " + text + "\r\n";
}

bool CComComm::CreateLog(const std::string& tag) {
    const std::string name = LogFileName(platform::LocalTimeNow());
    const std::string current = platform::CurrentDirectory();
    if (current.empty())
        return false;
    const std::string folder = current + platform::PathSeparator() + "log";
    if (!platform::IsDirectory(folder) && !platform::MakeDirectory(folder))
        return false;
    if (m_pLogFile)
        std::fclose(m_pLogFile);
    m_pLogFile = nullptr;
    m_strLogPath.clear();
    // Every log is a new file: a name that exists (another run in the same second, or a link someone planted
    // in a shared folder) is never opened, truncated or followed; the next free name is taken instead.
    std::string stem = name.substr(0, name.size() - 4);
    if (!tag.empty())
        stem += ' ' + tag;
    for (int copy = 1; copy <= 100 && !m_pLogFile; ++copy) {
        const std::string file = stem + (copy > 1 ? "-" + std::to_string(copy) : std::string()) + ".log";
        bool exists = false;
        m_pLogFile = platform::CreateLogFile(folder, file, &exists);
        if (m_pLogFile)
            m_strLogPath = folder + platform::PathSeparator() + file;
        if (!m_pLogFile && !exists)
            break;
    }
    return m_pLogFile != nullptr;
}

void CComComm::CreateLogOnOpen(std::string tag) {
    m_bLogOnOpen = true;
    m_strLogTag = std::move(tag);
}

bool CComComm::TakeLogFailure() {
    const bool failed = m_bLogFailed;
    m_bLogFailed = false;
    return failed;
}

void CComComm::LogData(const std::uint8_t* data, std::size_t count) {
    if (!m_pLogFile)
        return;
    WriteLogLine(FormatLogLine(platform::LocalTimeNow(), data, count));
}

void CComComm::WriteLogLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), m_pLogFile);
    std::fflush(m_pLogFile);
}

void CComComm::LogDroppedFrame(protocol::Command expected) {
    if (!m_pLogFile)
        return;
    // Named by its code so that a reader of the log can tell whose answer arrived late.
    std::string text = "Dropped: ";
    if (m_nRxPayloadLength >= 2) {
        AppendHexByte(text, m_rxFrame[5]);
        text += ',';
        AppendHexByte(text, m_rxFrame[6]);
    } else {
        text += "an empty answer";
    }
    text += " does not answer ";
    AppendHexByte(text, expected.group);
    text += ',';
    AppendHexByte(text, expected.code);
    WriteLogLine(FormatLogRemark(platform::LocalTimeNow(), text));
}
