#include "platform/font_config_preload.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// The configuration it loads becomes the process's current one, which the toolkit then finds in place.
FontConfigPreload::FontConfigPreload() : m_thread([] { FcInit(); }) {}

FontConfigPreload::~FontConfigPreload() {
    Wait();
}

void FontConfigPreload::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform
