#include "platform/library_search.h"

namespace platform {

void LoadLibrariesFromSystemOnly() {
    // The dynamic loader searches only the system's folders and the executable's own run paths.
}

} // namespace platform
