/*
 * Checks the menu layer in three stages: the keys that name a menu's look, the hit tests that turn
 * a cursor position into a button, and the canvases drawn for a key. The tests start from
 * generated fonts and pictures with known solid colours, so a few pixels at computed places stand
 * for a whole drawing. Failure cases take one font or picture out of a copy and expect an empty
 * result or a drawing without that piece. menu_canvas() stores its results in the MenuFonts passed
 * to it, so tests that change fonts or pictures between calls depend on what that cache already
 * holds. Expected positions are worked out here with the same integer rounding as the drawing
 * code.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "finwhirl_app/screens/menus.hpp"
#include "text_fixtures.hpp"

namespace {

using finwhirl::app::ButtonState;
using finwhirl::app::Cursor;
using finwhirl::app::hovered_menu_key;
using finwhirl::app::ImageBank;
using finwhirl::app::menu_canvas;
using finwhirl::app::MenuFonts;
using finwhirl::app::MenuKey;
using finwhirl::app::MenuKind;
using finwhirl::app::plain_menu_key;
using finwhirl::app::state_menu_key;
using text_fixtures::menu_bank;
using text_fixtures::menu_fonts;
using text_fixtures::sized_font;
using text_fixtures::at;
using vexo::Pixel;
using vexo::PixelImage;
using vexo::Rect;

// Serves as the last valid coordinate and as an oversized height, extra or line spacing, so that
// one more addition in 32 bits would overflow.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Colours of the generated pictures and of the labels (white glyphs times
// the label colour).
constexpr Pixel kScreen{10, 40, 80, 255};
// These colours must match what the fixtures paint. They also have to differ from their neighbours
// in a drawing, because many checks only ask whether a pixel is or isn't one of them.
constexpr Pixel kBubble{230, 230, 200, 255};
constexpr Pixel kDialogBorder{40, 60, 120, 255};
constexpr Pixel kDialogCentre{20, 30, 60, 255};
// Indexed by button state: 0 idle, 1 hovered, 2 pressed. The three greys differ so that a wrong
// frame can't pass for the right one.
constexpr Pixel kButtonFrames[3] = {{80, 80, 80, 255}, {120, 120, 120, 255}, {160, 160, 160, 255}};
// The same idle, hovered, pressed order for the small main menu buttons. Being pure reds, they
// can't be mistaken for the grey dialog frames.
constexpr Pixel kStripFrames[3] = {{100, 0, 0, 255}, {150, 0, 0, 255}, {200, 0, 0, 255}};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kMenuLabel{255, 240, 0, 255};
constexpr Pixel kBigHover{200, 200, 255, 255};
constexpr Pixel kTitle{255, 200, 0, 255};
constexpr Pixel kButtonLabel{255, 255, 100, 255};
constexpr Pixel kTip{0, 0, 100, 255};

// A position in the same coordinates as the box it was computed from.
struct Point {
    int32_t x, y;
};

// The top-left pixel of a label's first glyph under the button label rule.
// The generated glyphs are solid rectangles from the baseline minus the
// ascent, starting at the pen.
Point label_origin(const finwhirl::app::BitmapFont& font, std::string_view label, Rect box) {
    // This is the advance width, not the inked width: a "V" drawn 8 wide but advancing 9 counts as
    // 9 when the label is centred.
    const int32_t w = finwhirl::app::text_width(font, label);
    // The halving truncates toward zero, which matters when the box is smaller than the text.
    // Rewriting it with a shift or a floor would move such labels by one pixel.
    const int32_t baseline = box.y + (box.height + finwhirl::app::label_offset(font)) / 2;
    // The fixed 2 pixels to the left belong to the label rule. The result is relative to whatever
    // the box is relative to, so a dialog canvas needs a box given in the dialog's own
    // coordinates.
    return {box.x + (box.width - w) / 2 - 2, baseline - font.layer.ascent};
}

// ---------------------------------------------------------------------------
// Keys

TEST(MenuKeys, EqualityAndHashAgree) {
    // The third field is the state, and 255 there means that no button is hovered. Which fields
    // count depends on the kind: the main menu compares index and state, the pause dialog state
    // alone, and the preview end screen neither.
    const struct {
        MenuKey a, b;
        bool equal;
    } cases[] = {
        // Nothing hovered: the leftover index does not count.
        {MenuKey{MenuKind::MainMenu, 0, 255}, MenuKey{MenuKind::MainMenu, 5, 255}, true},
        {MenuKey{MenuKind::LeaveDialog, 1, 255}, plain_menu_key(MenuKind::LeaveDialog), true},
        {hovered_menu_key(MenuKind::MainMenu, 3, ButtonState::Hovered),
         hovered_menu_key(MenuKind::MainMenu, 3, ButtonState::Hovered), true},
        {hovered_menu_key(MenuKind::MainMenu, 3, ButtonState::Hovered),
         hovered_menu_key(MenuKind::MainMenu, 3, ButtonState::Pressed), false},
        {hovered_menu_key(MenuKind::MainMenu, 3, ButtonState::Hovered),
         hovered_menu_key(MenuKind::MainMenu, 2, ButtonState::Hovered), false},
        {hovered_menu_key(MenuKind::MainMenu, 0, ButtonState::Idle), plain_menu_key(MenuKind::MainMenu),
         false},
        {hovered_menu_key(MenuKind::QuitDialog, 1, ButtonState::Hovered),
         hovered_menu_key(MenuKind::LeaveDialog, 1, ButtonState::Hovered), false},
        // One state: compared by value, the index means nothing.
        {MenuKey{MenuKind::PauseDialog, 4, 1}, state_menu_key(MenuKind::PauseDialog, ButtonState::Hovered),
         true},
        {state_menu_key(MenuKind::PauseDialog, ButtonState::Hovered),
         state_menu_key(MenuKind::PauseDialog, ButtonState::Pressed), false},
        {state_menu_key(MenuKind::OptionsButton, ButtonState::Pressed),
         state_menu_key(MenuKind::PauseDialog, ButtonState::Pressed), false},
        // No data at all.
        {MenuKey{MenuKind::PreviewEndScreen, 7, 2}, MenuKey{MenuKind::PreviewEndScreen, 0, 255}, true},
    };
    // Equality is tried in both directions, as it must be symmetric. Hashes are compared for equal
    // pairs only: unequal keys may collide, but equal keys with different hashes would miss each
    // other in a hash table.
    const finwhirl::app::MenuKeyHash hash;
    for (const auto& c : cases) {
        EXPECT_EQ(finwhirl::app::menu_key_eq(c.a, c.b), c.equal);
        EXPECT_EQ(finwhirl::app::menu_key_eq(c.b, c.a), c.equal);
        if (c.equal) {
            EXPECT_EQ(hash(c.a), hash(c.b));
        }
    }
}

// ---------------------------------------------------------------------------
// Hit tests

TEST(MenuHitTests, MainMenuButtonsAreHalfOpen) {
    // The points sit on the edges. Button 0 spans x 357 to 573 and y 48 to 113, so 574 and 114 are
    // already outside. Between buttons 5 and 6, columns 417 and 418 belong to neither, and 255 is
    // the answer for no button.
    const struct {
        int32_t x, y;
        uint8_t button;
    } cases[] = {
        {357, 48, 0},   {573, 113, 0}, {574, 48, 255}, {357, 114, 255}, {356, 60, 255},
        {359, 142, 1},  {400, 240, 2}, {500, 300, 3},  {401, 380, 4},   {527, 408, 4},
        {325, 412, 5},  {416, 440, 5}, {417, 412, 255}, {418, 412, 255}, {419, 412, 6},
        {514, 412, 7},  {602, 440, 7}, {603, 412, 255}, {514, 441, 255}, {0, 0, 255},
        {-1, -1, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finwhirl::app::main_menu_hit_test(c.x, c.y), c.button) << c.x << "," << c.y;
}

// The cursor's first field tells whether it is in the window, and 0 there gives Idle even for a
// point in the middle of the box. The held flag turns Hovered into Pressed but can't make a missed
// box count. The last check puts the right edge at kMax - 1 + 10: a sum wrapped in 32 bits would
// turn negative and reject the point at kMax.
TEST(MenuHitTests, ButtonStateNeedsTheCursorInsideTheWindowAndTheBox) {
    // Half-open again: x 10 to 14 and y 20 to 23 are inside, so (14, 23) is the last hit, while
    // (15, 23) and (14, 24) each miss by one pixel.
    const Rect box{10, 20, 5, 4};
    const struct {
        Cursor cursor;
        bool held;
        ButtonState state;
    } cases[] = {
        {{1, 10, 20}, false, ButtonState::Hovered},
        {{1, 14, 23}, true, ButtonState::Pressed},
        {{1, 15, 23}, true, ButtonState::Idle},
        {{1, 14, 24}, false, ButtonState::Idle},
        {{0, 12, 22}, true, ButtonState::Idle},  // outside the window
    };
    for (const auto& c : cases)
        EXPECT_EQ(finwhirl::app::button_state(box, c.cursor, c.held), c.state) << c.cursor.x;
    // A box reaching past the 32-bit range holds the points up to the limit.
    EXPECT_EQ(finwhirl::app::button_state(Rect{kMax - 1, 0, 10, 10}, Cursor{1, kMax, 5}, false),
              ButtonState::Hovered);
}

// The rectangles are in window coordinates. Two buttons of 134 with a gap of 8 fill the same 276
// columns as the single button: 179 + 134 + 8 = 321, and 321 + 134 = 455 = 179 + 276.
TEST(MenuHitTests, DialogButtonRectangles) {
    const MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    // Short bodies keep the least height, 2 x 300 / 3 + 10 = 210.
    const auto two = finwhirl::app::two_button_rects(fonts, bank, finwhirl::app::QUIT_BODY);
    // The result is dereferenced below, so the test has to stop here if it is empty.
    ASSERT_TRUE(two);
    EXPECT_EQ(two->first, (Rect{179, 283, 134, 33}));
    EXPECT_EQ(two->second, (Rect{321, 283, 134, 33}));
    EXPECT_EQ(finwhirl::app::one_button_rect(fonts, bank, finwhirl::app::PAUSE_BODY),
              (Rect{179, 283, 276, 33}));
    // These need neither fonts nor pictures. The rows are 34 apart and 33 high, which leaves one
    // free row between neighbours.
    const auto options = finwhirl::app::options_button_rects();
    EXPECT_EQ(options[0], (Rect{179, 251, 276, 33}));
    EXPECT_EQ(options[1], (Rect{179, 285, 276, 33}));
    EXPECT_EQ(options[2], (Rect{179, 319, 276, 33}));

    // A dialog that can't be measured has no buttons to hit. Without its picture or its title font
    // the answer is empty, not a rectangle at a guessed place.
    ImageBank no_dialog = bank;
    no_dialog.image_map.erase("IMAGE_DIALOG");
    EXPECT_FALSE(finwhirl::app::two_button_rects(fonts, no_dialog, finwhirl::app::QUIT_BODY));
    MenuFonts no_title = fonts;
    no_title.title_font.reset();
    EXPECT_FALSE(finwhirl::app::one_button_rect(no_title, bank, finwhirl::app::PAUSE_BODY));
}

// ---------------------------------------------------------------------------
// The button label rule

TEST(ButtonLabel, OffsetAndPositionTruncateTowardZero) {
    // The rows fit ascent - padding - ascent / 6 - 1 with a truncating division: 12 - 2 - 2 - 1 =
    // 7, and for ascent -7 the quotient is -1, giving -7 + 1 - 1 = -7. Rounding down would make
    // the quotient -2 and the offset -6. Padding larger than the ascent is allowed and gives a
    // negative offset.
    const struct {
        int32_t ascent, padding, offset;
    } offsets[] = {{12, 2, 7}, {15, 3, 9}, {5, 0, 4}, {-7, 0, -7}, {6, 10, -6}};
    for (const auto& c : offsets) {
        finwhirl::app::BitmapFont font;
        font.layer.ascent = c.ascent;
        font.layer.ascent_padding = c.padding;
        EXPECT_EQ(finwhirl::app::label_offset(font), c.offset) << c.ascent << " " << c.padding;
    }

    // "V" of the 12-pixel font: 8 wide, advancing 9; label offset 7.
    const finwhirl::app::BitmapFont font = sized_font(12);
    const struct {
        Rect box;
        int32_t x, top;
    } cases[] = {
        // 100 + (40 - 9) / 2 - 2 = 113; baseline 50 + (30 + 7) / 2 = 68, top 56.
        {{100, 50, 40, 30}, 113, 56},
        // (4 - 9) / 2 is -2, not -3.
        {{100, 50, 4, 30}, 96, 56},
        // (-20 + 7) / 2 is -6, not -7.
        {{100, 50, 40, -20}, 113, 32},
    };
    for (const auto& c : cases) {
        // A new, transparent canvas for each case, so the alpha checks below can't see a glyph
        // left by the case before.
        PixelImage canvas = vexo::new_pixel_image(200, 100);
        finwhirl::app::draw_button_label(font, canvas, "V", c.box, vexo::kWhite);
        EXPECT_EQ(at(canvas, c.x, c.top), kWhite) << c.box.width << " " << c.box.height;
        // The clear pixels to the left and above pin the glyph's corner exactly; the white one
        // alone would also pass if the label were drawn too far left or too high.
        EXPECT_EQ(at(canvas, c.x - 1, c.top).a, 0);
        EXPECT_EQ(at(canvas, c.x, c.top - 1).a, 0);
        // The opposite corner of the 8 by 12 glyph: 8 - 1 across and 12 - 1 down.
        EXPECT_EQ(at(canvas, c.x + 7, c.top + 11), kWhite);
    }
}

TEST(ButtonLabel, StripFramesAreThirds) {
    // Ten columns whose red is the column number: thirds of 3 columns at 0, 3, 6.
    PixelImage strip = vexo::new_pixel_image(10, 2);
    // Pixels are stored row by row, ten to a row, so the remainder is the column.
    for (uint32_t i = 0; i < strip.pixels.size(); ++i)
        strip.pixels[i] = Pixel{static_cast<uint8_t>(i % 10), 0, 0, 255};
    for (uint8_t state = 0; state < 3; ++state) {
        const PixelImage frame = finwhirl::app::strip_frame(strip, state);
        // 10 / 3 is 3, so the tenth column falls in no frame. The first pixel's red then names the
        // column where the frame was cut: 0, 3 and 6.
        EXPECT_EQ(frame.width, 3u);
        EXPECT_EQ(frame.height, 2u);
        EXPECT_EQ(frame.pixels[0].r, state * 10 / 3);
    }
}

// ---------------------------------------------------------------------------
// Dialogs

TEST(MessageDialog, HeightCountsTitleBodyLinesAndTheLeastHeight) {
    // The expected height is the larger of two values: extra + title line + body lines + 102, and
    // two thirds of the picture's height + 10. The extra is part of the sum, not added to the
    // minimum: 13 + 17 + 12 + 102 = 144 still gives 210.
    const MenuFonts fonts = menu_fonts();  // title line 17, body line 12
    const ImageBank bank = menu_bank();
    // With the usual picture the minimum of 210 would hide the sum for short bodies. The low one
    // brings the minimum down to 2 x 3 / 3 + 10 = 12, so the line count shows through.
    ImageBank low = bank;  // a dialog picture 3 high: least height 12
    low.image_map["IMAGE_DIALOG"] = vexo::new_pixel_image(60, 3);
    // 'a' advances 7: 38 fit in 272, so 80 of them make three lines.
    const std::string eighty(80, 'a');
    // An empty body still counts as one line. In the last row, wrapping gives 3 lines and the
    // eight line breaks add 8 empty ones; 17 + 132 + 102 = 251 is then above the minimum of 210.
    const struct {
        const ImageBank* images;
        std::string body;
        int32_t extra;
        int32_t height;
    } cases[] = {
        {&bank, "Stop the insanity?", 13, 210},
        {&bank, "Click to resume game", 0, 210},
        {&low, "x", 0, 17 + 12 + 102},
        {&low, "x", 13, 13 + 17 + 12 + 102},
        {&low, "", 0, 17 + 12 + 102},
        // "\n\n": three pieces, each an empty line.
        {&low, "\n\n", 0, 17 + 36 + 102},
        {&low, "a\n\nb", 0, 17 + 36 + 102},
        {&low, eighty, 0, 17 + 36 + 102},
        {&bank, eighty + "\n\n\n\n\n\n\n\n", 0, 17 + 11 * 12 + 102},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finwhirl::app::message_dialog_height(fonts, *c.images, c.body, c.extra), c.height)
            << c.body;
    }

    // One piece is removed at a time from intact copies, so each is shown to be required by
    // itself.
    for (const char* missing : {"title", "body", "image"}) {
        MenuFonts f = fonts;
        ImageBank b = bank;
        if (std::string(missing) == "title") f.title_font.reset();
        if (std::string(missing) == "body") f.body_font.reset();
        if (std::string(missing) == "image") b.image_map.erase("IMAGE_DIALOG");
        EXPECT_FALSE(finwhirl::app::message_dialog_height(f, b, "x", 0)) << missing;
    }

    // Absurd line heights saturate.
    MenuFonts absurd = fonts;
    // Three lines at this spacing plus an extra of kMax go far past 32 bits. A wrapped sum could
    // come out negative, so the result has to stop at kMax.
    absurd.body_font->layer.line_spacing_offset = kMax;
    EXPECT_EQ(finwhirl::app::message_dialog_height(absurd, bank, "a\nb\nc", kMax), kMax);
}

TEST(MessageDialog, BoxDrawsTitleAndCentredBodyLines) {
    const MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    // The box is an image of its own, so the positions below count from the dialog's corner and
    // not from the window's.
    const auto box = finwhirl::app::dialog_box(fonts, bank, 348, 210, "GAME PAUSED", "\nClick");
    ASSERT_TRUE(box);
    // Size first: the last-pixel check below is only meaningful on an image of exactly 348 by 210.
    ASSERT_EQ(box->width, 348u);
    ASSERT_EQ(box->height, 210u);
    // The picture in nine slices: border corners, centre in the middle band.
    EXPECT_EQ(at(*box, 0, 0), kDialogBorder);
    EXPECT_EQ(at(*box, 347, 209), kDialogBorder);
    EXPECT_EQ(at(*box, 174, 105), kDialogCentre);

    const auto& title = *fonts.title_font;  // ascent 15, padding 3
    const auto& body = *fonts.body_font;    // ascent 10, padding 2, line 12
    // Title: x = (348 - 72 - w) / 2 + 36, baseline 15 - 3 + 15 = 27.
    const int32_t tx = (348 - 72 - finwhirl::app::text_width(title, "GAME PAUSED")) / 2 + 36;
    EXPECT_EQ(at(*box, tx, 27 - 15), kTitle);
    // The pixel to the left must not have the title colour, which fixes the centring to the exact
    // column.
    EXPECT_NE(at(*box, tx - 1, 27 - 15), kTitle);
    // Body: baseline 15 - 3 + 10 - 2 + 30 = 50; the empty first piece moves
    // "Click" one line (12) down.
    const int32_t bx = (348 - 76 - finwhirl::app::text_width(body, "Click")) / 2 + 38;
    EXPECT_EQ(at(*box, bx, 62 - 10), kWhite);
    // On the first body line, the pixel straight above the start of "Click" must not be white.
    // This fails if the leading line break is dropped and the text moves up by 12.
    EXPECT_NE(at(*box, bx, 50 - 10), kWhite);
}

TEST(MessageDialog, CanvasSizeIsBounded) {
    const MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    // The requested height is clamped at both ends, kMaxCanvasSide above and 0 below, so a huge or
    // negative request still returns an image instead of failing.
    const auto tall = finwhirl::app::dialog_box(fonts, bank, 348, kMax, "T", "b");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->height, static_cast<uint32_t>(finwhirl::app::kMaxCanvasSide));
    const auto flat = finwhirl::app::dialog_box(fonts, bank, 348, -5, "T", "b");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->height, 0u);

    // A body font with an absurd line height: the pause dialog is composed,
    // clipped, and its button lies outside it.
    MenuFonts absurd = fonts;
    absurd.body_font->layer.line_spacing_offset = 1 << 30;
    const auto pause = menu_canvas(absurd, bank, state_menu_key(MenuKind::PauseDialog, ButtonState::Idle));
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->canvas->height, static_cast<uint32_t>(finwhirl::app::kMaxCanvasSide));
}

// The composed dialogs put their buttons where the hit rectangles are.
TEST(MessageDialog, ButtonsLieUnderTheirHitRectangles) {
    // Not const, because menu_canvas() adds to the cache held in the fonts.
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    const auto quit_rects = finwhirl::app::two_button_rects(fonts, bank, finwhirl::app::QUIT_BODY);
    const auto leave_rects = finwhirl::app::two_button_rects(fonts, bank, finwhirl::app::LEAVE_BODY);
    const auto pause_rect = finwhirl::app::one_button_rect(fonts, bank, finwhirl::app::PAUSE_BODY);
    ASSERT_TRUE(quit_rects && leave_rects && pause_rect);
    const auto options = finwhirl::app::options_button_rects();

    // Each row pairs the rectangles from the hit-test functions with the frame expected in each,
    // as an index into kButtonFrames. Only the button named by the key leaves frame 0.
    const struct {
        MenuKey key;
        std::vector<Rect> rects;
        std::vector<uint8_t> frames;
    } cases[] = {
        // The second button pressed.
        {hovered_menu_key(MenuKind::QuitDialog, 1, ButtonState::Pressed),
         {quit_rects->first, quit_rects->second}, {0, 2}},
        {hovered_menu_key(MenuKind::LeaveDialog, 0, ButtonState::Hovered),
         {leave_rects->first, leave_rects->second}, {1, 0}},
        {plain_menu_key(MenuKind::LeaveDialog), {leave_rects->first, leave_rects->second}, {0, 0}},
        {state_menu_key(MenuKind::PauseDialog, ButtonState::Pressed), {*pause_rect}, {2}},
        {hovered_menu_key(MenuKind::OptionsDialog, 2, ButtonState::Hovered),
         {options[0], options[1], options[2]}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const auto canvas = menu_canvas(fonts, bank, c.key);
        ASSERT_TRUE(canvas) << static_cast<int>(c.key.kind);
        for (size_t i = 0; i < c.rects.size(); ++i) {
            const Rect& r = c.rects[i];
            // Hit rectangles are in window coordinates while pixels are read from the dialog's
            // canvas, so the canvas origin is taken off: the last options button at (179, 319) in
            // a dialog at (143, 26) is read at (36, 293).
            const int32_t x = r.x - canvas->x, y = r.y - canvas->y;
            // The frame's corner colour fills the rectangle's corners, and
            // the pixels just outside it are not the button's.
            EXPECT_EQ(at(*canvas->canvas, x, y), kButtonFrames[c.frames[i]]) << i;
            EXPECT_EQ(at(*canvas->canvas, x + r.width - 1, y + r.height - 1), kButtonFrames[c.frames[i]]);
            // This also holds where two adjacent buttons show the same frame: the pixel left of
            // the second button lies in the 8-column gap, and the row under an options button is
            // the free row between two of them.
            EXPECT_NE(at(*canvas->canvas, x - 1, y), kButtonFrames[c.frames[i]]);
            EXPECT_NE(at(*canvas->canvas, x, y + r.height), kButtonFrames[c.frames[i]]);
        }
    }
}

// ---------------------------------------------------------------------------
// Menu canvases

TEST(MenuCanvas, CachesOneSharedCanvasPerDistinctKey) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    const auto a = menu_canvas(fonts, bank, MenuKey{MenuKind::MainMenu, 0, 255});
    const auto b = menu_canvas(fonts, bank, MenuKey{MenuKind::MainMenu, 6, 255});
    ASSERT_TRUE(a && b);
    // Comparing addresses shows that the second call returned the stored canvas; equal pixels
    // could also come from drawing it twice.
    EXPECT_EQ(a->canvas.get(), b->canvas.get());
    EXPECT_EQ(fonts.canvas_cache.size(), 1u);

    const auto p1 = menu_canvas(fonts, bank, state_menu_key(MenuKind::PauseDialog, ButtonState::Hovered));
    const auto p2 = menu_canvas(fonts, bank, state_menu_key(MenuKind::PauseDialog, ButtonState::Pressed));
    ASSERT_TRUE(p1 && p2);
    // The two states must be separate entries and also look different. The repeated request for
    // Hovered then has to find the first entry although another was stored after it.
    EXPECT_NE(p1->canvas.get(), p2->canvas.get());
    EXPECT_NE(*p1->canvas, *p2->canvas);
    EXPECT_EQ(menu_canvas(fonts, bank, state_menu_key(MenuKind::PauseDialog, ButtonState::Hovered))
                  ->canvas.get(),
              p1->canvas.get());

    const auto e1 = menu_canvas(fonts, bank, MenuKey{MenuKind::PreviewEndScreen, 0, 0});
    const auto e2 = menu_canvas(fonts, bank, MenuKey{MenuKind::PreviewEndScreen, 9, 1});
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(e1->canvas.get(), e2->canvas.get());
    // One main menu, two pause dialogs and one end screen: eight keys or key variants would be
    // wrong, as those differing only in ignored fields share an entry.
    EXPECT_EQ(fonts.canvas_cache.size(), 4u);
}

// A failed drawing must leave no entry behind. If it did, the main menu would stay absent after
// the tip font is set below, because the key is the same as in the failed call.
TEST(MenuCanvas, AbsentPicturesAreNotCachedAndComeLater) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    // Without "data/BlambotPro8.txt" the main menu is not drawn, the dialogs are.
    fonts.tip_font.reset();
    EXPECT_FALSE(menu_canvas(fonts, bank, plain_menu_key(MenuKind::MainMenu)));
    EXPECT_TRUE(fonts.canvas_cache.empty());
    EXPECT_TRUE(menu_canvas(fonts, bank, plain_menu_key(MenuKind::QuitDialog)));
    EXPECT_TRUE(menu_canvas(fonts, bank, plain_menu_key(MenuKind::PreviewEndScreen)));
    fonts.tip_font = sized_font(8);
    EXPECT_TRUE(menu_canvas(fonts, bank, plain_menu_key(MenuKind::MainMenu)));

    // A missing strip of a small button takes the whole menu away; a missing
    // picture of a big button only that picture.
    MenuFonts fresh = menu_fonts();
    // Fonts with an empty cache are needed for this part: a key holds kind, index and state but
    // not the image bank, so a menu stored earlier from the full bank could be returned for the
    // reduced one.
    ImageBank no_strip = bank;
    no_strip.image_map.erase("IMAGE_RIGHTBUTTON");
    EXPECT_FALSE(menu_canvas(fresh, no_strip, plain_menu_key(MenuKind::MainMenu)));
    ImageBank no_big = bank;
    no_big.image_map.erase("IMAGE_BATTLETANKBUTTOND");
    const auto menu = menu_canvas(fresh, no_big, hovered_menu_key(MenuKind::MainMenu, 0, ButtonState::Pressed));
    ASSERT_TRUE(menu);
    // One pixel inside button 0, whose box starts at (357, 48). The screen colour there means that
    // the menu was drawn and only the button's picture left out.
    EXPECT_EQ(at(*menu->canvas, 358, 49), kScreen);

    // Dialog pieces.
    MenuFonts no_button = menu_fonts();
    no_button.button_font.reset();
    EXPECT_FALSE(menu_canvas(no_button, bank, plain_menu_key(MenuKind::QuitDialog)));
    EXPECT_FALSE(menu_canvas(no_button, bank, state_menu_key(MenuKind::PauseDialog, ButtonState::Idle)));
    EXPECT_FALSE(menu_canvas(no_button, bank, plain_menu_key(MenuKind::OptionsDialog)));
    // Checked after three failed dialogs, so none of them stored a partly drawn canvas.
    EXPECT_TRUE(no_button.canvas_cache.empty());
}

TEST(MainMenu, SmallButtonHoverShowsItsFrameAndAWhiteLabel) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    const auto& body = *fonts.body_font;
    // The box is taken from the table, whereas the frame checks read (326, 413), one pixel inside
    // its corner at (325, 412).
    const Rect options_box = finwhirl::app::MAIN_MENU_BUTTONS[5].box;
    const Point label = label_origin(body, "Options", options_box);

    const auto idle = menu_canvas(fonts, bank, plain_menu_key(MenuKind::MainMenu));
    const auto hover = menu_canvas(fonts, bank, hovered_menu_key(MenuKind::MainMenu, 5, ButtonState::Hovered));
    const auto pressed = menu_canvas(fonts, bank, hovered_menu_key(MenuKind::MainMenu, 5, ButtonState::Pressed));
    ASSERT_TRUE(idle && hover && pressed);
    // With its origin at (0, 0), the menu canvas has the same coordinates as the window, so boxes
    // and label origins can be used on it without conversion.
    EXPECT_EQ(idle->x, 0);
    EXPECT_EQ(idle->y, 0);
    ASSERT_EQ(idle->canvas->width, 640u);

    EXPECT_EQ(at(*idle->canvas, 326, 413), kStripFrames[0]);
    EXPECT_EQ(at(*hover->canvas, 326, 413), kStripFrames[1]);
    EXPECT_EQ(at(*pressed->canvas, 326, 413), kStripFrames[2]);
    EXPECT_EQ(at(*idle->canvas, label.x, label.y), kMenuLabel);
    EXPECT_EQ(at(*hover->canvas, label.x, label.y), kWhite);
    // The neighbours keep their idle look; there is no bubble for button 5.
    EXPECT_EQ(at(*hover->canvas, 420, 413), kStripFrames[0]);
    EXPECT_EQ(at(*hover->canvas, 46, 21), kScreen);
}

TEST(MainMenu, BigButtonPressedShowsItsPictureLabelAndTip) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    const auto& title = *fonts.title_font;
    const auto& tip = *fonts.tip_font;
    const Rect box = finwhirl::app::MAIN_MENU_BUTTONS[0].box;
    const Point label = label_origin(title, "Start Adventure", box);

    const auto idle = menu_canvas(fonts, bank, plain_menu_key(MenuKind::MainMenu));
    const auto hover = menu_canvas(fonts, bank, hovered_menu_key(MenuKind::MainMenu, 0, ButtonState::Hovered));
    const auto pressed = menu_canvas(fonts, bank, hovered_menu_key(MenuKind::MainMenu, 0, ButtonState::Pressed));
    ASSERT_TRUE(idle && hover && pressed);

    // An idle big button has no picture of its own: the screen shows through and only its label is
    // drawn. Hovered and pressed each put a different picture there.
    EXPECT_EQ(at(*idle->canvas, 358, 49), kScreen);
    EXPECT_EQ(at(*idle->canvas, label.x, label.y), kMenuLabel);
    EXPECT_EQ(at(*hover->canvas, 358, 49), (Pixel{0, 100, 0, 255}));
    EXPECT_EQ(at(*pressed->canvas, 358, 49), (Pixel{0, 150, 0, 255}));
    EXPECT_EQ(at(*pressed->canvas, label.x, label.y), kBigHover);

    // The bubble at (45, 20) with tip 0 wrapped at 214 and centred in it.
    EXPECT_EQ(at(*idle->canvas, 46, 21), kScreen);
    EXPECT_EQ(at(*pressed->canvas, 46, 21), kBubble);
    const auto lines = finwhirl::app::wrap_text(tip, finwhirl::app::MAIN_MENU_TIPS[0], 214);
    // With a single line, the loop below would never test the step from one line to the next.
    ASSERT_GE(lines.size(), 2u);
    const int32_t line_height = finwhirl::app::font_line_height(tip);
    // The block of lines is centred in a band 60 high that starts at y 40, which is 20 below the
    // bubble's top. Across, the 214-wide column starts at x 64, which is 19 from the bubble's left
    // edge.
    const int32_t first_baseline =
        (60 - line_height * static_cast<int32_t>(lines.size())) / 2 + tip.layer.ascent + 40;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t x = (214 - finwhirl::app::text_width(tip, lines[i])) / 2 + 64;
        const int32_t top = first_baseline + static_cast<int32_t>(i) * line_height - tip.layer.ascent;
        EXPECT_EQ(at(*pressed->canvas, x, top), kTip) << i;
        // The bubble colour just left of each line shows that lines are centred one by one, each
        // by its own width.
        EXPECT_EQ(at(*pressed->canvas, x - 1, top), kBubble) << i;
    }

    // Without the bubble picture, no tip.
    MenuFonts fresh = menu_fonts();
    // Fresh fonts again, since this same key was already drawn with the bubble and stored in the
    // other cache.
    ImageBank no_bubble = bank;
    no_bubble.image_map.erase("IMAGE_SELECTORSPEECHBUBBLE");
    const auto bare = menu_canvas(fresh, no_bubble, hovered_menu_key(MenuKind::MainMenu, 0, ButtonState::Pressed));
    ASSERT_TRUE(bare);
    const int32_t x0 = (214 - finwhirl::app::text_width(tip, lines[0])) / 2 + 64;
    EXPECT_EQ(at(*bare->canvas, x0, first_baseline - tip.layer.ascent), kScreen);
}

// Idle gives no canvas at all. The other two states return the picture as it is, compared pixel
// for pixel, so no label may be drawn over it.
TEST(OptionsButton, OnlyHoveredOrPressedHasAPicture) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    EXPECT_FALSE(menu_canvas(fonts, bank, state_menu_key(MenuKind::OptionsButton, ButtonState::Idle)));
    const auto hover = menu_canvas(fonts, bank, state_menu_key(MenuKind::OptionsButton, ButtonState::Hovered));
    const auto pressed = menu_canvas(fonts, bank, state_menu_key(MenuKind::OptionsButton, ButtonState::Pressed));
    ASSERT_TRUE(hover && pressed);
    EXPECT_EQ(hover->x, 525);
    EXPECT_EQ(hover->y, 3);
    EXPECT_EQ(*hover->canvas, bank.image_map.at("IMAGE_OPTIONSBUTTON"));
    EXPECT_EQ(*pressed->canvas, bank.image_map.at("IMAGE_OPTIONSBUTTOND"));

    // The object must still be passed, as it holds the cache, but no font in it is set. Taking
    // away the pressed picture must not affect the hovered one.
    MenuFonts none;  // needs no font
    ImageBank missing = bank;
    missing.image_map.erase("IMAGE_OPTIONSBUTTOND");
    EXPECT_TRUE(menu_canvas(none, missing, state_menu_key(MenuKind::OptionsButton, ButtonState::Hovered)));
    EXPECT_FALSE(menu_canvas(none, missing, state_menu_key(MenuKind::OptionsButton, ButtonState::Pressed)));
}

TEST(OptionsDialog, ShowsFixedSettings) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    const auto dialog = menu_canvas(fonts, bank, plain_menu_key(MenuKind::OptionsDialog));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->x, 143);
    EXPECT_EQ(dialog->y, 26);
    const PixelImage& c = *dialog->canvas;
    ASSERT_EQ(c.width, 348u);
    ASSERT_EQ(c.height, 362u);
    // Sliders: the 9-high track at y 58 + 12 from x 152, the 14 x 21 thumb at
    // the right end (308 - 14, 58 + 6); the second row 32 lower.
    for (int32_t row : {58, 90}) {
        EXPECT_EQ(at(c, 152, row + 12), (Pixel{0, 90, 90, 255}));
        // Column 293 is the last before the thumb, so the track has to run up to it without a gap.
        // The thumb covers 294 to 307 and rows +6 to +26, and column 308 is the first one past it.
        EXPECT_EQ(at(c, 293, row + 12), (Pixel{0, 90, 90, 255}));
        EXPECT_EQ(at(c, 294, row + 6), (Pixel{0, 140, 140, 255}));
        EXPECT_EQ(at(c, 307, row + 26), (Pixel{0, 140, 140, 255}));
        EXPECT_NE(at(c, 308, row + 6), (Pixel{0, 140, 140, 255}));
    }
    // Check boxes: only "Hardware Acceleration" is checked.
    EXPECT_EQ(at(c, 33, 128), (Pixel{200, 0, 200, 255}));
    EXPECT_EQ(at(c, 161, 128), (Pixel{200, 0, 200, 255}));
    EXPECT_EQ(at(c, 33, 172), (Pixel{0, 200, 0, 255}));
    // Labels in white: "Music" from (48, 78 - 10), a check-box label at (x + 43, y + 24 - 10).
    EXPECT_EQ(at(c, 48, 68), kWhite);
    // The label of the box at (33, 128): 33 + 43 = 76 and 128 + 24 - 10 = 142.
    EXPECT_EQ(at(c, 76, 142), kWhite);
    // Button labels in (255, 255, 100).
    const Point ok = label_origin(*fonts.button_font, "OK", Rect{36, 293, 276, 33});
    // The rectangle is the third one from options_button_rects() in the dialog's own coordinates:
    // 179 - 143 = 36 and 319 - 26 = 293.
    EXPECT_EQ(at(c, ok.x, ok.y), kButtonLabel);

    // Without the slider pictures the rest is still drawn.
    MenuFonts fresh = menu_fonts();
    // Only the thumb is removed, yet the track must vanish too: the pixel at (152, 70) is its left
    // end in the first row, 58 + 12.
    ImageBank no_slider = bank;
    no_slider.image_map.erase("IMAGE_SLIDERTHUMB");
    const auto plain = menu_canvas(fresh, no_slider, plain_menu_key(MenuKind::OptionsDialog));
    ASSERT_TRUE(plain);
    EXPECT_NE(at(*plain->canvas, 152, 70), (Pixel{0, 90, 90, 255}));
    EXPECT_EQ(at(*plain->canvas, 33, 172), (Pixel{0, 200, 0, 255}));
}

TEST(PreviewEnd, DialogOverTheSelectorScreen) {
    MenuFonts fonts = menu_fonts();
    const ImageBank bank = menu_bank();
    const auto screen = menu_canvas(fonts, bank, plain_menu_key(MenuKind::PreviewEndScreen));
    ASSERT_TRUE(screen);
    const PixelImage& c = *screen->canvas;
    // Pairs of pixels on both sides of two opposite corners fix the dialog at (110, 140) with a
    // size of 420 by 200: its last pixel is (529, 339), and (530, 340) is screen again.
    EXPECT_EQ(at(c, 109, 139), kScreen);
    EXPECT_EQ(at(c, 110, 140), kDialogBorder);
    EXPECT_EQ(at(c, 529, 339), kDialogBorder);
    EXPECT_EQ(at(c, 530, 340), kScreen);
    const auto& body = *fonts.body_font;
    // Lines at y 70, 92, 114, 136 and 158 of the dialog, centred in 420.
    const struct {
        std::string_view text;
        int32_t baseline;
    } lines[] = {{"Thanks for playing the DuzeVuvivovu v0.1.0 preview!", 70},
                 {"Click to return to the main menu.", 158}};
    // The first and the last line are sampled. The canvas covers the whole screen, so the dialog's
    // corner (110, 140) is added, and subtracting the body font's ascent of 10 leads from the
    // baseline to the glyph tops.
    for (const auto& l : lines) {
        const int32_t x = 110 + (420 - finwhirl::app::text_width(body, l.text)) / 2;
        EXPECT_EQ(at(c, x, 140 + l.baseline - 10), kWhite) << l.text;
        EXPECT_NE(at(c, x - 1, 140 + l.baseline - 10), kWhite) << l.text;
    }
    // The title of the dialog in its colour.
    const auto& title = *fonts.title_font;
    // The title is centred between margins of 36, while the lines above use the full 420. Its
    // baseline of 27 is the same as in the 348-wide dialog, as it depends on the font and not on
    // the size.
    const int32_t tx = 110 + (420 - 72 - finwhirl::app::text_width(title, "End of the Preview")) / 2 + 36;
    EXPECT_EQ(at(c, tx, 140 + 27 - 15), kTitle);
}

}  // namespace
