/*
 * Tracks whether the driver still holds an OVERLAPPED record. Begin overwrites that record, so it
 * must follow a Settle that returned true.
 */
#include "platform/overlapped_io_win32.h"

namespace platform {

OverlappedIo::OverlappedIo() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

OverlappedIo::~OverlappedIo() {
    if (event)
        CloseHandle(event);
}

OVERLAPPED* OverlappedIo::Begin() {
    record = OVERLAPPED{};
    record.hEvent = event;
    events = 0;
    pending = false;
    ResetEvent(event);
    return &record;
}

bool OverlappedIo::Settle(DWORD ms) {
    // Without a pending transfer this returns at once; with ms at 0 it only polls.
    if (pending && WaitForSingleObject(event, ms) == WAIT_OBJECT_0)
        pending = false;
    return !pending;
}

void SettleOrAbandon(std::unique_ptr<OverlappedIo>& io, DWORD ms) {
    if (io->Settle(ms))
        return;
    // Deliberately leaked: the driver may still write the record and the event mask.
    static_cast<void>(io.release());
    io = std::make_unique<OverlappedIo>();
}

} // namespace platform
