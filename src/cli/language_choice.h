#pragma once

#include <string>
#include <vector>

namespace cli {

// The codes of the language files in the program folder's langs/, in their files' spelling, sorted.
std::vector<std::string> ShippedLanguages(const std::string& programFolder);

// The shipped code for what the user typed; empty when none fits. A locale's name falls back as the locale
// does: "pt_BR.UTF-8" to "pt_BR", then to the language alone, "pt". Codes are compared with ASCII case
// folding. Chinese tags choose by script: zh, zh_CN, zh-Hans the simplified file, zh_TW, zh-HK, zh-Hant the
// traditional one.
std::string ShippedLanguage(const std::vector<std::string>& shipped, const std::string& typed);

// "de en fi pt", in lower case, for a message that names them.
std::string JoinedCodes(const std::vector<std::string>& codes);

} // namespace cli
