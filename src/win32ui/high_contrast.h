#pragma once

#include <windows.h>

// Whether the user has chosen a high-contrast theme: the windows then draw with the system's colours instead
// of their pictures and own colours, which such a user cannot read. Asked at each painting, so a change of
// the theme shows at the next one.
bool HighContrastOn();
