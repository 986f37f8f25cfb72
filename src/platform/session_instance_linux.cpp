/*
 * Lets one copy of the program hold a lock file while later copies hand it requests over a Unix
 * socket. The first copy takes the flock, then listens, accepts connections and reads them without
 * blocking. A later copy connects, sends its bytes and waits for the connection to close, which
 * serves as the acknowledgement. The lock has to come before listening, because Listen removes a
 * socket it finds at the path. The descriptors opened here are close-on-exec, so a program started
 * by either copy does not keep the lock or a connection alive.
 */
#include "platform/session_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array (108 bytes on Linux) that must also hold the terminating zero: a
    // path of 107 bytes fits, one of 108 is refused rather than cut short.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits for `events` until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Taken anew on each round, so interrupting signals cannot stretch the wait. Less than a
        // whole millisecond left is cut to zero and counts as a time-out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        // An error or hang-up on the descriptor also lands here; the caller's next send or read
        // reports it.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

SessionLock::~SessionLock() {
    if (m_fd >= 0)
        close(m_fd); // also drops the lock
}

LockResult SessionLock::TryAcquire(const std::string& path, std::string& problem) {
    if (m_fd >= 0)
        return LockResult::Acquired;
    // The file is left in place when the lock goes. Removing it could let two copies hold locks on
    // different files of the same name.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return LockResult::Unavailable;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        problem = path + " is not a file of this user";
        return LockResult::Unavailable;
    }
    // LOCK_NB gives the answer at once instead of waiting for the other copy to end.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return LockResult::HeldByOther;
        problem = "cannot lock " + path + ": " + std::strerror(error);
        return LockResult::Unavailable;
    }
    m_fd = fd;
    return LockResult::Acquired;
}

SessionListener::~SessionListener() {
    if (m_fd < 0)
        return;
    close(m_fd);
    unlink(m_path.c_str());
}

bool SessionListener::Listen(const std::string& path) {
    sockaddr_un address;
    if (m_fd >= 0 || !SocketAddress(path, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only a socket is replaced: a file of another kind at that name is not ours to remove.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.c_str());
    // The folder is the user's own; the mode and the peer check in Accept hold where it is not.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    // The mode is set before listen, so nobody can connect while the socket still has the
    // permissions the umask gave it.
    if (chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    // Stored only after full success, so the destructor never unlinks a path this object did not
    // bind.
    m_fd = fd;
    m_path = path;
    return true;
}

int SessionListener::Accept() {
    if (m_fd < 0)
        return -1;
    for (;;) {
        // An empty queue or any other failure ends the loop; after a refused peer the next waiting
        // connection is tried.
        const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return -1;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid())
            return fd;
        close(fd);
    }
}

long ReadSessionConnection(int fd, char* buffer, unsigned long size, bool& ended) {
    ended = false;
    const ssize_t n = read(fd, buffer, size);
    if (n == 0)
        ended = true;
    // EAGAIN and EINTR leave `ended` false: the connection is still open and can be read again
    // later.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        ended = true;
    return static_cast<long>(n);
}

void CloseSessionConnection(int fd) {
    if (fd >= 0)
        close(fd);
}

bool SendSessionRequest(const std::string& path, const std::string& request, int timeoutMs) {
    // One deadline covers all the steps: of 2000 ms, 500 spent sending leave 1500 for the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
              (errno == EAGAIN && WaitFor(fd, POLLOUT, deadline));
    size_t sent = 0;
    while (ok && sent < request.size()) {
        // The socket may take only part of the request, so each send starts at `sent`.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            ok = WaitFor(fd, POLLOUT, deadline);
        else
            ok = false;
    }
    // The first copy closes the connection once it has acted on the request.
    char drain[64];
    while (ok) {
        const ssize_t n = read(fd, drain, sizeof drain);
        if (n == 0)
            break;
        if (n > 0)
            continue;
        if (errno != EAGAIN && errno != EINTR) {
            // A reset also means that the other side closed the connection, only with bytes still
            // unread.
            ok = errno == ECONNRESET;
            break;
        }
        ok = WaitFor(fd, POLLIN, deadline);
    }
    close(fd);
    return ok;
}

} // namespace platform
