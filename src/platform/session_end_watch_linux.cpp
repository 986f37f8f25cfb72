/*
 * Does nothing at run time: both constructor arguments are ignored, no thread starts and no
 * descriptor exists.
 */
#include "platform/session_end_watch.h"

namespace platform {

struct SessionEndWatch::State {};

SessionEndWatch::SessionEndWatch(const std::string& why, std::chrono::milliseconds bound) {
    (void)why;
    (void)bound;
}

SessionEndWatch::~SessionEndWatch() = default;

int SessionEndWatch::Descriptor() const {
    return -1;
}

} // namespace platform
