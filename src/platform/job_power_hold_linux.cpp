#include "platform/job_power_hold.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

// Long enough for a busy system bus, short enough that a job never waits noticeably for a hold it can do
// without.
constexpr std::uint64_t kCallTimeoutUsec = 3'000'000;

// The inhibitor's descriptor, or -1. The lock lasts as long as the descriptor is open.
int TakeInhibitor(const std::string& who, const std::string& why) {
    sd_bus* bus = nullptr;
    // DBUS_SYSTEM_BUS_ADDRESS, else the system's socket; a missing bus fails here at once.
    if (sd_bus_open_system(&bus) < 0)
        return -1;
    sd_bus_error error{}; // SD_BUS_ERROR_NULL, which is a C compound literal
    sd_bus_message* request = nullptr;
    sd_bus_message* reply = nullptr;
    int fd = -1;
    if (sd_bus_message_new_method_call(bus, &request, "org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit") >= 0 &&
        sd_bus_message_append(request, "ssss", "sleep:shutdown", who.c_str(), why.c_str(), "block") >= 0 &&
        sd_bus_call(bus, request, kCallTimeoutUsec, &error, &reply) >= 0) {
        int received = -1;
        // The reply owns its descriptor; ours is a copy that no started program inherits.
        if (sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0)
            fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(request);
    sd_bus_flush_close_unref(bus);
    return fd;
}

} // namespace

struct JobPowerHold::Native {
    int fd = -1;
};

JobPowerHold::JobPowerHold(const std::string& who, const std::string& why)
    : m_native(std::make_unique<Native>()) {
    m_native->fd = TakeInhibitor(who, why);
}

JobPowerHold::~JobPowerHold() {
    // Closing the descriptor releases the lock.
    if (m_native->fd >= 0)
        close(m_native->fd);
}

bool JobPowerHold::Held() const {
    return m_native->fd >= 0;
}

} // namespace platform
