/*
 * Turns a port name into the path to open and hands settings, reads and writes on to the
 * platform's port.
 */
#include "comm/com.h"

#include "settings/decimal_value.h"

std::string ComPortPath(const std::string& portName) {
    // Skips any leading C, O or M: "COM12" leaves "12" and gets the prefix, "COM3" leaves "3" and
    // stays as given.
    const std::size_t start = portName.find_first_not_of("COM");
    const std::string rest = start == std::string::npos ? std::string() : portName.substr(start);
    // Only "10 or more" matters.
    return LeadingDigitsValue(rest, 10) >= 10 ? "\\\\.\\COM" + rest : portName;
}

bool CCom::Open(const std::string& portName) {
    const std::string path = ComPortPath(portName);
    if (!m_port.Open(path))
        return false;
    // Set on success only, so a failed Open keeps the earlier path.
    m_strPortPath = path;
    return true;
}

bool CCom::SetState(const LineSettings& settings) {
    return m_port.SetLine(settings.baudRate, settings.byteSize, settings.parity, settings.stopBits);
}

int CCom::Read(std::uint8_t* buffer) {
    return m_port.ReadByte(buffer);
}

std::size_t CCom::Write(const std::uint8_t* buffer, std::size_t length, const platform::StopSignal* stop) {
    return m_port.Write(buffer, length, stop);
}

bool CCom::Close() {
    return m_port.Close();
}
