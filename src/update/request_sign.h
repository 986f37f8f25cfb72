#pragma once

#include <cstddef>
#include <string>

// Application identifier sent with every request and the first part of every signed text.
inline constexpr const char* kApplicationId = "nogjcywd";
inline constexpr std::size_t kSignBufferSize = 33;

// Appends the MD5 of the text as 32 lowercase hexadecimal digits and a NUL to the zero-filled buffer.
// False, buffer untouched, when text or buffer is missing, a size is 0 or the digits do not fit.
bool MakeSign(const char* text, std::size_t length, char* buffer, std::size_t bufferSize);

// The signed texts of the two requests. The key is the installation's shared secret.
std::string ProductTypesSignedText(const std::string& key);
std::string FirmwareVersionsSignedText(int pdtTypeId, const std::string& language, const std::string& key);
