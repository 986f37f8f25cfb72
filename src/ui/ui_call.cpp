#include "ui/ui_call.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>

namespace {

struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
};

} // namespace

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
        // Closing takes the same lock, so a call is either queued before the close (and released by the
        // owner's event processing) or refused here.
        std::lock_guard lock(m_mutex);
        if (m_bClosed.load())
            return false;
        QMetaObject::invokeMethod(
            m_pOwner,
            [this, pending, &fn] {
                bool ran = false;
                if (!m_bClosed.load()) {
                    fn();
                    ran = true;
                }
                std::lock_guard done(pending->mutex);
                pending->ran = ran;
                pending->finished = true;
                pending->done.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock wait(pending->mutex);
    pending->done.wait(wait, [&] { return pending->finished; });
    return pending->ran;
}

void CUiCall::Post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    if (m_bClosed.load())
        return;
    QMetaObject::invokeMethod(
        m_pOwner,
        [this, fn = std::move(fn)] {
            if (!m_bClosed.load())
                fn();
        },
        Qt::QueuedConnection);
}

void CUiCall::Close() {
    std::lock_guard lock(m_mutex);
    m_bClosed.store(true);
}
