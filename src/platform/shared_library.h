#pragma once

namespace platform {

// A shared library loaded on first use rather than at start, for code that most runs never reach.
class SharedLibrary {
public:
    // `soname`: the library's run-time name, found the way the dynamic loader finds libraries.
    explicit SharedLibrary(const char* soname);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }
    // The address of an exported function or object; nullptr when the library or the name is missing.
    void* Symbol(const char* name) const;

private:
    void* m_handle;
};

} // namespace platform
