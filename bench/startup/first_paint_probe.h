#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

struct xcb_connection_t;

// Watches an X display from outside for the first top-level window of a given size and for the moment its
// pixels are first painted. The display's root is black (Xvfb -br) and a window without background keeps
// showing it until its program paints, so the first pixel other than black marks the first paint.
class FirstPaintProbe {
public:
    explicit FirstPaintProbe(const std::string& display);
    ~FirstPaintProbe();
    FirstPaintProbe(const FirstPaintProbe&) = delete;
    FirstPaintProbe& operator=(const FirstPaintProbe&) = delete;

    bool Connected() const { return m_connection != nullptr; }

    struct Times {
        std::chrono::steady_clock::time_point mapped;
        std::chrono::steady_clock::time_point painted;
    };
    // Waits for the next window of width × height to be mapped and painted; nothing after the deadline or
    // once `alive` says the program has ended.
    std::optional<Times> WaitForPaint(int width, int height, std::chrono::steady_clock::time_point deadline,
                                      const std::function<bool()>& alive);

private:
    bool Painted(unsigned window, int width, int height);

    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
};
