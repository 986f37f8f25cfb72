#pragma once

#include "device_model.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devsim {

// Collects request frames from the host's bytes: 55 AA F0 F8, length, sequence, payload, check.
class RequestParser {
public:
    // Takes one byte; true when it completed a frame, which is then in `frame`.
    bool Feed(std::uint8_t byte, RequestFrame& frame, std::size_t& strayBytes);
    bool Empty() const { return m_bytes.empty(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_expected = 0;
};

// Answer frame for a payload: 55 AA F8 F0, length, the request's sequence byte, payload, check.
std::vector<std::uint8_t> BuildAnswerFrame(std::uint8_t sequence, const std::vector<std::uint8_t>& payload,
                                           bool corruptCheck);

// Plays the device on a descriptor that carries the host's bytes: the master of a pseudo-terminal, or any
// other descriptor a caller hands over (it is not closed here). Runs on a thread of its own.
class DeviceSimulator {
public:
    explicit DeviceSimulator(DeviceScript script);
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // unplug is what a HangUp fault does to the line (for a pseudo-terminal: its Unplug); it runs on the
    // simulator's thread, which serves nothing more afterwards. Without it, a hang-up only silences the
    // device. jam is what a StopsReading fault does besides: it fills the line toward the device (for a
    // pseudo-terminal: its Jam), as a device that takes no more bytes leaves it. reconnect is what a mode
    // switch with a port reset does to the system's view of the device (in a testbed: the port comes back
    // under another name); it runs on the simulator's thread.
    void Start(int fd, std::function<void()> unplug = {}, std::function<void()> jam = {},
               std::function<void()> reconnect = {});
    // Takes in what the host has already sent, then ends the thread.
    void Stop();
    DeviceRecord Record() const;
    // Wall time the wire needed for every byte both ways, at the paced baud rate (10 bits a byte).
    std::chrono::nanoseconds WireTime() const;

private:
    void Serve();
    void TakeIn(const std::uint8_t* data, std::size_t length);
    void Answer(const RequestFrame& frame);
    void Chatter();
    LineView ReadLine() const;

    DeviceModel m_model;
    std::uint32_t m_paceBaud;
    int m_fd = -1;
    std::function<void()> m_unplug;
    std::function<void()> m_jam;
    std::function<void()> m_reconnect;
    // Only touched on the simulator's thread once it runs.
    bool m_unplugged = false;
    bool m_deaf = false;
    bool m_chattering = false;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    RequestParser m_parser;
    std::size_t m_strayBytes = 0;
    std::uint64_t m_wireBytes = 0;
    std::chrono::steady_clock::time_point m_frameStart{};
    std::chrono::steady_clock::time_point m_wireFree{};
};

} // namespace devsim
