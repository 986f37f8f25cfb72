#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace cli {

// The terminal as every part of a run shares it, from any thread. Messages are whole lines: on standard
// output, or on standard error when standard output carries a JSON document. Whatever is written is
// TerminalText: texts from outside never steer the terminal. On a terminal, standard error
// also holds live lines (one per job) that are redrawn in place, always below the messages.
class CConsole {
public:
    explicit CConsole(bool json);

    void Message(const std::string& text);
    void Error(const std::string& text);
    // What the command produced: the document or the tables, on standard output.
    void Result(const std::string& text);

    // Whether live lines are drawn (standard error is a terminal).
    bool Live() const { return m_liveTerminal; }
    int Columns() const;
    // Replaces the live lines.
    void SetLive(std::vector<std::string> lines);
    // Leaves the last live lines on the screen as they are; later messages go below them.
    void KeepLive();

private:
    void Write(bool toError, const std::string& text);
    void EraseLive();
    void DrawLive();

    std::mutex m_mutex;
    bool m_json;
    bool m_liveTerminal;
    std::vector<std::string> m_live;
};

} // namespace cli
