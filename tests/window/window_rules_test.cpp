#include "window/popup_text.h"
#include "window/progress_tick.h"
#include "window/window_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressTick, TheBarFollowsTheCounterUntilTheJobClearsItsFlag) {
    struct Case {
        std::int32_t counter, running;
        int lower, upper;
        window::ProgressTick expected;
    };
    const Case cases[] = {
        {0, 1, 0, 100, {0, false}},
        {4999, 1, 0, 100, {49, false}},   // a hundred units to a step, rounded down
        {20000, 1, 0, 100, {100, false}}, // past the end: held at the end
        {-1, 1, 0, 100, {100, false}},    // the counter is unsigned on the wire: a wrapped count is large
        {500, 1, 10, 200, {10, false}},   // below the range: held at its start
        {5000, 0, 0, 100, {0, true}},     // the job is over: the bar empties whatever the counter says
        {5000, 0, 10, 200, {10, true}},   // ... to the range's start when zero lies outside it
    };
    for (const Case& c : cases) {
        const window::ProgressTick tick = window::OnProgressTick(c.counter, c.running, c.lower, c.upper);
        EXPECT_EQ(tick.position, c.expected.position) << c.counter << " in " << c.lower << ".." << c.upper;
        EXPECT_EQ(tick.jobOver, c.expected.jobOver) << c.counter;
    }
}

TEST(PopupText, TheBoxShowsLanguageLineBreaksAndOnlyTheButtonsOfItsType) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"one\\ntwo", "one\ntwo"},    {"\\n\\n", "\n\n"},
        {"ends in \\", "ends in \\"}, // a lone backslash at the end stays
        {"C:\\new", "C:\new"},        // the language files have no other escape
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window::PopupBoxCopy({1, "OK", "Cancel", "Title", c.text}).strText, c.shown) << c.text;

    const PopupBoxInfo one = window::PopupBoxCopy({1, "OK", "Cancel", "Title", "x"});
    EXPECT_EQ(one.strOK, "OK");
    EXPECT_EQ(one.strCancel, "") << "a box with one button has no Cancel caption";
    EXPECT_EQ(one.strTitle, "Title");
    EXPECT_EQ(window::PopupBoxCopy({2, "OK", "Cancel", "Title", "x"}).strCancel, "Cancel");

    EXPECT_FALSE(window::IsKnownPopupType(0));
    EXPECT_FALSE(window::IsKnownPopupType(3));
}

TEST(PopupLayout, ALoneOKButtonLeavesItsRoomToALongMessage) {
    namespace popup = window::popup;
    const int room = popup::kLowerButtonTop - popup::kMessage.y - 8;
    struct Case {
        int type, needed, height;
    };
    const Case cases[] = {
        {2, 40, popup::kMessage.height},
        {2, 300, popup::kMessage.height}, // two buttons: fixed
        {1, 40, popup::kMessage.height},
        {1, popup::kMessage.height + 30, popup::kMessage.height + 30},
        {1, 1000, room}, // never over the button
    };
    for (const Case& c : cases)
        EXPECT_EQ(popup::MessageHeight(c.type, c.needed), c.height) << c.type << ", " << c.needed;
    EXPECT_EQ(popup::OKTop(1), popup::kLowerButtonTop);
    EXPECT_LT(popup::OKTop(2) + popup::kButtonHeight, popup::kLowerButtonTop) << "OK overlaps Cancel";
    EXPECT_LE(popup::kLowerButtonTop + popup::kButtonHeight, popup::kHeight);
}

} // namespace
