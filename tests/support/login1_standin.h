#pragma once

#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>

// A private system-like bus (dbus-daemon) with, unless asked otherwise, a stand-in for logind's Manager on
// it; while it lives, DBUS_SYSTEM_BUS_ADDRESS points this process at that bus.
class Login1StandIn {
public:
    enum class Service { Grants, Refuses, Absent };
    explicit Login1StandIn(Service service = Service::Grants);
    ~Login1StandIn();
    Login1StandIn(const Login1StandIn&) = delete;
    Login1StandIn& operator=(const Login1StandIn&) = delete;

    // Both processes came up.
    bool Ready() const { return m_ready; }
    const std::string& Address() const { return m_address; }
    // The stand-in's next report ("inhibit|what|who|why|mode", "refused|...", "released"); empty when none
    // came in a minute (a hang guard, not a measure).
    std::string NextEvent();

private:
    TempDir m_dir;
    std::string m_address;
    std::string m_savedAddress;
    bool m_hadAddress = false;
    bool m_ready = false;
    pid_t m_daemon = -1;
    pid_t m_service = -1;
    int m_daemonOut = -1;
    int m_serviceOut = -1;
    std::string m_buffer;
};
