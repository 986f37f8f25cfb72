#pragma once

#include <cctype>
#include <string>

// Puts the whole process under tr_TR.UTF-8, where the C library's case folding leaves "I" and "i" unpaired,
// as the application does when the user's locale is Turkish; back to "C" at the end. When the system has no
// such locale it is generated once into a private folder. available() is false, with a reason, only when the
// locale generator cannot run at all.
class TurkishLocale {
public:
    TurkishLocale();
    ~TurkishLocale();
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;

    bool available() const { return m_available; }
    const std::string& reason() const { return m_reason; }

private:
    bool m_available = false;
    std::string m_reason;
};

// In a test body: skips with the reason when the locale cannot be had, and fails when it was had but the
// C library still folds "I" and "i" together (then the test would prove nothing).
#define FWTOOL_REQUIRE_TURKISH_LOCALE(locale)                                                                \
    do {                                                                                                     \
        if (!(locale).available())                                                                           \
            GTEST_SKIP() << (locale).reason();                                                               \
        ASSERT_NE(std::tolower(static_cast<unsigned char>('I')), 'i') << "tr_TR.UTF-8 is not in effect";     \
    } while (0)
