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
// to bring its window forward, and ends.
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
    // `raise` runs on each request of a later copy.
    Start BecomeFirst(std::function<void()> raise);
    const std::string& Problem() const { return m_strProblem; }
    // For a later copy: asks the first copy to raise its window. False when no copy answered.
    bool AskFirstToRaise(int timeoutMs = 2000);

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
    std::function<void()> m_raise;
};
