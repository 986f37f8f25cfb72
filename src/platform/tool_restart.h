#pragma once

namespace platform {

// Starts the tool anew in place of this process: through the launcher that started it (which names itself in
// the environment and refreshes the per-user program folder from a newly installed package), else through
// the running executable. Returns only when neither could be started.
void RestartTool();

} // namespace platform
