// ZIP extraction as the driver installation and the update use it, for the Wine test: unpacks ARCHIVE into
// FOLDER through the Windows file code and prints whether every entry came out, after the ANSI code page the
// process runs in.
//
//   unzip_probe ARCHIVE FOLDER
#include "device/unzip.h"
#include "platform/command_line.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    // The paths as the tool takes them: UTF-8 from the wide command line, never argv's ANSI code page.
    const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: unzip_probe ARCHIVE FOLDER\n");
        return 2;
    }
    std::printf("code page: %u\n", GetACP());
    std::printf("unzipped: %s\n", UnzipToFolder(arguments[0], arguments[1]) ? "yes" : "no");
    return 0;
}
