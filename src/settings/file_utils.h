#pragma once

#include <string>

// Folder operations shared by the versions, the download and the update. Paths use this system's separator
// (platform/path_separator.h).

// True when the path names an existing directory (a file gives false).
bool DirectoryExists(std::string path);
// Creates the directory and its missing parents; true when it exists at the end.
bool CreateDirectoryTree(std::string path);
// Deletes the directory with everything in it, read-only entries included; true when the directory is gone.
// A symbolic link inside the tree is removed as a link; what it points to is never touched.
bool DeleteDirectoryTree(std::string path);
