#include "settings/ini_reader.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/path_case.h"
#include "platform/profile_string.h"
#include "settings/text_codec.h"

#include <string_view>

namespace {

using WideView = std::u16string_view;

// The profile API counts these as blanks; 0x1A is the old end-of-file mark.
bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x1A;
}

// Fixed for every locale; beyond ASCII the profile API also pairs Latin-1, Greek and Cyrillic letters.
char16_t FoldCase(char16_t c) {
    if (c < 0x80)
        return static_cast<char16_t>(platform::AsciiToLower(static_cast<char>(c)));
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

bool EqualNoCase(WideView a, WideView b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

WideView Trim(WideView s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name ends at an embedded NUL, as it would in the C string the profile API keeps.
WideView CutAtNul(WideView s) {
    return s.substr(0, s.find(u'\0'));
}

std::u16string DecodeFile(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string wide;
        wide.reserve((bytes.size() - 2) / 2);
        // An odd trailing byte is no character and is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return wide;
    }
    std::string_view narrow = bytes;
    if (narrow.starts_with("\xEF\xBB\xBF"))
        narrow.remove_prefix(3);
    return NarrowToWide(narrow);
}

// Finds the value of the first key of that name in the first section of that name.
bool FindValue(WideView file, WideView section, WideView key, WideView& value) {
    bool inSection = false;
    bool sectionSeen = false;
    size_t pos = 0;
    while (pos < file.size()) {
        // CR LF, LF and a lone CR each end a line, mixed in one file as editors leave them.
        const size_t end = file.find_first_of(u"\r\n", pos);
        size_t next = file.size();
        if (end != WideView::npos)
            next =
                (file[end] == u'\r' && end + 1 < file.size() && file[end + 1] == u'\n') ? end + 2 : end + 1;
        const WideView line = Trim(file.substr(pos, (end == WideView::npos ? file.size() : end) - pos));
        pos = next;
        if (line.empty())
            continue;

        if (line.front() == u'[') {
            const size_t close = line.rfind(u']');
            if (close != WideView::npos) {
                if (sectionSeen)
                    return false; // only the first section of a name is searched
                inSection = EqualNoCase(Trim(CutAtNul(line.substr(1, close - 1))), section);
                sectionSeen = inSection;
                continue;
            }
        }
        if (!inSection)
            continue;
        const size_t eq = line.find(u'=');
        if (eq == WideView::npos)
            continue; // a key without a value gives nothing
        if (EqualNoCase(CutAtNul(Trim(line.substr(0, eq))), key)) {
            value = CutAtNul(Trim(line.substr(eq + 1)));
            return true;
        }
    }
    return false;
}

// The value as the profile API copies it into a 260-unit buffer: a matching pair of quotes is dropped when
// the closing one fits in the buffer, and at most 259 units are kept.
std::u16string CopyValue(WideView value) {
    bool quoted = false;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        quoted = true;
        value.remove_prefix(1);
    }
    std::u16string out(value.substr(0, kIniValueLimit));
    if (quoted && kIniValueLimit + 1 >= value.size())
        out.pop_back();
    return out;
}

} // namespace

bool ReadIniStringFromBytes(const std::string& bytes, const std::string& section, const std::string& key,
                            std::string& text) {
    text.clear();
    const std::u16string wantedKey(Trim(NarrowToWide(key)));
    if (wantedKey.empty())
        return false;
    const std::u16string file = DecodeFile(bytes);
    const std::u16string wantedSection(Trim(NarrowToWide(section)));
    WideView value;
    if (!FindValue(file, wantedSection, wantedKey, value))
        return false;
    text = WideToNarrow(CopyValue(value));
    return !text.empty();
}

bool ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                   std::string& text) {
    text.clear();
    // Where the system has an INI reader of its own, its reading is the one that counts.
    if (std::optional<std::string> value = platform::ReadSystemProfileString(path, section, key)) {
        text = std::move(*value);
        return !text.empty();
    }
    std::string bytes;
    if (!platform::ReadWholeFile(platform::ResolvePathCase(path), bytes))
        return false;
    return ReadIniStringFromBytes(bytes, section, key, text);
}
