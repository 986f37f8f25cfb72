#pragma once

#include <memory>
#include <string>

namespace platform {

// Holds off the system's sleep and shutdown while a job runs, from construction to destruction. On Linux a
// logind inhibitor lock ("sleep:shutdown", mode "block", with `who` and `why`) on the system bus; on Windows
// the calling thread's execution state (ES_SYSTEM_REQUIRED), so make and destroy it on the same thread.
// Nothing fails without it: where the system offers no hold (no bus, no logind, as in containers), the job
// runs all the same.
class JobPowerHold {
public:
    JobPowerHold(const std::string& who, const std::string& why);
    ~JobPowerHold();
    JobPowerHold(const JobPowerHold&) = delete;
    JobPowerHold& operator=(const JobPowerHold&) = delete;

    // Whether the system took the hold.
    bool Held() const;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace platform
