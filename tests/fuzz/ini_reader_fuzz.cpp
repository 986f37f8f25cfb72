// Arbitrary bytes as an INI file: never a crash, never a value over the limit.
#include "settings/ini_reader.h"
#include "settings/text_codec.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const char* const kLookups[][2] = {
        {"GUI", "button_OK"}, {"a", "k"}, {"", "x"}, {"Font_Size", "title"}};
    for (const auto& lookup : kLookups) {
        std::string text;
        const bool any = ReadIniStringFromBytes(bytes, lookup[0], lookup[1], text);
        if (any == text.empty() || NarrowToWide(text).size() > kIniValueLimit)
            std::abort();
    }
    return 0;
}
