#pragma once

#include <string>
#include <vector>

namespace cli {

enum class Command { None, List, Program, Check, Update };

// What the command line asked for. Problems are kept as found, to be told in the chosen language once it is
// known.
struct Options {
    Command command = Command::None;
    bool help = false;
    bool version = false;
    bool json = false;
    bool verbose = false;
    bool all = false;
    bool yes = false;
    bool firmwareOnly = false;
    bool quiet = false;      // no progress and no informational messages; errors and the result stay
    bool noProgress = false; // no progress lines
    bool dryRun = false;     // program: resolve and check the image and the interface, send nothing
    std::string lang;
    std::string port;
    std::string image;
    std::string serial; // the USB serial number of the interface to program

    enum class Problem { None, UnknownCommand, UnknownOption, MissingValue, NotForCommand, Conflict };
    Problem problem = Problem::None;
    std::string problemWord; // the argument at fault
    std::string otherWord;   // for a conflict: the other option
};

Options ParseOptions(const std::vector<std::string>& arguments);

// The subcommand's name as typed.
const char* CommandName(Command command);

} // namespace cli
