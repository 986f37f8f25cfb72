#pragma once

#include "app/system_context.h"
#include "cli/terminal_window.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cli {

// One job of a run: its own system context (settings, port, protocol object and log, worker) and the
// terminal front-end attached to it.
struct JobSlot {
    std::unique_ptr<CSystemContext> context;
    std::unique_ptr<CTerminalWindow> window;
    std::string port;       // the port it started on
    std::string instanceId; // the device it programs, as the system identifies it; empty: unknown
    std::string serial;
    std::string product;
    bool started = false;
    std::chrono::steady_clock::time_point startTime{};
    std::chrono::steady_clock::time_point firstProgress{}; // first counted byte, for the rate
    std::chrono::steady_clock::time_point endTime{};
    bool ended = false;
    int lastPlainStep = -1; // the last tenth told in plain lines
    // When the count last moved, for telling a silence apart from a slow transfer.
    std::uint64_t lastCount = 0;
    std::chrono::steady_clock::time_point lastMove{};
    // What the live line counts, in bytes; false while nothing is under way (no line then). Empty: the
    // programming job's bytes of its image.
    std::function<bool(std::uint64_t& done, std::uint64_t& total)> progress;

    double Seconds() const { return std::chrono::duration<double>(endTime - startTime).count(); }
    // Detaches the front-end, after the worker has ended.
    ~JobSlot() {
        if (context) {
            context->StopJob();
            context->AttachWindow(nullptr);
        }
    }
    JobSlot() = default;
    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;
    JobSlot(JobSlot&&) = default;
    JobSlot& operator=(JobSlot&&) = default;
};

} // namespace cli
