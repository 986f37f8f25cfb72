#pragma once

#include <string>

// A scratch folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Path of a name below the folder ("a/b" in this system's spelling).
    std::string operator/(const std::string& relative) const;

    // Writes bytes to a file below the folder, creating its parent folders.
    std::string Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string m_path;
};

std::string ReadFileBytes(const std::string& path);
bool Exists(const std::string& path);
// UTF-16LE bytes with a byte-order mark for UTF-8 text.
std::string Utf16LeWithBom(const std::string& utf8);
