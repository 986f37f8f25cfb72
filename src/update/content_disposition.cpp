/*
 * Cuts a bare file name out of a header value using views, copying just the result.
 */
#include "update/content_disposition.h"

std::optional<std::string> PackageFileName(std::string_view headerValue) {
    // The value was read into a C string: a NUL ends it.
    headerValue = headerValue.substr(0, headerValue.find('\0'));
    const size_t open = headerValue.find('"');
    if (open == std::string_view::npos)
        return std::nullopt;
    const size_t close = headerValue.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view name = headerValue.substr(open + 1, close - open - 1);
    // Both separator styles count and the last one wins: a/b\c.deb gives c.deb, while dir/ leaves
    // an empty name, refused below.
    const size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return std::string(name);
}
