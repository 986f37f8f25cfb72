// One extraction, run as its own process so that its time and peak memory can be measured like unzip's.
#include "bench_args.h"
#include "device/unzip.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3 || HelpAsked(argc, argv))
        return Usage("usage: unzip_extract ARCHIVE FOLDER\n", HelpAsked(argc, argv));
    return UnzipToFolder(argv[1], argv[2]) ? 0 : 1;
}
