#pragma once

#include <string>

// Moves everything below source into destination, replacing files of the same name and creating folders as
// needed; what destination holds besides stays. False at the first entry that cannot be moved.
bool MergeFolderInto(const std::string& source, const std::string& destination);
