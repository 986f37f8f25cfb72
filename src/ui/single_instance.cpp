#include "ui/single_instance.h"

#include "ui/window_class.h"

namespace {

const std::string kRaiseRequest = "raise\n";
// Longer than any request: a peer that sends more is not one of ours.
constexpr size_t kMaxRequest = 64;

} // namespace

CSingleInstance::CSingleInstance(const QString& folder) {
    if (folder.isEmpty())
        return;
    m_strLockPath = (folder + QStringLiteral("/TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock")).toStdString();
    m_strSocketPath = (folder + QLatin1Char('/') + QLatin1String(kWindowClassName)).toStdString();
}

CSingleInstance::~CSingleInstance() {
    for (auto& [fd, request] : m_requests) {
        request.notifier.reset();
        platform::CloseSessionConnection(fd);
    }
}

CSingleInstance::Start CSingleInstance::BecomeFirst(std::function<void()> raise) {
    if (m_strLockPath.empty()) {
        m_strProblem = "no private folder for the session lock";
        return Start::Unchecked;
    }
    // Only a lock held by a live copy turns this one away; one that cannot be had must not keep the tool
    // from starting.
    switch (m_lock.TryAcquire(m_strLockPath, m_strProblem)) {
    case platform::LockResult::HeldByOther:
        return Start::AnotherRuns;
    case platform::LockResult::Unavailable:
        return Start::Unchecked;
    case platform::LockResult::Acquired:
        break;
    }
    m_raise = std::move(raise);
    // Without the socket this copy still runs; later copies then end without raising it.
    if (m_listener.Listen(m_strSocketPath)) {
        m_listenNotifier = std::make_unique<QSocketNotifier>(m_listener.Descriptor(), QSocketNotifier::Read);
        QObject::connect(m_listenNotifier.get(), &QSocketNotifier::activated, m_listenNotifier.get(),
                         [this] { OnNewConnection(); });
    }
    return Start::First;
}

void CSingleInstance::OnNewConnection() {
    for (int fd = m_listener.Accept(); fd >= 0; fd = m_listener.Accept()) {
        Request& request = m_requests[fd];
        request.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(request.notifier.get(), &QSocketNotifier::activated, request.notifier.get(),
                         [this, fd] { OnRequestData(fd); });
    }
}

void CSingleInstance::OnRequestData(int fd) {
    auto it = m_requests.find(fd);
    if (it == m_requests.end())
        return;
    std::string& received = it->second.received;
    char buffer[kMaxRequest];
    bool ended = false;
    const long n = platform::ReadSessionConnection(fd, buffer, sizeof buffer, ended);
    if (n > 0)
        received.append(buffer, static_cast<size_t>(n));
    const size_t end = received.find('\n');
    if (end == std::string::npos && !ended && received.size() < kMaxRequest)
        return; // the rest is still on its way
    // Only the one request is understood; anything else is dropped.
    const bool raise = end != std::string::npos && received.substr(0, end + 1) == kRaiseRequest;
    EndRequest(fd);
    if (raise && m_raise)
        m_raise();
}

void CSingleInstance::EndRequest(int fd) {
    auto it = m_requests.find(fd);
    if (it == m_requests.end())
        return;
    // The notifier may be the sender of the signal being handled: silenced now, deleted later.
    QSocketNotifier* notifier = it->second.notifier.release();
    notifier->setEnabled(false);
    notifier->deleteLater();
    m_requests.erase(it);
    platform::CloseSessionConnection(fd);
}

bool CSingleInstance::AskFirstToRaise(int timeoutMs) {
    return platform::SendSessionRequest(m_strSocketPath, kRaiseRequest, timeoutMs);
}
