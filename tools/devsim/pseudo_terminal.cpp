#include "pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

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

} // namespace devsim
