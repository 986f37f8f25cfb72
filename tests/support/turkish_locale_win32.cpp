#include "support/turkish_locale.h"

#include <cctype>
#include <clocale>

// The C library of Windows names its locales by language, country and code page.
namespace {

constexpr const char* kName = "Turkish_Turkey.1254";

} // namespace

TurkishLocale::TurkishLocale() {
    if (std::setlocale(LC_ALL, kName) == nullptr) {
        m_reason = std::string("the C library has no locale ") + kName;
        return;
    }
    // Its single-byte case table may still pair "I" with "i"; then the locale shows nothing a test could
    // catch.
    m_available = std::tolower(static_cast<unsigned char>('I')) != 'i';
    if (!m_available)
        m_reason = std::string("the C library's ") + kName + " folds \"I\" to \"i\" as ASCII does";
}

TurkishLocale::~TurkishLocale() {
    std::setlocale(LC_ALL, "C");
}
