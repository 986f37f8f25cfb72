// devsim: plays the device on a pseudo-terminal until interrupted, then tells what it received.
//
//   devsim [pty] [--pace BAUD] [--mode HEX,HEX...]... [--switch-status N] [--silence-after N]
//          [--stop-reading-at CMD] [--chatter-at CMD] [--wrong-status-at CMD]
//          [--fault CMD:ACTION[:FIRST[:TRIES[:BLOCK]]]]...
//   devsim testbed [options as above] [--device [options as above]]... [--decoys N] [--unbound N]
//          -- COMMAND [ARGS...]
//
// Everything devsim says (the port it plays, what the device received) goes to standard error, so that the
// command's own standard output stays its own.
//
// The testbed form runs the command in a umockdev testbed where the device is plugged in as the USB device
// 0483:6666 "VELMOR Virtual COM Port" with its port /dev/ttyACM0, and ends with the command's exit status.
// Each --device plugs in one more interface (serial DEVSIM0002 on /dev/ttyACM1, ...) played with the options
// that follow it; --decoys adds serial adapters of another maker (/dev/ttyUSB0, ...), --unbound interfaces
// whose serial driver is not bound (no port). With several devices, each line of the report names its port.
//
// Each --mode gives the bytes of one mode-query answer after 61 14 (status, switch kind, ...), in the order
// of the queries; e.g. "--mode 01,01 --mode 00,00" asks for a switch with a port reset, then reports ready.
// --stop-reading-at 2403 answers the first data block and then takes no more bytes (a wedged firmware);
// --chatter-at 2502 answers the unlock request with noise without end; --wrong-status-at 2503 refuses the
// unlock key. --fault 2403:wrong-status:1:2:1 refuses the first two tries of data block 1; ACTION is one of
// no-answer, wrong-status, short-answer, long-answer, corrupt-check, hang-up; FIRST and TRIES count tries
// from 1 (default 1 and 1), BLOCK is a data block's number (default: any). --late 2403:400 answers every data
// block 400 ms late, still answering in order (a host that gave up meanwhile finds the answer later).
// --no-interface leaves the testbed without any interface (only the decoys). --renumber makes the device come
// back as /dev/ttyACM<n + 10> after a mode switch with a port reset (--mode 01,01 --mode 00,00);
// --renumber-delay 2.5 brings it back that many seconds later and --renumber-node 0 as /dev/ttyACM0 (a fast
// device takes the lowest free node). --serial gives the device its USB serial number.
#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "testbed_mode.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ParseBytes(const char* text, std::vector<std::uint8_t>& out) {
    out.clear();
    std::string item;
    for (const char* p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            char* end = nullptr;
            const unsigned long value = std::strtoul(item.c_str(), &end, 16);
            if (item.empty() || *end != '\0' || value > 0xFF)
                return false;
            out.push_back(static_cast<std::uint8_t>(value));
            item.clear();
            if (*p == '\0')
                return true;
        } else {
            item += *p;
        }
    }
}

// "2403" -> the command's first two payload bytes; false when the text is not four hexadecimal digits' worth.
bool ParseCommand(const std::string& text, std::uint16_t& command) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end != '\0' || value > 0xFFFF)
        return false;
    command = static_cast<std::uint16_t>(value);
    return true;
}

// "2403:wrong-status:1:2:1" -> the fault; false when any part is not understood.
bool ParseFault(const std::string& text, devsim::Fault& fault) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    if (parts.size() < 2 || parts.size() > 5)
        return false;
    const struct {
        const char* name;
        devsim::FaultAction action;
    } actions[] = {{"no-answer", devsim::FaultAction::NoAnswer},
                   {"wrong-status", devsim::FaultAction::WrongStatus},
                   {"short-answer", devsim::FaultAction::ShortAnswer},
                   {"long-answer", devsim::FaultAction::LongAnswer},
                   {"corrupt-check", devsim::FaultAction::CorruptCheck},
                   {"hang-up", devsim::FaultAction::HangUp}};
    bool known = false;
    for (const auto& a : actions) {
        if (parts[1] == a.name) {
            fault.action = a.action;
            known = true;
        }
    }
    if (!known || !ParseCommand(parts[0], fault.command))
        return false;
    int* numbers[] = {&fault.firstTry, &fault.tries, &fault.block};
    char* end = nullptr;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const long value = std::strtol(parts[i].c_str(), &end, 10);
        if (parts[i].empty() || *end != '\0' || value < 0 || value > 100000)
            return false;
        *numbers[i - 2] = static_cast<int>(value);
    }
    return true;
}

