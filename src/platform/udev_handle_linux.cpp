/*
 * Ties a libudev context to a scope; udev_new may yield null.
 */
#include "platform/udev_handle.h"

#include <libudev.h>

namespace platform {

UdevHandle::UdevHandle() : m_udev(udev_new()) {}

UdevHandle::~UdevHandle() {
    if (m_udev != nullptr)
        udev_unref(m_udev);
}

} // namespace platform
