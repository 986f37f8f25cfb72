#include "update/update_context.h"
#include "update/update_outcome.h"

#include "settings/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kEnglish = FWTOOL_SOURCE_DIR "/data/langs/lang_en.ini";

bool Shipped(const char* section, const char* key) {
    std::string text;
    return key && ReadIniString(kEnglish, section, key, text) && !text.empty();
}

std::string Name(const char* key) {
    return key ? key : "(no key)";
}

TEST(ClassifyQueryResult, ServiceAndClientCodes) {
    const struct {
        std::int32_t result;
        QueryOutcome outcome;
    } cases[] = {
        {0, QueryOutcome::Success},
        {401, QueryOutcome::ArgumentError},
        {404, QueryOutcome::RequestNotExist},
        {500, QueryOutcome::ServerException},
        {RESULT_DATA_ERROR, QueryOutcome::DataError},
        {RESULT_NO_NETWORK, QueryOutcome::NoNetwork},
        {RESULT_NOT_CONFIGURED, QueryOutcome::NotConfigured},
        {28, QueryOutcome::Unknown},  // a SOAP runtime error
        {403, QueryOutcome::Unknown}, // an HTTP status without a text of its own
        {-1, QueryOutcome::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyQueryResult(c.result), c.outcome) << c.result;
}

// Every outcome has a shipped English text; only success goes without the message box, and only an
// unknown code is shown with the code itself.
TEST(QueryOutcomeMessage, EveryOutcomeHasAShippedText) {
    for (int i = 0; i <= static_cast<int>(kLastQueryOutcome); ++i) {
        const auto outcome = static_cast<QueryOutcome>(i);
        SCOPED_TRACE(i);
        const QueryMessage message = QueryOutcomeMessage(outcome);
        EXPECT_TRUE(Shipped(message.section, message.key)) << message.section << "/" << Name(message.key);
        EXPECT_EQ(message.popup, outcome != QueryOutcome::Success);
        EXPECT_EQ(message.appendResult, outcome == QueryOutcome::Unknown);
    }
}

// A text of each product, for the same outcome or stage of its step.
void ExpectOwnShippedTexts(const char* tool, const char* firmware) {
    EXPECT_TRUE(Shipped(kStepSection, tool)) << Name(tool);
    EXPECT_TRUE(Shipped(kStepSection, firmware)) << Name(firmware);
    EXPECT_NE(Name(tool), Name(firmware));
}

// Each product's texts exist, and no text of one product stands in for the other's.
TEST(StepTexts, EveryOutcomeAndProgressOfEachProductHasItsOwnShippedText) {
    for (int i = 0; i <= static_cast<int>(kLastStepOutcome); ++i) {
        SCOPED_TRACE(i);
        const auto outcome = static_cast<StepOutcome>(i);
        ExpectOwnShippedTexts(StepOutcomeKey(UpdateProduct::Tool, outcome),
                              StepOutcomeKey(UpdateProduct::Firmware, outcome));
    }
    for (int i = 0; i <= static_cast<int>(kLastStepProgress); ++i) {
        SCOPED_TRACE(i);
        const auto progress = static_cast<StepProgress>(i);
        ExpectOwnShippedTexts(StepProgressKey(UpdateProduct::Tool, progress),
                              StepProgressKey(UpdateProduct::Firmware, progress));
    }
}

} // namespace
