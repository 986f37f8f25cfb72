/*
 * Returns the language identifier Windows holds as its system-wide default.
 */
#include "platform/system_language.h"

#include <windows.h>

namespace platform {

LangId SystemDefaultLangId() {
    return GetSystemDefaultLangID();
}

} // namespace platform
