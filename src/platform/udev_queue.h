#pragma once

namespace platform {

// True when udev has no device events left to process, so no device is half set up; false also when that
// cannot be told.
bool IsUdevQueueEmpty();

} // namespace platform
