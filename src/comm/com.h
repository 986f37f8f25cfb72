#pragma once

#include "platform/serial_port.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The line parameters SetState takes, in the Windows codes the device's documentation uses.
struct LineSettings {
    std::uint32_t baudRate = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t parity = 0;   // 0 none
    std::uint8_t stopBits = 0; // 0 one stop bit
};

// The path a port name is opened under: names that read as COM10 and above take the device-namespace prefix,
// every other name (COM3, a device path such as /dev/ttyACM0) is used as it stands.
std::string ComPortPath(const std::string& portName);

// One serial port: opened exclusively by name, set to the four line parameters, read one byte at a time
// without waiting, written until the bytes have left.
class CCom {
public:
    CCom() = default;
    virtual ~CCom() = default;
    CCom(const CCom&) = delete;
    CCom& operator=(const CCom&) = delete;

    bool Open(const std::string& portName);
    bool SetState(const LineSettings& settings);
    // 0 or 1 bytes; never waits.
    int Read(std::uint8_t* buffer);
    // Bytes written; 0 on failure, also when `stop` was raised before the bytes had left.
    std::size_t Write(const std::uint8_t* buffer, std::size_t length,
                      const platform::StopSignal* stop = nullptr);
    bool Close();

    bool IsOpen() const { return m_port.IsOpen(); }
    // Why the last Open failed.
    platform::PortOpenProblem OpenProblem() const { return m_port.LastOpenProblem(); }
    const std::string& PortPath() const { return m_strPortPath; }
    // Sleeps until a byte can be read, the time is over or the device is gone.
    platform::PortWait WaitReadable(int timeoutMs, const platform::StopSignal* stop = nullptr) {
        return m_port.WaitReadable(timeoutMs, stop);
    }
    void Purge() { m_port.Purge(); }
    // The device went away while the port was open.
    bool LineLost() const { return m_port.LineLost(); }

private:
    platform::SerialPort m_port;
    std::string m_strPortPath;
};
