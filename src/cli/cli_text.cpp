#include "cli/cli_text.h"

namespace cli {

std::string CliText(const CSettingsContext& context, const char* key,
                    std::initializer_list<std::string> values) {
    std::string text = context.GetLangText(kCliSection, key);
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) {
            // A translation that left a place out still shows the value.
            text += " " + value;
            from = text.size();
            continue;
        }
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

} // namespace cli
