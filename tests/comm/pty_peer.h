#pragma once

#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <poll.h>
#include <unistd.h>
#include <vector>

// The far side of a pseudo-terminal, driven byte by byte by a test instead of by the simulator.
class PtyPeer {
public:
    devsim::PseudoTerminal pty;

    void Send(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything the host has sent, waiting up to waitMs for the first byte and briefly for more.
    std::vector<std::uint8_t> Receive(int waitMs = 1000) {
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[8192];
        for (int wait = waitMs;; wait = 50) {
            pollfd pfd{pty.master(), POLLIN, 0};
            if (::poll(&pfd, 1, wait) <= 0)
                return bytes;
            const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
            if (n <= 0)
                return bytes;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }
};
