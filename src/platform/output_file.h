#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

namespace platform {

class DirectoryHandle;

// A file written under a temporary name in the folder of its target and put in place only when complete, so a
// failed write never leaves a partial file at the target, and an existing link or hard link at the target is
// replaced rather than written through. Started by DirectoryHandle::CreateOutputFile.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Write(const void* data, std::size_t size);
    // Access and modification times; the file's creation time cannot be set on Linux and is left alone.
    bool SetTimes(std::time_t access, std::time_t modification);
    // Puts the file in place of the target (whatever non-directory stood there), without write rights when
    // readOnly. False, with the temporary file removed, when that fails.
    bool Commit(bool readOnly);
    // Removes the temporary file; the target is left as it was.
    void Discard();

private:
    friend class DirectoryHandle;
    // Takes over `folder`, the target's folder.
    bool Begin(DirectoryHandle folder, const std::string& target);

    // Each system's steps; the sequence around them is shared.
    enum class TempCreated { Created, NameTaken, Failed };
    // Takes over the folder and judges the target's name.
    bool AimAt(DirectoryHandle folder, const std::string& target);
    // Creates the temporary file of that name, never opening anything that was there.
    TempCreated CreateTemp(const std::string& name);
    bool IsWriting() const;
    // Bytes written, 0 when the write failed.
    std::size_t WriteSome(const char* data, std::size_t size);
    // Closes the temporary file and puts it in place of the target.
    bool Place(bool readOnly);
    // Tells the temporary files of processes apart.
    static unsigned long ProcessNumber();

    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace platform
