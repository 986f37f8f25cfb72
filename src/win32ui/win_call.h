#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Carries calls from any thread over to the thread that owns a window, through a message posted to it. Once
// closed, calls do nothing, so a worker that the window is waiting for can never block on the window.
class CWinCall {
public:
    // The message the owner's window procedure passes to Serve.
    static constexpr UINT kMessage = WM_APP + 1;

    // Made on the owner's thread.
    CWinCall();

    // The window the calls are posted to; until then calls from other threads are refused.
    void SetWindow(HWND hWnd);
    // Runs `fn` on the owner's thread and returns when it has run. False (and `fn` not run) once closed.
    bool Run(const std::function<void()>& fn);
    // Runs the calls waiting for the owner's thread; the owner calls it on kMessage.
    void Serve();
    // From now on nothing runs; calls already waiting are released at once, without running, so that the
    // owner's thread can wait for their callers without serving its messages.
    void Close();

private:
    struct Pending;

    DWORD m_ownerThread;
    std::mutex m_mutex;
    HWND m_hWnd = nullptr;                           // under m_mutex
    std::vector<std::shared_ptr<Pending>> m_waiting; // under m_mutex
    std::atomic<bool> m_bClosed{false};
};
