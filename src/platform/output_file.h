#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

// What a name is, without following a final symbolic link.
enum class NodeKind { Missing, Directory, File, Other };
NodeKind NodeKindAt(const std::string& path);

// A file written under a temporary name in the folder of its target and put in place only when complete, so a
// failed write never leaves a partial file at the target, and an existing link or hard link at the target is
// replaced rather than written through.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file beside the target. False when the folder does not take a new file.
    bool Create(const std::string& target);
    bool Write(const void* data, std::size_t size);
    // Access and modification times; the file's creation time cannot be set on Linux.
    bool SetTimes(std::time_t access, std::time_t modification);
    // Puts the file in place of the target (whatever non-directory stood there), without write rights when
    // readOnly. False, with the temporary file removed, when that fails.
    bool Commit(bool readOnly);
    // Removes the temporary file; the target is left as it was.
    void Discard();

private:
    int m_fd = -1;
    std::string m_tempPath;
    std::string m_target;
};

} // namespace platform
