/*
 * Makes the test material that needs Linux tools: folders filled by a script, and an executable
 * shell script that plays the installer. Script folders are kept for the whole test program and
 * shared between tests, guarded by a mutex.
 */
#include "update_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

const TempDir& MadeByScript(const std::string& script) {
    static std::mutex mutex;
    // Destroyed at exit, which removes the folders they made.
    static std::map<std::string, std::unique_ptr<TempDir>> made;
    std::lock_guard lock(mutex);
    // The entry stays null if the script fails, so the next call tries again. Later insertions do
    // not invalidate the returned reference, as the folder is held by pointer.
    std::unique_ptr<TempDir>& dir = made[script];
    if (!dir) {
        auto folder = std::make_unique<TempDir>();
        const std::string command = std::string(FWTOOL_TEST_DIR) + "/" + script + " '" + folder->path() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error(script + " failed");
        dir = std::move(folder);
    }
    return *dir;
}

const TempDir& SignedPackages() {
    return MadeByScript("make_signed_packages.sh");
}

std::string TrustingConfig() {
    return UpdateFixture::DefaultConfig() +
           "[Installer]\npublisher=Test Publisher\ntrustAnchor=configs/publisher_root.pem\n";
}

void InstallTrustAnchor(const UpdateFixture& f) {
    f.dir.Write("configs/publisher_root.pem", ReadFileBytes(SignedPackages() / "trusted.pem"));
}

std::string InstallerStandIn(const TempDir& dir, const std::string& log, int code,
                             const std::string& release) {
    // Waits on while its log is there, so that a test's end ends it; "<log>.ended" tells that it went on.
    const std::string wait = release.empty() ? ""
                                             : "while [ ! -e '" + release + "' ] && [ -e '" + log +
                                                   "' ]; do sleep 0.05; done\n: > '" + log + ".ended'\n";
    // The arguments are logged before the wait begins, so a test can take the log as the sign that
    // the installer has started.
    const std::string path =
        dir.Write("bin/installer", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                                       "'\n" + wait + "exit " + std::to_string(code) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}
