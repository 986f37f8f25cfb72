#include "app/job_runner.h"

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
            job();
            m_running = false;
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

void CJobRunner::Join() {
    if (m_worker.joinable())
        m_worker.join();
}
