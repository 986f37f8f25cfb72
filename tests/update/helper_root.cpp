/*
 * Lays out the tree that the test build of the installer helper takes for its system and gives
 * tests the means to run the helper and see what it did. The constructor locks the root before
 * clearing it and keeps the lock until the destructor, because the root's path is fixed at build
 * time and shared between test processes. A shell script stands in for apt-get and reports through
 * files in "bin", which the methods below read back. PkexecStandIn writes a similar script into a
 * folder of the caller's.
 */
#include "helper_root.h"

#include "update_fixture.h"

#include "platform/process_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr auto kFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr auto kProgramMode =
    kFileMode | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Sets the modes explicitly because a new file's mode depends on the umask: under 002 the settings
// would be 0664, which the helper refuses. The stream is a temporary, so the bytes are written out
// before the mode changes.
void WriteWithMode(const fs::path& path, const std::string& bytes, fs::perms mode) {
    fs::create_directories(path.parent_path());
    fs::permissions(path.parent_path(), kProgramMode, fs::perm_options::replace);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(path, mode, fs::perm_options::replace);
}

// A final newline adds no empty entry: "install\n--yes\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

HelperRoot::HelperRoot() : m_root(FWTOOL_TEST_HELPER_ROOT) {
    fs::create_directories(m_root);
    // Close-on-exec matters: a flock lasts while any copy of the descriptor is open, so a child
    // that inherited it could keep the lock after the destructor.
    m_lock = ::open((m_root + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0)
        throw std::runtime_error("no lock on " + m_root);
    for (const char* folder : {"installed", "work", "bin"})
        fs::remove_all(fs::path(m_root) / folder);
    fs::permissions(m_root, kProgramMode, fs::perm_options::replace);
    const fs::path installed = fs::path(m_root) / "installed";
    WriteWithMode(installed / "configs/UpdateService.ini",
                  "[Installer]\npublisher=Test Publisher\ntrustAnchor=configs/publisher_root.pem\n",
                  kFileMode);
    WriteWithMode(installed / "configs/publisher_root.pem", ReadFileBytes(SignedPackages() / "trusted.pem"),
                  kFileMode);
    WriteWithMode(installed / "DodiriveDadiVer.ini", "[Info]\nVersion=V1.5.0\n", kFileMode);
    fs::permissions(installed, kProgramMode, fs::perm_options::replace);
    SetPackageManager(0);
}

HelperRoot::~HelperRoot() {
    ::close(m_lock);
}

std::string HelperRoot::Helper() {
    return FWTOOL_TEST_HELPER;
}
std::string HelperRoot::Installation() const {
    return m_root + "/installed";
}
std::string HelperRoot::Work() const {
    return m_root + "/work";
}
std::string HelperRoot::PackageManager() const {
    return m_root + "/bin/apt-get";
}
std::string HelperRoot::Marker(const std::string& name) const {
    return m_root + "/bin/" + name;
}

void HelperRoot::SetPackageManager(int code, const std::string& meanwhile, bool waitForRelease) const {
    const std::string bin = m_root + "/bin";
    // "$3" is the package, as the helper passes "install", "--yes" and the path. The copy is made
    // after `meanwhile`, so a swap done there would show in it, and before "started", so a test
    // that sees that marker can read the copy.
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + bin +
                         "/args.log'\n" + meanwhile + "\ncat \"$3\" > '" + bin + "/installed.deb'\n: > '" +
                         bin + "/started'\n";
    if (waitForRelease)
        script += "while [ ! -e '" + bin + "/release' ]; do sleep 0.05; done\n";
    script += ": > '" + bin + "/finished'\nexit " + std::to_string(code) + "\n";
    WriteWithMode(PackageManager(), script, kProgramMode);
}

void HelperRoot::Release() const {
    std::ofstream(Marker("release")) << "";
}

// The script writes args.log first, so this holds for a run that ends with an error too.
bool HelperRoot::ManagerRan() const {
    return Exists(Marker("args.log"));
}
std::vector<std::string> HelperRoot::ManagerArguments() const {
    return Lines(ReadFileBytes(Marker("args.log")));
}
std::string HelperRoot::InstalledBytes() const {
    return ReadFileBytes(Marker("installed.deb"));
}

std::vector<std::string> HelperRoot::WorkLeftovers() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a work folder that does not exist yet counts as empty instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(Work(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int HelperRoot::Run(const std::vector<std::string>& arguments) const {
    const platform::RunResult run = platform::RunProgram(Helper(), arguments);
    // An exit code is never negative, so -1 cannot be mistaken for one.
    return run.end == platform::RunEnd::Exited ? run.exitCode : -1;
}

std::string PkexecStandIn(const TempDir& dir, const std::string& meanwhile) {
    const std::string path =
        dir.Write("bin/pkexec", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                    (dir / "pkexec.log") + "'\n" + meanwhile + "\nexec \"$@\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}
