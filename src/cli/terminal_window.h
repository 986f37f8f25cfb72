#pragma once

#include "cli/console.h"
#include "platform/stop_signal.h"
#include "settings/settings_context.h"
#include "settings/tool_window.h"

#include <atomic>
#include <mutex>
#include <string>

namespace cli {

// The terminal as one more front-end of a system context: what the jobs report becomes lines on the console
// (prefixed with the device's label when several run), a message box with OK only is a message, and the
// OK/Cancel question is answered by --yes, by the person at the terminal, or else with Cancel.
class CTerminalWindow final : public IToolWindow {
public:
    struct Answering {
        bool assumeYes = false;
        bool canAsk = false; // standard input and error are a terminal
    };
    CTerminalWindow(CConsole& console, CSettingsContext& context, std::string label, Answering answering);

    void ShowStatus(const std::string& text, bool popup) override;
    void EnableJobButtons(bool) override {}
    int PopupBox(const PopupBoxInfo& info) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int) override {}
    void StartProgressTimer(int intervalMs) override { m_timerMs = intervalMs; }
    void JobEnded() override;

    // A message box with OK only is kept (LastMessage) and not printed: the front-end tells the outcome once
    // the job has ended, below everything else and on the stream it belongs to.
    void HoldMessages() { m_holdMessages = true; }
    // Raised by every job's end; the waiting front-end clears it.
    void SetEndSignal(platform::StopSignal* signal) { m_pEnded = signal; }
    const std::string& Label() const { return m_label; }
    // The text of the last message box with OK only: how the job ended, in the job's words.
    std::string LastMessage() const;
    // The progress range the job set (its upper bound counts hundreds of units), and the timer it asked for.
    int ProgressUpper() const { return m_upper.load(); }
    int TimerMs() const { return m_timerMs.load(); }
    // The OK/Cancel question was refused because no one could be asked.
    bool QuestionRefused() const { return m_questionRefused.load(); }
    // The answer to the last OK/Cancel question: 1 OK, 2 Cancel, 0 none asked.
    int QuestionAnswer() const { return m_answer.load(); }

private:
    void Say(const std::string& text);
    int Ask(const PopupBoxInfo& info);

    CConsole& m_console;
    CSettingsContext& m_context;
    std::string m_label;
    Answering m_answering;
    platform::StopSignal* m_pEnded = nullptr;
    bool m_holdMessages = false;
    mutable std::mutex m_mutex;
    std::string m_lastMessage;
    std::string m_lastMessageLine; // the same on one line, as the update repeats its summary
    std::atomic<int> m_upper{0};
    std::atomic<int> m_timerMs{0};
    std::atomic<bool> m_questionRefused{false};
    std::atomic<int> m_answer{0};
};

} // namespace cli
