#include "ui/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

const QByteArray kRaiseRequest = "raise\n";

} // namespace

CSingleInstance::CSingleInstance(const QString& folder)
    : m_strLockPath(folder + QStringLiteral("/TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock")),
      m_strSocketPath(folder + QStringLiteral("/CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS")), m_lock(m_strLockPath) {
    // A lock left by a copy that died is taken over at once (its process is gone).
    m_lock.setStaleLockTime(0);
}

QString CSingleInstance::RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

bool CSingleInstance::BecomeFirst(std::function<void()> raise) {
    if (!m_lock.tryLock(0))
        return false;
    // The socket of a copy that died is left behind; the lock proves it is ours to replace.
    QLocalServer::removeServer(m_strSocketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this, raise] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                // Only the one request is understood; anything else is dropped.
                if (socket->canReadLine() && socket->readLine(64) == kRaiseRequest && raise)
                    raise();
                socket->disconnectFromServer();
            });
        }
    });
    m_server->listen(m_strSocketPath);
    return true;
}

bool CSingleInstance::AskFirstToRaise(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_strSocketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.waitForDisconnected(timeoutMs);
    return true;
}
