#pragma once

#include <string>
#include <string_view>

namespace platform {

// The seam between the tool's UTF-8 text and the system's UTF-16. Used only by Windows sources: this folder's
// and the native window's. Text that is not valid UTF-8 gives the empty string: a path mended into another
// name could open another file.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The absolute form of `path` (against the current directory); empty when the system cannot make it.
std::wstring FullPath(const std::wstring& path);

// `folder` + "\" + `name`, without doubling a separator the folder ends with (a drive's root).
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

} // namespace platform
