#pragma once

// The tool's window class: the application's name (WM_CLASS on X11), the dialog's object name and the name
// of the running copy's socket, by which a second copy finds the first.
inline constexpr char kWindowClassName[] = "CTORVAN_FIRMWARE_UPDATE_TOOL_CLASS";
