#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The tool's installer, copied alone into a fresh folder of the tool's own below the user's temporary
// folder, and held open there so that nobody can change, rename or delete it: what is judged is what starts.
// An installer run from the packages folder would load any DLL the downloaded package put beside it.
// Windows only.
class InstallerCopy {
public:
    InstallerCopy() = default;
    // Closes the copy, and removes it with its folder unless it was started.
    ~InstallerCopy();
    InstallerCopy(const InstallerCopy&) = delete;
    InstallerCopy& operator=(const InstallerCopy&) = delete;

    // Copies `source` (a regular file) under the same name into a new folder of unpredictable name, then
    // holds the copy open for reading with only reading shared. Removes the copies of earlier runs that
    // nothing uses any more. False, with nothing left behind, when any step fails.
    bool Make(const std::string& source);

    bool Held() const { return m_handle != 0; }
    const std::string& Path() const { return m_path; }
    const std::string& Folder() const { return m_folder; }
    // The open handle (a Windows HANDLE), for a check that reads the copy through it.
    std::intptr_t Native() const { return m_handle; }

    // Opens the copy with the shell's "open" verb, its own folder as the working folder, shown normally
    // (ShellExecuteExW), while it is still held. True when the shell started it; the copy then stays.
    bool Start();

private:
    void Remove();

    std::intptr_t m_handle = 0;
    std::string m_path;
    std::string m_folder;
    bool m_started = false;
};

} // namespace platform
