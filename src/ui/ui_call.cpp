#include "ui/ui_call.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>

struct CUiCall::Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    bool running = false; // the call has begun on the owner's thread: only its end releases the caller

    bool Begin() {
        std::lock_guard lock(mutex);
        running = !finished;
        return running;
    }
    void Finish(bool hasRun) {
        std::lock_guard lock(mutex);
        if (finished || (running && !hasRun))
            return;
        ran = hasRun;
        finished = true;
        done.notify_all();
    }
};

bool CUiCall::OnOwnerThread() const {
    return QThread::currentThread() == m_pOwner->thread();
}

bool CUiCall::Run(const std::function<void()>& fn) {
    if (OnOwnerThread()) {
        if (m_bClosed.load())
            return false;
        fn();
        return true;
    }
    auto pending = std::make_shared<Pending>();
    {
        // Closing takes the same lock, so a call is either queued and registered before the close (and then
        // released by it) or refused here.
        std::lock_guard lock(m_mutex);
        if (m_bClosed.load())
            return false;
        m_waiting.push_back(pending);
        QMetaObject::invokeMethod(
            m_pOwner,
            [this, pending, &fn] {
                // A call released by the close is never run: its caller may have gone.
                if (m_bClosed.load() || !pending->Begin())
                    return;
                fn();
                pending->Finish(true);
            },
            Qt::QueuedConnection);
    }
    {
        std::unique_lock wait(pending->mutex);
        pending->done.wait(wait, [&] { return pending->finished; });
    }
    std::lock_guard lock(m_mutex);
    std::erase(m_waiting, pending);
    return pending->ran;
}

void CUiCall::Close() {
    std::lock_guard lock(m_mutex);
    m_bClosed.store(true);
    for (const std::shared_ptr<Pending>& pending : m_waiting)
        pending->Finish(false);
}
