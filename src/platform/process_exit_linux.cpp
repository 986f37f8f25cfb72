/*
 * Ends the process through _exit, which leaves stdio buffers unflushed.
 */
#include "platform/process_exit.h"

#include <unistd.h>

namespace platform {

void ExitProcessNow(int code) {
    _exit(code);
}

} // namespace platform
