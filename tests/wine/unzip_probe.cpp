// ZIP extraction as the driver installation and the update use it, for the Wine test: unpacks ARCHIVE into
// FOLDER through the Windows file code and prints whether every entry came out.
//
//   unzip_probe ARCHIVE FOLDER
#include "device/unzip.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unzip_probe ARCHIVE FOLDER\n");
        return 2;
    }
    std::printf("unzipped: %s\n", UnzipToFolder(argv[1], argv[2]) ? "yes" : "no");
    return 0;
}
