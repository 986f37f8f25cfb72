/*
 * Builds the text to be signed for each of the two requests and appends its MD5 digits to a
 * caller's buffer.
 */
#include "update/request_sign.h"

#include "settings/md5.h"

#include <cstring>

bool MakeSign(const char* text, std::size_t length, char* buffer, std::size_t bufferSize) {
    if (!text || !buffer || length == 0 || bufferSize == 0)
        return false;
    // Text already there counts: an empty 33-byte buffer just holds the digits and NUL, one with a
    // character in it does not.
    const std::size_t used = strnlen(buffer, bufferSize);
    if (bufferSize - used < kSignBufferSize)
        return false;
    const std::string digits = Md5Hex(Md5(text, length));
    std::memcpy(buffer + used, digits.c_str(), digits.size() + 1);
    return true;
}

std::string ProductTypesSignedText(const std::string& key) {
    return kApplicationId + key;
}

std::string FirmwareVersionsSignedText(int pdtTypeId, const std::string& language, const std::string& key) {
    return kApplicationId + std::to_string(pdtTypeId) + language + key;
}
