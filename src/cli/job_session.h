#pragma once

#include "cli/console.h"
#include "cli/job_slot.h"
#include "platform/device_monitor.h"
#include "platform/interrupt_watch.h"
#include "platform/stop_signal.h"

#include <vector>

namespace cli {

// Waits for the jobs of a run on the main thread: draws their progress (live lines on a terminal, a line
// per tenth otherwise), follows a device that comes back under another port after a mode switch, and at
// Ctrl-C or SIGTERM stops every job the way the window's Exit does.
class CJobSession {
public:
    // `followDevices`: the jobs may see their device come back under another port (programming); the
    // system's announcements are watched from here on, before any job starts.
    CJobSession(CConsole& console, platform::InterruptWatch& interrupts, std::string timeLeftWord,
                bool followDevices);

    // Raised by each job's end; given to every slot's window before its job starts.
    platform::StopSignal& EndSignal() { return m_ended; }
    // Until every started job has ended. False when an interrupt stopped them.
    bool WaitAll(std::vector<JobSlot*>& slots, bool showProgress);

private:
    void Follow(std::vector<JobSlot*>& slots);
    void DrawProgress(std::vector<JobSlot*>& slots);
    std::string LineOf(JobSlot& slot, int columns) const;

    CConsole& m_console;
    platform::InterruptWatch& m_interrupts;
    std::string m_timeLeftWord;
    platform::StopSignal m_ended;
    platform::DeviceMonitor m_monitor;
};

} // namespace cli
