#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// Keeps the end of the user's session from cutting off the jobs of a program that has no window of its own
// (the command line), from construction to destruction. On Windows a hidden top-level window on a thread of
// its own answers the system's question (WM_QUERYENDSESSION) with "not now", giving `why` for the shutdown
// screen; when the session ends all the same (WM_ENDSESSION), Descriptor() becomes readable, and the system
// is kept waiting, at most `bound`, until the watch is destroyed (the jobs stopped). On Linux the logind
// inhibitor every job holds covers shutdown, and a session's end reaches the program as SIGTERM, which the
// interrupt watch takes: nothing to do here, and Descriptor() is -1.
class SessionEndWatch {
public:
    SessionEndWatch(const std::string& why, std::chrono::milliseconds bound);
    ~SessionEndWatch();
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

    // Readable once the session ends; -1 where there is no watch.
    int Descriptor() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
