#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Builds one JSON document: objects, arrays, strings (UTF-8 kept, control characters escaped), numbers,
// booleans and null. Commas and nesting are its business; the caller only states what comes.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const std::string& key);
    JsonWriter& String(const std::string& value);
    JsonWriter& Number(std::int64_t value);
    JsonWriter& Seconds(double value); // three decimals
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // A text, or null when it is empty: what is not known is null in every document, never "".
    JsonWriter& StringOrNull(const std::string& value);
    // Key and value in one.
    template <typename T> JsonWriter& Field(const std::string& key, const T& value);

    // The document with a final line feed.
    std::string Text() const { return m_text + "\n"; }

private:
    void Value();
    void Open(char bracket);
    void Close(char bracket);
    static std::string Quoted(const std::string& text);

    std::string m_text;
    std::vector<bool> m_first; // per open bracket: nothing written in it yet
    bool m_afterKey = false;
};

template <typename T> JsonWriter& JsonWriter::Field(const std::string& key, const T& value) {
    Key(key);
    if constexpr (std::is_same_v<T, bool>)
        return Bool(value);
    else if constexpr (std::is_integral_v<T>)
        return Number(static_cast<std::int64_t>(value));
    else
        return String(value);
}

} // namespace cli
