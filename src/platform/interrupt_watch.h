#pragma once

#include <memory>

namespace platform {

// Ctrl-C and SIGTERM taken as requests to stop rather than as the end of the process: while a watch lives
// they only make Descriptor() readable. Nor does output that no one reads any more (a pager closed early)
// end the process in the middle of a job: such a write just fails. Made on the main thread before any other
// thread starts (threads inherit what it sets up); programs started meanwhile get the default handling back.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // False when the system offered no watch; the signals then end the process as usual.
    bool Active() const;
    // Readable once an interrupt is pending; -1 when not active.
    int Descriptor() const;
    // Takes the pending interrupts; true when there was one.
    bool Take();
    // Whether one taken so far asked the process to end (SIGTERM) rather than interrupted it (Ctrl-C); a
    // shell tells the two apart by the exit code, 143 and 130. On Windows, Ctrl-C and Ctrl-Break both
    // interrupt: never true there.
    bool Terminated() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
