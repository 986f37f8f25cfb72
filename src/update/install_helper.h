#pragma once

#include <string>
#include <vector>

// The privileged side of a tool update on Linux: the installer helper that pkexec starts with the path of the
// package the user's tool has judged. Another process of that user can change the package while the
// password is asked for, and the user's program folder is theirs to edit; so the helper copies the package
// where only root can reach, judges that copy as the tool does (ExamineToolPackageFile) against the
// installation's own settings, and installs exactly that copy.

// The helper's fixed locations, chosen when it is built; the tests build it with their own. Nothing of the
// caller's environment chooses them.
struct InstallHelperSetup {
    std::string installationFolder; // the installed program folder: its update settings and version decide
    std::string workFolder;         // root's folder for the copies (made when missing)
    std::string packageManager;     // run as `<it> install --yes <copy>`
    std::string searchPath;         // where dpkg and dpkg-deb are looked up
    bool requireRoot = true;
};

// Runs the helper with its arguments (the package's absolute path); returns its exit code (helper_exit.h).
int RunInstallHelper(const InstallHelperSetup& setup, const std::vector<std::string>& arguments);
