#include "ui/single_instance.h"

#include "window/window_layout.h"

#include <chrono>
#include <utility>

namespace {

// A token travels as a request of its own ahead of the raise, so that a first copy which knows only the raise
// request still comes forward.
const std::string kRaiseRequest = "raise\n";
const std::string kTokenRequest = "token ";
// Longer than any request: a peer that sends more is not one of ours.
constexpr size_t kMaxRequest = 300;
static_assert(kMaxRequest > 6 + CSingleInstance::kMaxActivationToken + 1);

bool IsActivationToken(const std::string& token) {
    if (token.empty() || token.size() > CSingleInstance::kMaxActivationToken)
        return false;
    for (const char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte > '~')
            return false;
    }
    return true;
}

} // namespace

CSingleInstance::CSingleInstance(const QString& folder) {
    if (folder.isEmpty())
        return;
    m_strLockPath = (folder + QStringLiteral("/TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex.lock")).toStdString();
    m_strSocketPath = (folder + QLatin1Char('/') + QLatin1String(window::kWindowClassName)).toStdString();
}

CSingleInstance::~CSingleInstance() {
    for (auto& [fd, request] : m_requests) {
        request.notifier.reset();
        platform::CloseSessionConnection(fd);
    }
}

CSingleInstance::Start CSingleInstance::BecomeFirst(Raise raise) {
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
    // Only these two requests are understood; anything else is dropped.
    const std::string line = end == std::string::npos ? std::string() : received.substr(0, end + 1);
    EndRequest(fd);
    if (line.starts_with(kTokenRequest)) {
        const std::string token = line.substr(kTokenRequest.size(), line.size() - kTokenRequest.size() - 1);
        m_strPendingToken = IsActivationToken(token) ? token : std::string();
        return;
    }
    if (line != kRaiseRequest)
        return;
    const std::string token = std::exchange(m_strPendingToken, {});
    if (m_raise)
        m_raise(token);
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

bool CSingleInstance::AskFirstToRaise(int timeoutMs, const std::string& activationToken) {
    if (!IsActivationToken(activationToken))
        return platform::SendSessionRequest(m_strSocketPath, kRaiseRequest, timeoutMs);
    const auto start = std::chrono::steady_clock::now();
    if (!platform::SendSessionRequest(m_strSocketPath, kTokenRequest + activationToken + "\n", timeoutMs))
        return false;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const int left = timeoutMs - static_cast<int>(spent.count());
    return left > 0 && platform::SendSessionRequest(m_strSocketPath, kRaiseRequest, left);
}
