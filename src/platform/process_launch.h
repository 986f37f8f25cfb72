#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts a program without waiting for it and without a console: standard input and output go nowhere, the
// child runs in a session of its own with the given working directory (the caller's when empty). A program
// named without a "/" is looked up in PATH. The child is reaped in the background. True when it was started.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingDirectory);

} // namespace platform
