#pragma once

#include "platform/session_instance.h"

#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

// One copy of the tool per user session: the first copy holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later copy finds the lock taken, asks the first copy over the socket
// to bring its window forward, and ends. A later copy that was handed an activation token by its launcher
// passes it on, so that the first copy may take the focus where the window system asks for one (Wayland).
class CSingleInstance {
public:
    // `folder`: a folder private to the user (platform::SessionFolder); empty when there is none.
    explicit CSingleInstance(const QString& folder);
    ~CSingleInstance();

    enum class Start {
        First,       // this copy holds the session and listens for later ones
        AnotherRuns, // a live copy holds the session
        Unchecked,   // no lock could be had (see Problem()); this copy runs, later ones are not turned away
    };
    // `raise` runs on each request of a later copy, with the activation token it passed on (empty without).
    using Raise = std::function<void(const std::string& activationToken)>;
    Start BecomeFirst(Raise raise);
    const std::string& Problem() const { return m_strProblem; }
    // For a later copy: asks the first copy to raise its window, handing over `activationToken` when it is
    // one (printable ASCII without spaces, at most kMaxActivationToken long). False when no copy answered.
    bool AskFirstToRaise(int timeoutMs = 2000, const std::string& activationToken = {});

    static constexpr size_t kMaxActivationToken = 255;

private:
    // A later copy's connection until its request is complete.
    struct Request {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string received;
    };

    void OnNewConnection();
    void OnRequestData(int fd);
    void EndRequest(int fd);

    std::string m_strLockPath;
    std::string m_strSocketPath;
    std::string m_strProblem;
    platform::SessionLock m_lock;
    platform::SessionListener m_listener;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<int, Request> m_requests;
    Raise m_raise;
    // Handed over ahead of the raise request it belongs to; used by the next raise only.
    std::string m_strPendingToken;
};
