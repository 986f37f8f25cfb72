#pragma once

struct udev;

namespace platform {

// One libudev context, released at the end of its scope. Used only by the Linux sources of this folder.
class UdevHandle {
public:
    UdevHandle();
    ~UdevHandle();
    UdevHandle(const UdevHandle&) = delete;
    UdevHandle& operator=(const UdevHandle&) = delete;
    explicit operator bool() const { return m_udev != nullptr; }
    udev* get() const { return m_udev; }

private:
    udev* m_udev;
};

} // namespace platform
