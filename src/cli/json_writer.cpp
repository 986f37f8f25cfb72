/*
 * Builds JSON text by appending to one string and puts in the commas itself. Whatever is written,
 * a key included, first passes through Value(), which looks at the flag of the innermost open
 * bracket to decide whether a comma is due. A key leaves a mark that the next value uses up, so
 * each key must be followed directly by one value or opening bracket. Matching the brackets is the
 * caller's part.
 */
#include "cli/json_writer.h"

#include "settings/text_codec.h"

#include <charconv>
#include <cstdio>

namespace cli {

std::string JsonWriter::Quoted(const std::string& raw) {
    // A device's own strings may be any bytes; a JSON document is UTF-8, so what is not becomes U+FFFD.
    const std::string text = WideToNarrow(NarrowToWide(raw));
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Unsigned, because plain char may be signed: the bytes of a multi-byte character would
        // then be negative and pass for controls below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        // The C1 controls are escaped as well, so that a document shown on a terminal cannot steer it.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[++i]));
            out += escaped;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Runs before anything is added at the current level. After {"a":1 the call Key("b") adds the
// comma and sets m_afterKey; the value 2 finds the mark, clears it and adds no comma, which gives
// {"a":1,"b":2. Outside all brackets m_first is empty and no comma is written.
void JsonWriter::Value() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_text += ",";
        m_first.back() = false;
    }
}

void JsonWriter::Open(char bracket) {
    Value();
    m_text += bracket;
    // Pushed only after Value() has settled the comma of the enclosing level, whose flag is the
    // last one until then.
    m_first.push_back(true);
}

void JsonWriter::Close(char bracket) {
    m_text += bracket;
    if (!m_first.empty())
        m_first.pop_back();
}

JsonWriter& JsonWriter::BeginObject() {
    Open('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Open('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(const std::string& key) {
    Value();
    m_text += Quoted(key) + ":";
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& value) {
    Value();
    m_text += Quoted(value);
    return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
    Value();
    m_text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Seconds(double value) {
    Value();
    // Not the locale's decimal separator: JSON has one of its own.
    char text[64];
    // to_chars writes no terminating null, so the returned pointer marks the end of the text; 1.5
    // becomes 1.500.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3).ptr;
    m_text.append(text, end);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Value();
    m_text += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Value();
    m_text += "null";
    return *this;
}

JsonWriter& JsonWriter::StringOrNull(const std::string& value) {
    return value.empty() ? Null() : String(value);
}

} // namespace cli
