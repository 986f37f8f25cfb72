/*
 * Offers an activation token to the window system through the process environment, setting or
 * clearing the variable before the callback and clearing it again afterwards.
 */
#include "ui/window_activation.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";

} // namespace

std::string LaunchActivationToken() {
    return qgetenv(kTokenVariable).toStdString();
}

void ActivateWithToken(const std::string& token, const std::function<void()>& activate) {
    if (token.empty())
        qunsetenv(kTokenVariable);
    else
        qputenv(kTokenVariable, QByteArray::fromStdString(token));
    activate();
    qunsetenv(kTokenVariable);
}
