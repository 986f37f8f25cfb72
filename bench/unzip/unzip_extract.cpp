// One extraction, run as its own process so that its time and peak memory can be measured like unzip's.
#include "device/unzip.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unzip_extract ARCHIVE FOLDER\n");
        return 2;
    }
    return UnzipToFolder(argv[1], argv[2]) ? 0 : 1;
}
