#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Files of a privileged program (the tool package's installer helper; Linux only). "This user" is the
// process's effective user: root when the helper runs through pkexec.

// True when the file and every folder above it belong to root or this user and no one else may write to
// them, a sticky folder (such as /tmp) above excepted: what it says cannot have been put there by another
// user.
bool OnlyOwnerMayChange(const std::string& path);

// A new folder below `parent`, named `prefix` and a unique ending, that only this user may enter. `parent` is
// made (for this user alone) when missing and must belong to this user with no access for others; empty when
// that does not hold or nothing could be made.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

enum class FileCopy { Copied, Missing, NotRegular, TooLarge, Failed };
// Copies a regular file of at most `maxBytes` bytes into a new file `target` (readable by this user only).
// The source is opened once, never through a final symbolic link and without waiting on a FIFO, and what is
// copied is what that one open gave, however the name changes meanwhile.
FileCopy CopyRegularFile(const std::string& source, const std::string& target, std::uint64_t maxBytes);

} // namespace platform
