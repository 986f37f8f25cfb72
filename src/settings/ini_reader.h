#pragma once

#include <string>

// The one INI reader of the tool, with the rules of the Windows profile API: section and key names match
// without regard to case, the value is trimmed and loses one enclosing pair of quotation marks, files may be
// UTF-16LE with a byte-order mark or 8-bit text, and the value is cut to 259 characters.
// An absent file, section or key gives the empty text. Returns true when at least one character was read.
// The path is looked up without regard to case where it does not exist as written. On Windows the system's
// reader (GetPrivateProfileStringW) reads the file; these rules are its rules.
bool ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                   std::string& text);

// The same rules applied to a file's contents already in memory.
bool ReadIniStringFromBytes(const std::string& bytes, const std::string& section, const std::string& key,
                            std::string& text);

// Longest value handed out, in UTF-16 units (the read buffer holds 260 with the terminator).
inline constexpr size_t kIniValueLimit = 259;
