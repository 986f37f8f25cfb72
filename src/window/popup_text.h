#pragma once

#include "settings/tool_window.h"

// The message box's record as every front-end shows it.
namespace window {

// Only types 1 and 2 exist; a front-end refuses any other before it builds a box.
inline bool IsKnownPopupType(int nType) {
    return nType == 1 || nType == 2;
}

// The box's own copy of `info`: Cancel's caption only for two buttons, and the "\n" that language texts write
// for a line break made a real one.
PopupBoxInfo PopupBoxCopy(const PopupBoxInfo& info);

} // namespace window
