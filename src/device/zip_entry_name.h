#pragma once

#include <string>

// The path below the destination folder that an archive entry's stored name is written to, with "/" between
// its components: drive letters, leading separators and every step up ("..") are removed, "\" counts as a
// separator as it does where such archives are made. Empty when nothing is left.
std::string CleanEntryName(std::string stored);
