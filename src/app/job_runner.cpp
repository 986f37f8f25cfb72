#include "app/job_runner.h"

#include "platform/job_power_hold.h"

#include <system_error>

CJobRunner::~CJobRunner() {
    Stop();
}

bool CJobRunner::Start(std::function<void()> job, std::function<void()> ended) {
    if (m_running.load())
        return false;
    // The last worker has done its last act; only its thread is left to reap.
    Join();
    m_context.ClearStop();
    m_running = true;
    try {
        m_worker = std::thread([this, job = std::move(job), ended = std::move(ended)] {
            {
                // Taken and released on the worker (Windows keeps the request per thread); released before
                // the job is reported ended, whether it succeeded, failed or was stopped.
                const platform::JobPowerHold hold(
                    m_context.GetLangText("GUI", "app_FirmwareUpdateTool"),
                    m_context.GetLangText("ProgramInfo", "Info_FirmwareUpdating"));
                job();
            }
            Ended();
            if (ended)
                ended();
        });
    } catch (const std::system_error&) {
        // No thread to be had: nothing runs, and the next request may try again.
        m_running = false;
        return false;
    }
    return true;
}

void CJobRunner::Stop() {
    if (!m_worker.joinable())
        return;
    m_context.RequestStop();
    Join();
}

bool CJobRunner::StopWithin(std::chrono::milliseconds bound) {
    if (!m_worker.joinable())
        return true;
    m_context.RequestStop();
    {
        std::unique_lock lock(m_endMutex);
        if (!m_endSignal.wait_for(lock, bound, [this] { return !m_running.load(); }))
            return false;
    }
    Join();
    return true;
}

void CJobRunner::Ended() {
    {
        const std::lock_guard lock(m_endMutex);
        m_running = false;
    }
    m_endSignal.notify_all();
}

void CJobRunner::Join() {
    if (m_worker.joinable())
        m_worker.join();
}
