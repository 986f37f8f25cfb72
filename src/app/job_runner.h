#pragma once

#include "settings/settings_context.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Owns the one worker thread of the system: a job starts only when none runs, so two jobs never overlap and
// a new one never meets the state of the last; a stop raises the flag the jobs look at and the signal that
// ends their waits, then waits for the worker. While a job runs the system is kept from sleeping and from
// ending the session (platform::JobPowerHold), whichever front-end started it.
class CJobRunner {
public:
    // The stop request (flag and signal) is the context's, where the jobs look for it.
    explicit CJobRunner(CSettingsContext& context) : m_context(context) {}
    // Stops a job that still runs.
    ~CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;

    // Runs `job` on the worker thread, then `ended` as the worker's last act (on the worker). False, and
    // nothing started, while a job runs.
    bool Start(std::function<void()> job, std::function<void()> ended = {});
    // From Start until the worker's last act.
    bool Running() const { return m_running.load(); }
    // Asks the job to stop and waits for its worker. Whoever the worker may be waiting for must no longer
    // make it wait (a window closes its calls first); nothing here serves an event loop.
    void Stop();
    // As Stop, but waits at most `bound` for the job to end (the session is ending, and the system will not
    // wait longer); true when it has ended. A worker left running is joined by a later Stop.
    bool StopWithin(std::chrono::milliseconds bound);

private:
    void Join();
    void Ended();

    CSettingsContext& m_context;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::mutex m_endMutex;
    std::condition_variable m_endSignal;
};
