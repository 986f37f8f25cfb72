#include "pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace devsim {

PseudoTerminal::PseudoTerminal() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slaveHold = slave;
    m_slavePath = name;
}

PseudoTerminal::~PseudoTerminal() {
    Unplug();
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    m_slaveHold = -1;
}

void PseudoTerminal::Unplug() {
    // Closing the master hangs up every slave descriptor and removes the slave's node. The held slave
    // descriptor keeps the pseudo-terminal's number taken until destruction: were it handed to a new
    // pseudo-terminal (of another test process) meanwhile, a host that retries the old path would open that.
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PseudoTerminal::Jam() {
    if (m_slaveHold < 0)
        return;
    const int flags = fcntl(m_slaveHold, F_GETFL);
    fcntl(m_slaveHold, F_SETFL, flags | O_NONBLOCK);
    static const char filler[4096] = {};
    // The kernel moves queued bytes on to the master's input in the background, which makes room again: full
    // only when a round after a pause takes nothing.
    for (bool took = true; took;) {
        took = false;
        while (::write(m_slaveHold, filler, sizeof filler) > 0)
            took = true;
        if (took)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fcntl(m_slaveHold, F_SETFL, flags);
}

} // namespace devsim
