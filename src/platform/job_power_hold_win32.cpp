#include "platform/job_power_hold.h"

#include <windows.h>

namespace platform {

struct JobPowerHold::Native {
    bool held = false;
};

// The end of the session is held off by the window that runs the job (ShutdownBlockReasonCreate and the
// answer to WM_QUERYENDSESSION need a window); here only sleep. `who` and `why` are for the window's reason.
JobPowerHold::JobPowerHold(const std::string& who, const std::string& why)
    : m_native(std::make_unique<Native>()) {
    (void)who;
    (void)why;
    m_native->held = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
}

JobPowerHold::~JobPowerHold() {
    // The thread's state back to the default, which lets the system sleep again.
    if (m_native->held)
        SetThreadExecutionState(ES_CONTINUOUS);
}

bool JobPowerHold::Held() const {
    return m_native->held;
}

} // namespace platform
