#pragma once

#include <optional>
#include <string>

namespace platform {

// The system's own INI reader, where the system has one (Windows' profile API, GetPrivateProfileStringW): the
// value of `key` in `section` of the file at `path`, as UTF-8, with the reader's rules (a 260-unit buffer).
// Empty when the file is no regular file or holds no such key. nullopt on a system without such a reader;
// the tool then reads INI files itself (settings/ini_reader.h), with the same rules.
std::optional<std::string> ReadSystemProfileString(const std::string& path, const std::string& section,
                                                   const std::string& key);

} // namespace platform
