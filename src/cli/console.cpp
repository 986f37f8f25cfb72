/*
 * Lets several threads share the terminal without mixing their output. Each public writer takes
 * m_mutex, erases the live lines, writes its text and, except for Result, draws them again below
 * it. EraseLive, DrawLive and Write take no lock themselves and rely on the caller holding it.
 */
#include "cli/console.h"

#include "cli/terminal_text.h"
#include "platform/terminal.h"

#include <cstdio>

namespace cli {

CConsole::CConsole(bool json, bool quiet)
    : m_json(json), m_quiet(quiet),
      m_liveTerminal(!quiet && platform::TerminalTakesEscapes(platform::StdStream::Error)) {}

int CConsole::Columns() const {
    const int columns = platform::TerminalColumns(platform::StdStream::Error);
    return columns > 0 ? columns : 80;
}

void CConsole::Write(bool toError, const std::string& text) {
    std::FILE* stream = toError ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    // Standard output may be buffered while standard error is not; flushing keeps the two in order
    // on a shared terminal.
    std::fflush(stream);
}

void CConsole::EraseLive() {
    if (!m_liveTerminal || m_live.empty())
        return;
    // To the start of the first live line, then everything below it away.
    std::string text = "\r";
    // DrawLive leaves the cursor on the last line without a newline, so three live lines need two
    // steps up.
    if (m_live.size() > 1)
        text += "\x1b[" + std::to_string(m_live.size() - 1) + "A";
    text += "\x1b[J";
    Write(true, text);
}

void CConsole::DrawLive() {
    if (!m_liveTerminal || m_live.empty())
        return;
    std::string text;
    for (std::size_t i = 0; i < m_live.size(); ++i)
        text += (i > 0 ? "\n" : "") + m_live[i];
    Write(true, text);
}

void CConsole::Message(const std::string& text) {
    std::lock_guard lock(m_mutex);
    EraseLive();
    Write(m_json, TerminalText(text, true) + "\n");
    DrawLive();
}

void CConsole::Info(const std::string& text) {
    // No lock here: Message takes it, and the mutex is not recursive.
    if (!m_quiet)
        Message(text);
}

void CConsole::Error(const std::string& text) {
    std::lock_guard lock(m_mutex);
    EraseLive();
    Write(true, TerminalText(text, true) + "\n");
    DrawLive();
}

void CConsole::Result(const std::string& text) {
    std::lock_guard lock(m_mutex);
    EraseLive();
    m_live.clear();
    Write(false, TerminalText(text, true));
}

void CConsole::SetLive(std::vector<std::string> lines) {
    std::lock_guard lock(m_mutex);
    if (!m_liveTerminal)
        return;
    // Has to come before the list changes, because the number of rows to erase is taken from the
    // old lines.
    EraseLive();
    m_live.clear();
    for (const std::string& line : lines)
        m_live.push_back(TerminalText(line, false));
    DrawLive();
}

void CConsole::ClearLive() {
    std::lock_guard lock(m_mutex);
    EraseLive();
    m_live.clear();
}

} // namespace cli
