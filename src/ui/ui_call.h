#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

// Carries calls from any thread over to the thread that owns a window. Once closed, calls do nothing, so
// a worker that the window is waiting for can never block on the window.
class CUiCall {
public:
    explicit CUiCall(QObject* owner) : m_pOwner(owner) {}

    // Runs `fn` on the owner's thread and returns when it has run. False (and `fn` not run) once closed.
    bool Run(const std::function<void()>& fn);
    // From now on nothing runs; calls already waiting are released at once, without running, so that the
    // owner's thread can wait for their callers without serving its events.
    void Close();
    bool IsClosed() const { return m_bClosed.load(); }

private:
    bool OnOwnerThread() const;

    struct Pending;

    QObject* m_pOwner;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Pending>> m_waiting; // under m_mutex
    std::atomic<bool> m_bClosed{false};
};
