#pragma once

#include "support/temp_dir.h"

#include <string>
#include <vector>

// The installer helper as the tests build it (install_tool_package_for_tests): the same sources with their
// locations below the build's tests/helper_root/ instead of the system's. A HelperRoot lays out that tree
// afresh as a Debian installation has it, trusting "Test Publisher" under "trusted.pem", installed version
// 1.5.0, with a recording stand-in for apt-get; one at a time (a lock file keeps parallel tests apart).
class HelperRoot {
public:
    HelperRoot();
    ~HelperRoot();
    HelperRoot(const HelperRoot&) = delete;
    HelperRoot& operator=(const HelperRoot&) = delete;

    static std::string Helper();        // the test build of the helper
    std::string Installation() const;   // its installation folder
    std::string Work() const;           // its work folder
    std::string PackageManager() const; // the stand-in it runs

    // The stand-in package manager exits with `code`. It records its arguments (ManagerArguments), runs
    // `meanwhile` (shell), copies the package it was given (InstalledBytes), writes "<bin>/started", waits
    // for "<bin>/release" when `waitForRelease`, and writes "<bin>/finished" as its last act.
    void SetPackageManager(int code, const std::string& meanwhile = "", bool waitForRelease = false) const;
    std::string Marker(const std::string& name) const; // "<bin>/<name>"
    void Release() const;                              // lets a waiting stand-in end
    bool ManagerRan() const;
    std::vector<std::string> ManagerArguments() const;
    std::string InstalledBytes() const;
    // What is left in the work folder.
    std::vector<std::string> WorkLeftovers() const;

    // Runs the helper with these arguments, without pkexec; its exit code.
    int Run(const std::vector<std::string>& arguments) const;

private:
    std::string m_root;
    int m_lock = -1;
};

// A stand-in for pkexec: runs `meanwhile` (shell: the question is open), then replaces itself by the program
// it was given, as pkexec does; records its arguments in "<dir>/pkexec.log".
std::string PkexecStandIn(const TempDir& dir, const std::string& meanwhile = "");
