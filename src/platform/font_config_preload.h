#pragma once

#include <thread>

namespace platform {

// Reads the system's font configuration and font caches on another thread while the caller goes on, so that
// the first text the window lays out does not wait for them. The destructor waits until the reading is done.
class FontConfigPreload {
public:
    FontConfigPreload();
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

    // Waits until the reading is done; later calls return at once.
    void Wait();

private:
    std::thread m_thread;
};

} // namespace platform
