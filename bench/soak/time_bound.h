#pragma once

#include "device_record.h"
#include "device_script.h"

#include <cstdint>

// The longest a programming job may take, in protocol milliseconds, for the exchanges the device saw: the
// whole-answer wait for each request that awaits an answer, the pause after each unlock request, the pause
// before the second mode query and the wait after each reset. When the device hung up, the requests the
// job may still send into the dead line (at most the three resends of a block) and the reset with three
// failed reopen attempts after a switch are allowed as well.
std::uint32_t AllowedJobTimeMs(const devsim::DeviceRecord& record, const devsim::DeviceScript& script);
