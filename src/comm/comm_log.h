#pragma once

#include "platform/local_time.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Name of the log file of a run started at the given moment, e.g. "2024-03-07 14-05-09.log".
std::string LogFileName(const platform::LocalTime& time);

// One line of the communication log for a chunk of bytes, line end included.
std::string FormatLogLine(const platform::LocalTime& time, const std::uint8_t* data, std::size_t count);

// A line of the log that is a remark, not traffic: the time, the text and the line end.
std::string FormatLogRemark(const platform::LocalTime& time, const std::string& text);
