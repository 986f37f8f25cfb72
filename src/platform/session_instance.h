#pragma once

#include <string>

namespace platform {

enum class LockResult {
    Acquired,
    HeldByOther, // a live process of this user holds it: another copy runs
    Unavailable, // no lock can be had here; that says nothing about other copies
};

// The exclusive lock one copy of the program holds for the user's session. The system drops it when the
// holder ends in any way, so a copy that died never blocks the next one.
class SessionLock {
public:
    SessionLock() = default;
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // `problem` says why when the result is Unavailable: the file cannot be made or opened, or it belongs to
    // another user (whose lock is not a copy of ours).
    LockResult TryAcquire(const std::string& path, std::string& problem);

private:
    int m_fd = -1;
};

// A local stream socket, reachable only by its owner, on which the first copy takes requests of later ones.
class SessionListener {
public:
    SessionListener() = default;
    ~SessionListener();
    SessionListener(const SessionListener&) = delete;
    SessionListener& operator=(const SessionListener&) = delete;

    // Replaces whatever socket an ended copy left at `path`; call only while holding the session lock.
    bool Listen(const std::string& path);
    // The descriptor to wait on for new connections; -1 when not listening.
    int Descriptor() const { return m_fd; }
    // A waiting connection of a process of the same user, not blocking; -1 when there is none. Connections
    // of other users are closed unheard.
    int Accept();

private:
    int m_fd = -1;
    std::string m_path;
};

// Reads what is there from an accepted connection, without waiting. The count read, 0 at its end, -1 when
// nothing is there yet or on an error (`ended` tells which).
long ReadSessionConnection(int fd, char* buffer, unsigned long size, bool& ended);
void CloseSessionConnection(int fd);

// For a later copy: connects to the first copy's socket, sends `request` and waits until the first copy
// closes the connection. False when nobody listens or `timeoutMs` passes first.
bool SendSessionRequest(const std::string& path, const std::string& request, int timeoutMs);

} // namespace platform
