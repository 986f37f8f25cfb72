/*
 * Maps the verdict on a port to a fixed word for scripts and to the key of a translated text, in
 * two switches that have to be kept in step.
 */
#include "cli/port_reason.h"

namespace cli {

const char* ReasonName(PortVerdict why) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a verdict is added.
    switch (why) {
    case PortVerdict::NoClassDescription:
        return "no-class-description";
    case PortVerdict::NoFriendlyName:
        return "no-name";
    case PortVerdict::NoPortMarker:
        return "not-the-interface";
    case PortVerdict::NoPortName:
        return "no-device-node";
    case PortVerdict::Accepted:
        break;
    }
    return "accepted";
}

const char* ReasonKey(PortVerdict why) {
    switch (why) {
    case PortVerdict::NoClassDescription:
        return "reason_NoClass";
    case PortVerdict::NoFriendlyName:
        return "reason_NoName";
    case PortVerdict::NoPortMarker:
        return "reason_NoMarker";
    case PortVerdict::NoPortName:
        return "reason_NoNode";
    case PortVerdict::Accepted:
        break;
    }
    return "reason_NoMarker";
}

} // namespace cli
