#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

// One copy of the tool per user session: the first copy holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later copy finds the lock taken, asks the first copy over the socket
// to bring its window forward, and ends.
class CSingleInstance {
public:
    // `folder`: the user's runtime folder (private to the user).
    explicit CSingleInstance(const QString& folder);

    // True for the first copy, which then listens for later copies; `raise` runs on each of their requests.
    bool BecomeFirst(std::function<void()> raise);
    // For a later copy: asks the first copy to raise its window. False when no copy answered.
    bool AskFirstToRaise(int timeoutMs = 2000);

    static QString RuntimeFolder();

private:
    QString m_strLockPath;
    QString m_strSocketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
