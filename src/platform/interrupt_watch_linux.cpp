/*
 * Turns SIGINT and SIGTERM into data on a signalfd: the constructor blocks both in the thread's
 * mask, so they stay pending until Take reads them. State keeps the earlier mask and SIGPIPE
 * action for the destructor to put back. A negative fd marks a watch that is not active, and Take
 * then polls with sigtimedwait instead.
 */
#include "platform/interrupt_watch.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

struct InterruptWatch::State {
    sigset_t previous{};
    int fd = -1;
    struct sigaction previousPipe {};
    bool terminated = false;
};

InterruptWatch::InterruptWatch() : m_state(std::make_unique<State>()) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &m_state->previousPipe);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, &m_state->previous) != 0)
        return;
    // Only blocked signals wait to be read here, so the mask is changed first; on failure it goes
    // back, or Ctrl-C would have no effect.
    m_state->fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_state->fd < 0)
        pthread_sigmask(SIG_SETMASK, &m_state->previous, nullptr);
}

InterruptWatch::~InterruptWatch() {
    // Put back before the check of fd, because the constructor ignores SIGPIPE even when no watch
    // came about.
    sigaction(SIGPIPE, &m_state->previousPipe, nullptr);
    if (m_state->fd < 0)
        return;
    close(m_state->fd);
    m_state->fd = -1;
    // A signal that came meanwhile and was not taken would be delivered here; it has been answered already.
    Take();
    pthread_sigmask(SIG_SETMASK, &m_state->previous, nullptr);
}

bool InterruptWatch::Active() const {
    return m_state->fd >= 0;
}

int InterruptWatch::Descriptor() const {
    return m_state->fd;
}

bool InterruptWatch::Take() {
    bool any = false;
    if (m_state->fd >= 0) {
        signalfd_siginfo info{};
        // The descriptor is non-blocking, so the read fails once nothing is pending and the loop
        // ends. Two Ctrl-C before one Take count as one.
        while (read(m_state->fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            any = true;
            m_state->terminated = m_state->terminated || info.ssi_signo == SIGTERM;
        }
    } else {
        // After the descriptor is gone: drop what is pending, without waiting.
        const timespec none{};
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        for (int taken; (taken = sigtimedwait(&signals, nullptr, &none)) > 0;) {
            any = true;
            m_state->terminated = m_state->terminated || taken == SIGTERM;
        }
    }
    return any;
}

bool InterruptWatch::Terminated() const {
    return m_state->terminated;
}

} // namespace platform
