#include "comm/com_comm.h"
#include "programming/program_failure.h"
#include "settings/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using programming::ProgramFailure;

// Every cause a job can end with has a text in the shipped English file, which every other language falls
// back to; only a stop ends silently, and no failure is announced with the success text.
TEST(ProgramMessageKey, EveryCauseHasAShippedText) {
    const std::string english = FWTOOL_SOURCE_DIR "/data/langs/lang_en.ini";
    const std::string success = programming::ProgramMessageKey(ProgramFailure::None);
    for (int i = 0; i <= static_cast<int>(programming::kLastProgramFailure); ++i) {
        const auto cause = static_cast<ProgramFailure>(i);
        SCOPED_TRACE(i);
        const char* key = programming::ProgramMessageKey(cause);
        if (cause == ProgramFailure::Stopped) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr);
        std::string text;
        EXPECT_TRUE(ReadIniString(english, programming::kProgramSection, key, text)) << key;
        EXPECT_FALSE(text.empty()) << key;
        if (cause != ProgramFailure::None) {
            EXPECT_NE(key, success);
        }
    }
}

TEST(UnlockFailure, SilenceIsToldApartFromRefusal) {
    const struct {
        int result;
        ProgramFailure cause;
    } cases[] = {
        {0, ProgramFailure::None},
        {comm::kUnlockNoAnswer, ProgramFailure::UnlockNoAnswer},
        {comm::kUnlockKeyWriteFailed, ProgramFailure::UnlockRefused},
        {comm::kUnlockRequestWriteFailed, ProgramFailure::UnlockRefused},
        {comm::kUnlockRefused, ProgramFailure::UnlockRefused},
        {comm::kUnlockKeyRefused, ProgramFailure::KeyRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programming::UnlockFailure(c.result), c.cause) << c.result;
}

} // namespace
