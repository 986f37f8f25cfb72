#pragma once

#include <string>

// Moves everything below source into destination, replacing files of the same name and creating folders as
// needed; what destination holds besides stays. A name that matches an existing entry without regard to case
// replaces or joins that entry under its existing spelling. Every other file is in place before the first
// version file (DOWNLOAD.ini at any level) is moved. False at the first entry that cannot be moved.
bool MergeFolderInto(const std::string& source, const std::string& destination);