// "2403:400" -> every answer to the command comes that many milliseconds late.
bool ParseLate(const std::string& text, devsim::Fault& fault) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    if (!ParseCommand(text.substr(0, colon), fault.command))
        return false;
    char* end = nullptr;
    const long delay = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || delay < 0 || delay > 600000)
        return false;
    fault.action = devsim::FaultAction::Delay;
    fault.tries = 1000000;
    fault.delayMs = static_cast<int>(delay);
    return true;
}

void PrintRecord(const devsim::DeviceRecord& record, const std::string& prefix) {
    std::fprintf(stderr, "%srequests: %zu, stray bytes: %zu, sequence errors: %d, layout errors: %d\n",
                 prefix.c_str(), record.requests.size(), record.strayBytes, record.sequenceErrors,
                 record.layoutErrors);
    std::string commands = prefix + "commands:";
    char hex[8];
    for (const std::uint16_t command : record.Commands()) {
        std::snprintf(hex, sizeof hex, " %04X", command);
        commands += hex;
    }
    std::fprintf(stderr, "%s\n", commands.c_str());
    if (record.headerSeen)
        std::fprintf(stderr, "%simage: %s, %u bytes, md5 %s, digest %s\n", prefix.c_str(),
                     record.fileName.c_str(), record.declaredSize, devsim::Md5Hex(record.image).c_str(),
                     record.digestMatched ? "accepted" : "refused");
    std::fflush(stderr);
}

