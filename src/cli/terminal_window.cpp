/*
 * Shows a job's messages, status and questions on the console and keeps what the front-end asks
 * for afterwards. A popup status goes through the message box path, where type 2 is a question
 * that needs an answer and other types are recorded and, unless held back, printed. The mutex
 * guards the two forms of the last message; the progress values and answers are atomics.
 */
#include "cli/terminal_window.h"

#include "cli/cli_text.h"
#include "platform/ascii_case.h"
#include "platform/terminal.h"

#include <cstdio>

namespace cli {

namespace {

// Line breaks of a message box's text, as the window shows them.
std::string OneLine(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At the last character compare sees just that one, so nothing is read past the end. A
        // lone "\r" or "\n" is kept.
        if (text.compare(i, 2, "\r\n") == 0) {
            line += ' ';
            ++i;
        } else {
            line += text[i];
        }
    }
    return line;
}

std::string Lines(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            lines += '\n';
            ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

// "y" and "yes" in any case, and the language's own words for yes.
bool IsYes(const std::string& answer, const std::string& languageWords) {
    std::string word = answer;
    while (!word.empty() && (word.back() == ' ' || word.back() == '\r' || word.back() == '\t'))
        word.pop_back();
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t'))
        word.erase(0, 1);
    if (platform::EqualNoCase(word, "y") || platform::EqualNoCase(word, "yes"))
        return true;
    // Walks a comma-separated list: "j,ja" tries "j", then "ja". Candidates are not trimmed, so a
    // space after a comma would prevent a match. Empty ones are skipped, so an empty answer is
    // never a yes.
    std::size_t start = 0;
    while (start <= languageWords.size()) {
        const std::size_t comma = languageWords.find(',', start);
        const std::string candidate =
            languageWords.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!candidate.empty() && platform::EqualNoCase(word, candidate))
            return true;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return false;
}

} // namespace

CTerminalWindow::CTerminalWindow(CConsole& console, CSettingsContext& context, std::string label,
                                 Answering answering)
    : m_console(console), m_context(context), m_label(std::move(label)), m_answering(answering) {}

void CTerminalWindow::Say(const std::string& text) {
    m_console.Message(m_label.empty() ? text : m_label + ": " + text);
}

void CTerminalWindow::ShowStatus(const std::string& text, bool popup) {
    if (popup) {
        PopupBox(m_context.MakePopupInfo(1, text));
        return;
    }
    {
        // The check compares with the one-line form: after a box with "A\r\nB", the status "A B"
        // is dropped. The lock ends before anything is printed.
        std::lock_guard lock(m_mutex);
        // The update shows its summary in the box and then once more on the status line.
        if (!m_lastMessageLine.empty() && text == m_lastMessageLine)
            return;
    }
    // How the work goes, not how it ended.
    m_console.Info(m_label.empty() ? text : m_label + ": " + text);
}

int CTerminalWindow::PopupBox(const PopupBoxInfo& info) {
    // Anything but a question is answered with 1 at once. The text is recorded even when held, so
    // LastMessage and the repeat check in ShowStatus still work.
    if (info.nType != 2) {
        {
            std::lock_guard lock(m_mutex);
            m_lastMessage = info.strText;
            m_lastMessageLine = OneLine(info.strText);
        }
        if (!m_holdMessages)
            Say(Lines(info.strText));
        return 1;
    }
    // Stored as well as returned, so QuestionAnswer can tell later how the question was settled.
    m_answer = Ask(info);
    return m_answer.load();
}

int CTerminalWindow::Ask(const PopupBoxInfo& info) {
    // Comes before the terminal check, so an assumed yes also works where nobody can be asked. The
    // question is still printed, with a note on how it was answered.
    if (m_answering.assumeYes) {
        Say(info.strText + " " + CliText(m_context, "answer_AssumedYes"));
        return 1;
    }
    if (!m_answering.canAsk) {
        // Lets the front-end tell this Cancel from one a person chose, as both return 2.
        m_questionRefused = true;
        Say(info.strText);
        Say(CliText(m_context, "err_CannotAsk"));
        return 2;
    }
    m_console.Error(info.strText + " " + CliText(m_context, "prompt_YesNo"));
    std::string answer;
    // A stop (Ctrl-C) ends the wait for an answer as a Cancel.
    if (platform::ReadInputLine(answer, &m_context.m_stopSignal) != platform::LineRead::Line)
        return 2;
    // Whatever is not recognised as a yes counts as Cancel, including an empty line.
    return IsYes(answer, CliText(m_context, "answer_YesWords")) ? 1 : 2;
}

void CTerminalWindow::SetProgressRange(int, int upper) {
    m_upper = upper;
}

void CTerminalWindow::JobEnded() {
    // The signal is optional; without one the job's end goes unannounced.
    if (m_pEnded)
        m_pEnded->Raise();
}

std::string CTerminalWindow::LastMessage() const {
    // The copy is made under the lock, so a job may replace the message while the caller uses its
    // own.
    std::lock_guard lock(m_mutex);
    return m_lastMessage;
}

} // namespace cli
