#include "ui/window_activation.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::optional<std::string> TokenVariable() {
    if (!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"))
        return std::nullopt;
    return qgetenv("XDG_ACTIVATION_TOKEN").toStdString();
}

// The window system sees the token handed over, and only while the window asks to be activated; a token
// left from the launch is never offered again, nor passed to programs the tool starts later.
TEST(WindowActivation, OffersTheHandedOverTokenOnlyWhileActivating) {
    const struct {
        const char* what;
        const char* before; // nullptr: not set
        std::string token;
        std::optional<std::string> seen;
    } cases[] = {
        {"a token", nullptr, "kwin-42", "kwin-42"},
        {"a token, with the launch's spent one", "launch-1", "kwin-42", "kwin-42"},
        {"no token, with the launch's spent one", "launch-1", "", std::nullopt},
        {"no token", nullptr, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            qputenv("XDG_ACTIVATION_TOKEN", c.before);
        else
            qunsetenv("XDG_ACTIVATION_TOKEN");
        int activations = 0;
        std::optional<std::string> seen;
        ActivateWithToken(c.token, [&] {
            ++activations;
            seen = TokenVariable();
        });
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(TokenVariable(), std::nullopt);
    }
}

} // namespace
