/*
 * Checks how the message line accepts text. A call changes the MessageLine and may mark an id in
 * HintsShown, and that table lives outside the line, so a hint stays used up after other text has
 * replaced it.
 */
#include <gtest/gtest.h>

#include "finwhirl/message.hpp"

namespace {

using finwhirl::HintsShown;
using finwhirl::MessageLine;
using finwhirl::set_message_text;
using finwhirl::show_message;
using finwhirl::show_message_alt;

TEST(ShowMessage, NoticesWithoutIdAlwaysReplaceTheLine) {
    MessageLine line;
    HintsShown shown{};
    line.alert = true;
    show_message(line, shown, "Hold down mouse button to Auto-Feed!", false, -1);
    // The fields are text, timer, hint id, blink and alert. A notice gets a timer of 100, or 500
    // when it blinks, and clears an alert left on the line.
    EXPECT_EQ(line, (MessageLine{"Hold down mouse button to Auto-Feed!", 100, -1, false, false}));
    show_message(line, shown, "Hold down mouse button to Auto-Feed!", true, -1);
    EXPECT_EQ(line.timer, 500);
    EXPECT_TRUE(line.blink);
    EXPECT_EQ(shown, HintsShown{});  // notices mark nothing
}

TEST(ShowMessage, AHintShowsOncePerBoard) {
    MessageLine line;
    HintsShown shown{};
    show_message(line, shown, "Your fish has grown! Good work!", false, 9);
    EXPECT_EQ(line, (MessageLine{"Your fish has grown! Good work!", 185, 9, false, false}));
    EXPECT_TRUE(shown[9]);
    // With the timer at 0, the check below shows that a repeated hint neither restarts the timer
    // nor takes the new text.
    line.timer = 0;
    show_message(line, shown, "another text", true, 9);
    EXPECT_EQ(line, (MessageLine{"Your fish has grown! Good work!", 0, 9, false, false}));
    // A notice still replaces it, and the hint stays marked.
    show_message(line, shown, "x", false, -1);
    EXPECT_EQ(line.hint_id, -1);
    EXPECT_TRUE(shown[9]);
}

TEST(ShowMessage, IdsOutsideTheTableShowNothing) {
    MessageLine line;
    HintsShown shown{};
    const MessageLine before = line;
    // -1 is not in this list because it is the id for notices; other negative ids are refused like
    // those past the end.
    for (int32_t id : {54, 1000, -2, -1000}) show_message(line, shown, "x", false, id);
    EXPECT_EQ(line, before);
    EXPECT_EQ(shown, HintsShown{});
}

TEST(ShowMessageAlt, EscalatesThroughThreeIdsThenStops) {
    MessageLine line;
    HintsShown shown{};
    const int32_t expect[] = {8, 23, 24};
    // Each call marks the id it used, so the same call moves from 8 to 23 to 24, and the fourth
    // leaves the line alone.
    for (int32_t id : expect) {
        line.timer = 0;
        show_message_alt(line, shown, "Fish are hungry! Click to drop food!", true, 8, 23, 24);
        EXPECT_EQ(line.hint_id, id);
        EXPECT_EQ(line.timer, 185);
        EXPECT_TRUE(line.blink);
    }
    line.timer = 0;
    show_message_alt(line, shown, "Fish are hungry! Click to drop food!", true, 8, 23, 24);
    EXPECT_EQ(line.timer, 0);
    EXPECT_EQ(line.hint_id, 24);
}

TEST(ShowMessageAlt, GoesByTheMiddleIdFirst) {
    // With b shown, c follows even when a was never shown.
    MessageLine line;
    HintsShown shown{};
    shown[25] = true;
    show_message_alt(line, shown, "Click on coins for extra money!", true, 5, 25, 26);
    EXPECT_EQ(line.hint_id, 26);
    EXPECT_FALSE(shown[5]);
}

TEST(SetMessageText, AlienWarningKeepsTheHintId) {
    MessageLine line;
    HintsShown shown{};
    show_message(line, shown, "On this level you will meet your 1st alien opponent!", true, 20);
    set_message_text(line, "ENEMY APPROACHING");
    EXPECT_EQ(line, (MessageLine{"ENEMY APPROACHING", 274, 20, false, true}));
    HintsShown expect{};
    expect[20] = true;
    EXPECT_EQ(shown, expect);
    // A later hint clears the alert style.
    show_message(line, shown, "Welcome to the Finwhirl!", false, 0);
    EXPECT_FALSE(line.alert);
}

}  // namespace