constexpr const char* kUsage =
    "usage: devsim [pty] [DEVICE OPTIONS]\n"
    "       devsim testbed [DEVICE OPTIONS] [--device [DEVICE OPTIONS]]... [--decoys N] [--unbound N]\n"
    "                      [--no-interface] -- COMMAND [ARGS...]\n"
    "       devsim --help\n"
    "\n"
    "Plays the diagnostic interface on a pseudo-terminal (pty, the default: its port is named on standard\n"
    "error) or, with testbed, runs COMMAND in a umockdev testbed where the interface is plugged in as the "
    "USB\n"
    "device 0483:6666 on /dev/ttyACM0. When the device or COMMAND ends, what the device received is reported "
    "on\n"
    "standard error: requests, commands, and the image with its md5 and whether its digest was accepted.\n"
    "\n"
    "Device options (each --device plugs in one more interface, DEVSIM0002 on /dev/ttyACM1, ...):\n"
    "  --pace BAUD              answer no faster than a serial line of BAUD bit/s\n"
    "  --mode HEX,HEX...        one mode-query answer after 61 14 (status, switch kind, ...), in query "
    "order;\n"
    "                           --mode 01,01 --mode 00,00 asks for a switch with a port reset, then is "
    "ready\n"
    "  --switch-status N        status byte of the answer to the mode switch (kind 2)\n"
    "  --silence-after N        answer N requests, then none\n"
    "Faults (CMD is a command in hex, such as 2403 for a data block):\n"
    "  --stop-reading-at CMD    answer CMD once, then take no more bytes\n"
    "  --chatter-at CMD         answer CMD with noise without end\n"
    "  --wrong-status-at CMD    refuse CMD (2503: the unlock key)\n"
    "  --fault CMD:ACTION[:FIRST[:TRIES[:BLOCK]]]\n"
    "                           ACTION is no-answer, wrong-status, short-answer, long-answer,\n"
    "                           corrupt-check or hang-up (unplugged); FIRST and TRIES count tries from 1 "
    "(default 1 and 1), BLOCK "
    "is a\n"
    "                           data block's number (default: any)\n"
    "  --late CMD:MS            answer every CMD MS milliseconds late\n"
    "Testbed only, per device:\n"
    "  --serial TEXT            its USB serial number\n"
    "  --renumber               come back as /dev/ttyACM<n + 10> after a switch with a port reset\n"
    "  --renumber-delay SECONDS come back that much later\n"
    "  --renumber-node N        come back as /dev/ttyACM<N>\n"
    "Testbed only:\n"
    "  --decoys N               N serial adapters of another maker (/dev/ttyUSB0, ...)\n"
    "  --unbound N              N interfaces whose serial driver is not bound (no port)\n"
    "  --no-interface           no interface at all (only the decoys and unbound ones)\n"
    "\n"
    "devsim exits with COMMAND's exit status (testbed), or 0 once SIGINT or SIGTERM ends it (pty).\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<devsim::TestbedDevice> devices(1);
    std::vector<std::vector<std::vector<std::uint8_t>>> modes(1);
    devsim::TestbedDecoys decoys;
    bool testbed = false;
    bool interfaces = true;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        devsim::DeviceScript& script = devices.back().script;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "pty" && i == 1) {
            continue;
        } else if (arg == "testbed" && i == 1) {
            testbed = true;
        } else if (arg == "--" && testbed) {
            command.assign(argv + i + 1, argv + argc);
            break;
        } else if (arg == "--device" && testbed) {
            devices.emplace_back();
            modes.emplace_back();
        } else if ((arg == "--decoys" || arg == "--unbound") && testbed && hasValue) {
            (arg == "--decoys" ? decoys.foreignPorts : decoys.unboundInterfaces) = std::atoi(argv[++i]);
        } else if (arg == "--pace" && hasValue) {
            script.paceBaud = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--mode" && hasValue) {
            std::vector<std::uint8_t> bytes;
            if (!ParseBytes(argv[++i], bytes))
                return Usage();
            modes.back().push_back(bytes);
        } else if (arg == "--switch-status" && hasValue) {
            script.switchStatus = static_cast<std::uint8_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--silence-after" && hasValue) {
            script.silenceAfter = std::atoi(argv[++i]);
        } else if (arg == "--renumber" && testbed) {
            devices.back().renumbers = true;
        } else if (arg == "--renumber-delay" && testbed && hasValue) {
            devices.back().renumbers = true;
            devices.back().renumberDelayMs = static_cast<int>(std::strtod(argv[++i], nullptr) * 1000);
        } else if (arg == "--renumber-node" && testbed && hasValue) {
            devices.back().renumbers = true;
            devices.back().renumberNode = std::atoi(argv[++i]);
        } else if (arg == "--serial" && testbed && hasValue) {
            devices.back().serial = argv[++i];
        } else if (arg == "--no-interface" && testbed) {
            interfaces = false;
        } else if ((arg == "--stop-reading-at" || arg == "--chatter-at" || arg == "--wrong-status-at") &&
                   hasValue) {
            std::uint16_t command = 0;
            if (!ParseCommand(argv[++i], command))
                return Usage();
            const devsim::FaultAction action = arg == "--chatter-at" ? devsim::FaultAction::Chatters
                                               : arg == "--wrong-status-at"
                                                   ? devsim::FaultAction::WrongStatus
                                                   : devsim::FaultAction::StopsReading;
            script.faults.push_back({command, action});
        } else if (arg == "--late" && hasValue) {
            devsim::Fault fault;
            if (!ParseLate(argv[++i], fault))
                return Usage();
            script.faults.push_back(fault);
        } else if (arg == "--fault" && hasValue) {
            devsim::Fault fault;
            if (!ParseFault(argv[++i], fault))
                return Usage();
            script.faults.push_back(fault);
        } else {
            return Usage();
        }
    }
    for (std::size_t d = 0; d < devices.size(); ++d) {
        if (!modes[d].empty())
            devices[d].script.modeAnswers = modes[d];
    }
    if (testbed) {
        if (command.empty())
            return Usage();
        // The renumbered port is announced from here, which only the preload's own announcements reach.
        const bool announces = std::any_of(devices.begin(), devices.end(),
                                           [](const devsim::TestbedDevice& d) { return d.renumbers; });
        if (announces && !devsim::RestartUnderPreload(argv))
            return 1;
        if (!interfaces)
            devices.clear();
        std::vector<devsim::DeviceRecord> records;
        const int status = devsim::RunInTestbed(devices, decoys, command, records);
        for (std::size_t d = 0; d < records.size(); ++d) {
            const std::string node = devsim::TestbedPortNode(d);
            PrintRecord(records[d], devices.size() > 1 ? node.substr(5) + " " : std::string());
        }
        return status;
    }
    const devsim::DeviceScript& script = devices.front().script;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    devsim::PseudoTerminal pty;
    if (!pty.ok()) {
        std::fprintf(stderr, "devsim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    devsim::DeviceSimulator simulator(script);
    simulator.Start(pty.master(), {}, [&pty] { pty.Jam(); });
    std::fprintf(stderr, "port: %s\n", pty.portPath().c_str());
    std::fflush(stderr);

    int signal = 0;
    sigwait(&signals, &signal);
    simulator.Stop();

    PrintRecord(simulator.Record(), "");
    return 0;
}
