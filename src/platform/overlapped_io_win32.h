#pragma once

#include <windows.h>

#include <memory>

namespace platform {

// One OVERLAPPED record with its own manual-reset event. From the start of a transfer that went pending
// until its event is set, the record, and `events` that a WaitCommEvent fills in, belong to the driver: they
// must neither be reused nor freed before.
struct OverlappedIo {
    OverlappedIo();
    ~OverlappedIo();
    OverlappedIo(const OverlappedIo&) = delete;
    OverlappedIo& operator=(const OverlappedIo&) = delete;

    // A cleared record for the next transfer, its event reset.
    OVERLAPPED* Begin();
    // True when no transfer holds the record any more; waits up to `ms` for a pending one to end.
    bool Settle(DWORD ms);

    OVERLAPPED record{};
    DWORD events = 0;
    HANDLE event = nullptr;
    bool pending = false; // set by the caller when the transfer reported ERROR_IO_PENDING
};

// Waits, after the port's handle has been closed (which ends what the driver still held), until `io` is
// free; a record the driver keeps even then is left to it, never freed, and a fresh one takes its place.
void SettleOrAbandon(std::unique_ptr<OverlappedIo>& io, DWORD ms);

} // namespace platform
