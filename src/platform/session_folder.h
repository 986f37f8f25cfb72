#pragma once

#include <string>

namespace platform {

// The folder for the single-instance lock and socket: the user's runtime folder ($XDG_RUNTIME_DIR) or,
// without a usable one, a folder of the user's own below the temporary folder ($TMPDIR or /tmp). Empty, with
// the reason in `problem`, when neither can be used.
std::string SessionFolder(std::string& problem);

// The same decision from given values; `runtimeDir` may be null.
std::string SessionFolderFrom(const char* runtimeDir, const std::string& tempBase, std::string& problem);

// Makes the folder with mode 0700 when it is missing, then accepts it only as a real folder (not a link)
// owned by this user that no one else may use: a name in a shared folder may have been made first by
// someone else.
bool UsePrivateFolder(const std::string& path, std::string& problem);

} // namespace platform
