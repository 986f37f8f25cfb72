#pragma once

#include "support/temp_dir.h"

#include <map>
#include <string>
#include <vector>

// One entry of an archive built at test time; the defaults are a stored Unix file "rw-r--r--".
struct ZipEntrySpec {
    std::string name{};
    std::string data{};
    bool deflated = false;
    int system = 3;
    unsigned attr = 0100644u << 16;
    std::string extraHex{};        // the local header's extra field
    std::string centralExtraHex{}; // the central copy when it differs (same length)
};

struct ZipLayout {
    std::vector<ZipEntrySpec> entries;
    std::string corruptFirstByteOf; // entry whose first stored data byte is flipped
    long truncateTo = -1;
    bool zip64 = false;
};

// Builds the archive with make_zip.py (Python's zipfile) and returns its path below the folder.
std::string BuildZip(const TempDir& dir, const std::string& name, const ZipLayout& layout);

// Every name below the root with "/" after folders, "@" + link text for links, else the file's bytes.
std::map<std::string, std::string> TreeOf(const std::string& root);
