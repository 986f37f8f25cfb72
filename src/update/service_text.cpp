#include "update/service_text.h"

#include "settings/text_codec.h"

std::u16string Utf8ToWide(const char* text) {
    if (!text)
        return {};
    std::u16string wide = NarrowToWide(text);
    const std::size_t limit = kServiceTextUnits - 1;
    if (wide.size() > limit) {
        std::size_t cut = limit;
        // A high surrogate without its partner would only turn into a replacement character.
        if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF)
            --cut;
        wide.resize(cut);
    }
    return wide;
}

std::string ServiceTextToNarrow(const char* text) {
    return WideToNarrow(Utf8ToWide(text));
}
