#pragma once

#include "platform/file_system.h"
#include "platform/output_file.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// An open folder. Everything below it is reached one name at a time and never through a symbolic link (on
// Windows also a junction: any name-surrogate reparse point), so a folder swapped for a link while the tool
// works in it cannot lead outside.
// Linux reaches the names through the folder's descriptor; Windows holds the folder open so that it can be
// neither removed nor renamed meanwhile, and names the entries below its path.
class DirectoryHandle {
public:
    DirectoryHandle();
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // Opens a folder by its path, as the caller names it (links on the way are the caller's choice).
    static DirectoryHandle Open(const std::string& path);
    // The same, but the folder itself must not be a link.
    static DirectoryHandle OpenNoFinalLink(const std::string& path);
    bool IsOpen() const { return m_native != nullptr; }
    DirectoryHandle Duplicate() const;

    // A folder directly below; not open when that name is anything else, a link to a folder included.
    DirectoryHandle OpenBelow(const std::string& name) const;
    // The same, making the folder first when nothing has that name.
    DirectoryHandle MakeBelow(const std::string& name) const;
    NodeKind KindOf(const std::string& name) const;
    // The entries except "." and ".."; isDirectory only for a real folder. Empty when it cannot be read.
    std::vector<DirEntry> List() const;
    // Removes a file, a link (never its target) or an empty folder directly below, whatever its rights.
    bool Remove(const std::string& name) const;
    // Gives the owner full rights on the folder of that name (never through a link), so that it can be listed
    // and emptied.
    bool MakeAccessibleBelow(const std::string& name) const;
    // Moves the entry `name` of this folder to `toName` in `to`, replacing a file there.
    bool MoveTo(const std::string& name, const DirectoryHandle& to, const std::string& toName) const;
    // Starts a file that takes the place of `name` in this folder when committed.
    bool CreateOutputFile(const std::string& name, OutputFile& out) const;

    // What the system keeps of the open folder; its own business (and OutputFile's, which writes in it).
    struct Native;

private:
    friend class OutputFile;
    explicit DirectoryHandle(std::unique_ptr<Native> native);
    // Each system's step: makes the folder `name` below; true also when something of that name is there.
    bool MakeFolderBelow(const std::string& name) const;
    std::unique_ptr<Native> m_native;
};

} // namespace platform
