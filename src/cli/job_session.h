#pragma once

#include "cli/console.h"
#include "cli/job_slot.h"
#include "platform/interrupt_watch.h"
#include "platform/stop_signal.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

// Waits for the jobs of a run on the main thread: draws their progress (live lines on a terminal, a line
// per tenth otherwise), and at Ctrl-C or SIGTERM stops every job the way the window's Exit does. Each job
// follows its own device across a mode switch.
class CJobSession {
public:
    CJobSession(CConsole& console, platform::InterruptWatch& interrupts, std::string timeLeftWord);

    // Shown on a live line in place of the rate while a job has counted nothing for a few seconds.
    void SetWaitingWord(std::string word) { m_waitingWord = std::move(word); }
    // What a live line says once its job has ended (the job's outcome), while others still run.
    void SetEndedLine(std::function<std::string(const JobSlot&)> line) { m_endedLine = std::move(line); }
    // Raised by each job's end; given to every slot's window before its job starts.
    platform::StopSignal& EndSignal() { return m_ended; }
    // Until every started job has ended. False when an interrupt stopped them.
    bool WaitAll(std::vector<JobSlot*>& slots, bool showProgress);

private:
    void DrawProgress(std::vector<JobSlot*>& slots);
    std::string LineOf(JobSlot& slot, int columns) const;

    CConsole& m_console;
    platform::InterruptWatch& m_interrupts;
    std::string m_timeLeftWord;
    std::string m_waitingWord;
    std::function<std::string(const JobSlot&)> m_endedLine;
    platform::StopSignal m_ended;
};

} // namespace cli
