#pragma once

#include "device/interface_list.h"

namespace cli {

// Why discovery passed a port over: the JSON document's word and the [Cli] key of the user's words.
const char* ReasonName(PortVerdict why);
const char* ReasonKey(PortVerdict why);

} // namespace cli
