#include "platform/session_end_watch.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// The class a test (or a person with a window spy) finds the command line's hidden window by.
constexpr wchar_t kClassName[] = L"FirmwareUpdateToolCliSession";

} // namespace

struct SessionEndWatch::State {
    std::wstring why;
    DWORD boundMs = 0;
    HANDLE ending = nullptr;  // set at WM_ENDSESSION: the jobs are to stop
    HANDLE stopped = nullptr; // set by the destructor: the jobs have stopped
    HANDLE ready = nullptr;   // the window exists (or could not be made)
    std::atomic<HWND> window{nullptr};
    std::thread thread;

    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<State*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        switch (message) {
        case WM_QUERYENDSESSION:
            return FALSE;
        case WM_ENDSESSION:
            if (self && wParam) {
                SetEvent(self->ending);
                WaitForSingleObject(self->stopped, self->boundMs);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hWnd, message, wParam, lParam);
        }
    }

    void Run() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &State::Proc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        RegisterClassW(&wc); // already registered by an earlier watch: that class serves
        // Top-level and never shown: a message-only window would not be asked about the session's end.
        HWND hWnd =
            CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
        if (hWnd) {
            SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            ShutdownBlockReasonCreate(hWnd, why.c_str());
        }
        window = hWnd;
        SetEvent(ready);
        if (!hWnd)
            return;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
};

SessionEndWatch::SessionEndWatch(const std::string& why, std::chrono::milliseconds bound)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.why = Widen(why);
    s.boundMs = static_cast<DWORD>(bound.count());
    s.ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!s.ending || !s.stopped || !s.ready)
        return;
    try {
        s.thread = std::thread([&s] { s.Run(); });
    } catch (const std::system_error&) {
        return; // no watch: the session's end goes as it would without one
    }
    WaitForSingleObject(s.ready, INFINITE);
}

SessionEndWatch::~SessionEndWatch() {
    State& s = *m_state;
    if (s.stopped)
        SetEvent(s.stopped);
    if (HWND hWnd = s.window.load()) {
        ShutdownBlockReasonDestroy(hWnd);
        PostMessageW(hWnd, WM_CLOSE, 0, 0);
    }
    if (s.thread.joinable())
        s.thread.join();
    for (HANDLE h : {s.ending, s.stopped, s.ready})
        if (h)
            CloseHandle(h);
}

// The event's handle: WaitAnyReadable waits on it.
int SessionEndWatch::Descriptor() const {
    return m_state->ending && m_state->window.load()
               ? static_cast<int>(reinterpret_cast<std::intptr_t>(m_state->ending))
               : -1;
}

} // namespace platform
