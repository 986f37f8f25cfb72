#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Thin wrappers over the file system calls the subsystems need. Paths are UTF-8, with this system's separator
// (platform/path_separator.h).

bool IsDirectory(const std::string& path);   // follows a symbolic link, as opening it would
bool IsRegularFile(const std::string& path); // idem
bool PathExists(const std::string& path);    // anything at that name, a dangling link included

// Creates one directory (parents must exist). True only when this call created it.
bool MakeDirectory(const std::string& path);

// What a name is, without following a final symbolic link.
enum class NodeKind { Missing, Directory, File, Other };

struct DirEntry {
    std::string name;
    bool isDirectory = false; // a real directory, not a link to one
};

// Entries of a directory except "." and ".."; empty when it cannot be read.
std::vector<DirEntry> ListDirectory(const std::string& path);

// Reads a whole regular file. False when it cannot be opened or read, or is anything else (a FIFO included:
// the open does not wait for a writer).
bool ReadWholeFile(const std::string& path, std::string& contents);

// The current directory; empty when it cannot be told.
std::string CurrentDirectory();

// `path` made absolute against the current directory, without "." and ".." steps; `path` itself when the
// system cannot make it.
std::string AbsolutePath(const std::string& path);

// Creates (or empties) a file written as binary and not inherited by the programs the tool starts; nullptr
// when it cannot be made.
std::FILE* CreateFileForWriting(const std::string& path);

// Creates a new file `name` for the communication log in `folder`, written as binary and not inherited by the
// programs the tool starts. Neither the folder nor the file is reached through a link, and an existing file
// is left alone: nullptr, and `alreadyExists` (when given) says that this was why.
std::FILE* CreateLogFile(const std::string& folder, const std::string& name, bool* alreadyExists = nullptr);

enum class BoundedRead { Done, Unreadable, TooLarge };
// Reads a regular file of at most `maxBytes` bytes in one pass, so that what was measured is what was read,
// however the file changes meanwhile. Opened without blocking: a FIFO or a device is refused, never waited
// on.
BoundedRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes,
                         std::vector<std::uint8_t>& contents);

} // namespace platform
