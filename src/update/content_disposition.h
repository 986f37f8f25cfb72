#pragma once

#include <optional>
#include <string>
#include <string_view>

// The package's file name from a Content-Disposition header value: the text between its first and second
// double quote, without any directory part. Nothing when there is no usable name (fewer than two quotes,
// or a name that is empty, "." or ".." once the directory part is gone).
std::optional<std::string> PackageFileName(std::string_view headerValue);
