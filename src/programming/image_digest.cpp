/*
 * Gives the MD5 of a buffer as hex text, treating a null pointer as zero bytes.
 */
#include "programming/programming_context.h"

#include "settings/md5.h"

std::string CProgrammingContext::ComputeDigestText(const std::uint8_t* data, std::size_t length) {
    static const std::uint8_t none = 0;
    return Md5Hex(Md5(data ? data : &none, data ? length : 0));
}
