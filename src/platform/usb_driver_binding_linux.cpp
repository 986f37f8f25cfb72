#include "platform/usb_driver_binding.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool BindSerialDriverToUsbId(const std::string& vendor, const std::string& product) {
    const int fd = open("/sys/bus/usb/drivers/cdc_acm/new_id", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One write: the kernel takes the whole line at once or refuses it.
    const std::string line = vendor + " " + product + "\n";
    ssize_t n;
    do {
        n = write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    const bool closed = close(fd) == 0;
    return n == static_cast<ssize_t>(line.size()) && closed;
}

} // namespace platform
