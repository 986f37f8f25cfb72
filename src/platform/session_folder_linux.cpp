/*
 * Picks a directory that only the current user can enter, first the runtime folder, then a
 * per-user name under the temporary base. Both candidates pass through the same check, which makes
 * the directory if needed and then inspects what is really there.
 */
#include "platform/session_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

bool UsePrivateFolder(const std::string& path, std::string& problem) {
    if (path.empty() || path[0] != '/') {
        problem = "no absolute folder given";
        return false;
    }
    // An existing name is no failure yet; the checks below decide whether it may be used.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // stat would report on a link's target; lstat lets the S_ISDIR test refuse the link.
    if (lstat(path.c_str(), &st) != 0) {
        problem = "cannot examine " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = path + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        problem = path + " belongs to another user";
        return false;
    }
    // One group or other bit is enough to refuse: 0700 passes, 0750 does not.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = path + " is open to other users";
        return false;
    }
    return true;
}

std::string SessionFolderFrom(const char* runtimeDir, const std::string& tempBase, std::string& problem) {
    std::string runtimeProblem;
    if (runtimeDir != nullptr && *runtimeDir != '\0' && UsePrivateFolder(runtimeDir, runtimeProblem))
        return runtimeDir;
    std::string base = tempBase.empty() ? std::string("/tmp") : tempBase;
    // "/var/tmp//" becomes "/var/tmp"; a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string fallback = base + "/fwtool-" + std::to_string(geteuid());
    if (UsePrivateFolder(fallback, problem))
        return fallback;
    if (!runtimeProblem.empty())
        problem = runtimeProblem + "; " + problem;
    return {};
}

std::string SessionFolder(std::string& problem) {
    const char* temp = std::getenv("TMPDIR");
    return SessionFolderFrom(std::getenv("XDG_RUNTIME_DIR"), temp ? temp : "", problem);
}

} // namespace platform
