#pragma once

#include <string>

namespace devsim {

// A pseudo-terminal whose master side plays the device. The simulator keeps a descriptor of the slave side
// open as well, so that the master stays usable while the host closes and reopens the port.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return m_master >= 0; }
    int master() const { return m_master; }
    // Path of the slave side, the "port" the host opens.
    const std::string& portPath() const { return m_slavePath; }
    // The device is unplugged: the host's side sees a hang-up, and the port's path is gone.
    void Unplug();
    // Fills the line toward the device until it takes nothing more, as a device that stopped reading its
    // port leaves it.
    void Jam();
    // The simulator's own descriptor of the slave side, open until destruction.
    int slaveHold() const { return m_slaveHold; }

private:
    int m_master = -1;
    int m_slaveHold = -1;
    std::string m_slavePath;
};

} // namespace devsim
