#pragma once

#include <functional>
#include <string>

// The launcher's activation token of this process (XDG_ACTIVATION_TOKEN, set by Wayland launchers); empty
// without one. A process started from a terminal usually has none.
std::string LaunchActivationToken();

// Runs `activate` (the window's activation request) with `token` offered to the window system. Qt 6.4's
// Wayland shell reads the token from XDG_ACTIVATION_TOKEN at each activation and leaves it there; it is
// removed afterwards in every case, so that neither a later activation nor a program the tool starts is
// offered a spent token. Without a token Qt asks the compositor for one of its own.
void ActivateWithToken(const std::string& token, const std::function<void()>& activate);
