/*
 * Asks libudev whether its event queue is empty, through a context made for this one call.
 */
#include "platform/udev_queue.h"

#include "platform/udev_handle.h"

#include <libudev.h>

namespace platform {

bool IsUdevQueueEmpty() {
    UdevHandle context;
    if (!context)
        return false;
    udev_queue* queue = udev_queue_new(context.get());
    if (queue == nullptr)
        return false;
    const bool empty = udev_queue_get_queue_is_empty(queue) == 1;
    // Released before the context, which goes at scope end.
    udev_queue_unref(queue);
    return empty;
}

} // namespace platform
