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
    // `quiet`: informational messages and live lines are left out.
    explicit CConsole(bool json, bool quiet = false);

    // A line that tells the outcome: never left out.
    void Message(const std::string& text);
    // A line that tells how the work goes: left out when quiet.
    void Info(const std::string& text);
    void Error(const std::string& text);
    // What the command produced: the document or the tables, on standard output.
    void Result(const std::string& text);

    // Whether live lines are drawn (standard error is a terminal that takes escape sequences).
    bool Live() const { return m_liveTerminal; }
    int Columns() const;
    // Replaces the live lines.
    void SetLive(std::vector<std::string> lines);
    // Takes the live lines off the screen, so that what follows is the last thing there.
    void ClearLive();

private:
    void Write(bool toError, const std::string& text);
    void EraseLive();
    void DrawLive();

    std::mutex m_mutex;
    bool m_json;
    bool m_quiet;
    bool m_liveTerminal;
    std::vector<std::string> m_live;
};

} // namespace cli
