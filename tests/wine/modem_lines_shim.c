/* Preloaded into Wine by serial_link_test.sh. A pseudo-terminal has no modem lines, and Wine's WaitCommEvent
 * gives up (reports every wait cancelled) when it cannot read them; here they answer as a serial driver's
 * would, DTR and RTS as last set, so that the character event and the DTR/RTS settings can be tested on a
 * pseudo-terminal too. A real serial line is left alone: only requests the terminal refuses are answered. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

static int lines = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;

int ioctl(int fd, unsigned long request, ...) {
    static int (*next)(int, unsigned long, ...);
    if (!next)
        next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const int result = next(fd, request, arg);
    if (result != -1 || errno != ENOTTY)
        return result;
    int* bits = arg;
    switch (request) {
    case TIOCMGET:
        *bits = lines;
        return 0;
    case TIOCMSET:
        lines = *bits;
        return 0;
    case TIOCMBIS:
        lines |= *bits;
        return 0;
    case TIOCMBIC:
        lines &= ~*bits;
        return 0;
    default:
        return result;
    }
}
