#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments after its own name, in UTF-8. Linux: argv as given; Windows: the wide command line,
// since argv holds the arguments in the ANSI code page, which cannot carry every name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

} // namespace platform
