#include "support/login1_standin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

// Starts argv with its standard output on a pipe; the child's pid, and the pipe's read end in `out`.
pid_t SpawnReading(const std::vector<std::string>& args, int& out) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
    return pid;
}

// One line from `fd` (without its newline), kept apart from what follows it in `buffer`; empty when nothing
// came within a minute or the writer went away.
std::string ReadLine(int fd, std::string& buffer) {
    for (;;) {
        const auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60'000) <= 0)
            return {};
        char chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

Login1StandIn::Login1StandIn(Service service) {
    // Like the system bus (the tool connects as to the system's), but anyone may own any name here.
    const std::string config = m_dir.Write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" + (m_dir / "bus") + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)");
    m_daemon = SpawnReading(
        {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"},
        m_daemonOut);
    if (m_daemon < 0)
        return;
    std::string daemonBuffer;
    m_address = ReadLine(m_daemonOut, daemonBuffer);
    if (m_address.empty())
        return;
    if (const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        m_hadAddress = true;
        m_savedAddress = saved;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
    if (service == Service::Absent) {
        m_ready = true;
        return;
    }
    // Debian's own interpreter, which python3-dbus is installed for (a python3 earlier on PATH may lack it).
    std::vector<std::string> args{"/usr/bin/python3", FWTOOL_LOGIN1_STANDIN};
    if (service == Service::Refuses)
        args.emplace_back("--refuse");
    m_service = SpawnReading(args, m_serviceOut);
    m_ready = m_service > 0 && NextEvent() == "ready";
}

Login1StandIn::~Login1StandIn() {
    Stop(m_service);
    Stop(m_daemon);
    for (int fd : {m_daemonOut, m_serviceOut})
        if (fd >= 0)
            close(fd);
    if (m_hadAddress)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_savedAddress.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

std::string Login1StandIn::NextEvent() {
    if (m_serviceOut < 0)
        return {};
    return ReadLine(m_serviceOut, m_buffer);
}
