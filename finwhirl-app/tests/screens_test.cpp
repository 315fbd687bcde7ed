// The level-complete and pet-selection screens: their canvases (composed
// once per thing they show) and their draw lists at chosen timer values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "finwhirl_app/screens/overlays.hpp"
#include "finwhirl_app/render/render.hpp"
#include "finwhirl_app/screens/between_levels_scene.hpp"
#include "finwhirl_app/screens/between_levels_canvases.hpp"
#include "text_fixtures.hpp"

namespace {

using finwhirl::IPoint;
using finwhirl::LevelCompleteState;
using finwhirl::PetSelectState;
using finwhirl::app::BitmapFont;
using finwhirl::app::BitmapItem;
using finwhirl::app::centred_x;
using finwhirl::app::compose_level_complete;
using finwhirl::app::compose_pet_select;
using finwhirl::app::DrawList;
using finwhirl::app::FontSet;
using finwhirl::app::ImageBank;
using finwhirl::app::level_complete_scene;
using finwhirl::app::name_case;
using finwhirl::app::pet_select_scene;
using finwhirl::app::SharedCanvas;
using finwhirl::app::SpriteItem;
using finwhirl::app::text_width;
using finwhirl::app::Tint;
using finwhirl::app::yes_no_dialog;
using text_fixtures::sized_font;
using text_fixtures::at;
using text_fixtures::solid;
using vexo::Pixel;
using vexo::PixelImage;
using vexo::Rect;

// Colours of the pictures made here and of the generator's menu pictures,
// and of the texts (white glyphs times the text colour).
constexpr Pixel kBack{0, 60, 0, 255};
// Solid colours chosen to differ from one another, so one sampled pixel tells which picture lies
// on top at that point.
constexpr Pixel kTitleStrip{60, 0, 60, 255};
constexpr Pixel kTitleHole{0, 0, 90, 255};
constexpr Pixel kFishBox{70, 70, 0, 255};
constexpr Pixel kFishBoxButton{0, 70, 70, 255};
constexpr Pixel kMainButton{100, 0, 0, 255};  // the left third of "IMAGE_MAINBUTTON"
constexpr Pixel kDialogButton{80, 80, 80, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
// The three text colours stay exact in the canvases because the generated glyphs are white:
// scaling 255 by the text colour gives back that colour, so tests can compare with equality.
constexpr Pixel kTitle{255, 200, 0, 255};
constexpr Pixel kMenuLabel{255, 240, 0, 255};
constexpr Pixel kButtonLabel{255, 255, 100, 255};

// Looks at alpha alone, so a pixel with colour left in it but alpha 0 still counts as clear. An
// image without pixels also passes, which is why sizes are checked separately where they matter.
bool clear(const PixelImage& img) {
    return std::all_of(img.pixels.begin(), img.pixels.end(), [](Pixel p) { return p.a == 0; });
}

// The first and last rows that hold a pixel that is not transparent.
std::pair<int32_t, int32_t> drawn_rows(const PixelImage& img) {
    // -1 marks that no drawn pixel has been seen; a fully transparent image returns {-1, -1},
    // which cannot be mistaken for row 0.
    int32_t first = -1, last = -1;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x)
            if (img.pixels[y * img.width + x].a != 0) {
                // Rows are scanned from the top, so the first hit fixes the first row while the
                // last row is overwritten until the scan ends. Both bounds are inclusive: a glyph
                // 15 high on baseline 260 gives {245, 259}.
                if (first < 0) first = static_cast<int32_t>(y);
                last = static_cast<int32_t>(y);
            }
    return {first, last};
}

// The top-left pixel of a label's first glyph under the button label rule:
// the generated glyphs are solid rectangles from the baseline minus the
// ascent, starting at the pen.
std::pair<int32_t, int32_t> label_origin(const BitmapFont& font, std::string_view label, Rect box) {
    // The box may be in canvas or in button coordinates; the result is in the same ones. Callers
    // must pass the font the label was drawn with, since both the width and the ascent come from
    // it.
    const int32_t w = text_width(font, label);
    const int32_t baseline = box.y + (box.height + finwhirl::app::label_offset(font)) / 2;
    // The pen starts 2 pixels left of the centred position. A label 40 wide in a box 80 wide at x
    // 525 would start at 525 + 20 - 2 = 543.
    return {box.x + (box.width - w) / 2 - 2, baseline - font.layer.ascent};
}

// The pet-button hole: opaque but for a transparent border of one pixel.
PixelImage button_hole() {
    PixelImage img = vexo::new_pixel_image(80, 80);
    // Indices 1 to 78 are filled, leaving row and column 0 and 79 transparent. The frame test uses
    // that border to tell whether the hole's own alpha is respected or a plain 80 x 80 square is
    // cut.
    for (uint32_t y = 1; y < 79; ++y)
        for (uint32_t x = 1; x < 79; ++x) img.pixels[y * 80 + x] = Pixel{9, 9, 9, 255};
    return img;
}

// The generator's menu pictures with the pictures of the two screens.
ImageBank screen_bank() {
    // The bank is returned by value, so a test may erase or replace a picture without touching the
    // banks of other tests.
    ImageBank bank = text_fixtures::menu_bank();
    // Much smaller than the 640 x 480 frame it has to fill. With one flat colour the tests check
    // how far it reaches, not how its pattern falls.
    bank.image_map["IMAGE_SCREENBACK"] = solid(30, 30, kBack);
    bank.image_map["IMAGE_SCREENTITLE"] = solid(60, 40, kTitleStrip);
    bank.image_map["IMAGE_SCREENTITLEHOLE"] = solid(82, 31, kTitleHole);
    // This size fixes the corners probed in the frame: placed at (216, 48), it ends at 216 + 208 -
    // 1 = 423 and 48 + 190 - 1 = 237.
    bank.image_map["IMAGE_FISHBOX"] = solid(208, 190, kFishBox);
    bank.image_map["IMAGE_FISHBOXBUTTON"] = solid(198, 40, kFishBoxButton);
    bank.image_map["IMAGE_PETBUTTONHOLE"] = button_hole();
    return bank;
}

// The fonts of the two screens in the game's sizes, caches empty.
FontSet screen_fonts() {
    FontSet fonts;
    // The order matters, as the tests pick fonts by index: 0 for the screen title, 1 for the pet's
    // name, 2 for the level-complete buttons, 3 for the description lines and the menu button. The
    // number is the ascent, so text on baseline 25 in font 0 starts at row 25 - 17 = 8.
    fonts.screen_fonts =
        std::array<BitmapFont, 4>{sized_font(17), sized_font(15), sized_font(12), sized_font(10)};
    fonts.small_font = sized_font(8);
    // Indexed by role as well: 0 draws the question's title, 1 its wrapped body and 2 the YES and
    // NO labels.
    fonts.dialog_fonts = std::array<BitmapFont, 3>{sized_font(15), sized_font(10), sized_font(12)};
    return fonts;
}

// Fields other than the pet and the timer keep their defaults; tests that need the random picks
// set them afterwards.
LevelCompleteState level_complete(int32_t pet, int32_t timer) {
    LevelCompleteState s;
    s.pet = pet;
    s.timer = timer;
    return s;
}

// Four pets found (0 to 3); the choice limit 3.
PetSelectState pet_select() {
    PetSelectState s;
    for (int i = 0; i < 4; ++i) s.found[static_cast<size_t>(i)] = true;
    // The limit feeds the label text: the number shown is the limit less the chosen count, so 3
    // with nothing chosen gives "Choose 3 more pets".
    s.choice_limit = 3;
    return s;
}

// ---------------------------------------------------------------------------
// Text helpers

TEST(ScreenText, NameCaseKeepsTheFirstCharacterAndLowersLaterCapitals) {
    // The first character is kept and not raised, so "dEVUZU" gives "devuzu". A space or hyphen
    // does not start a new word, so "A-B C1" gives "A-b c1".
    const struct {
        std::string in, out;
    } cases[] = {
        {"DUROR", "Duror"}, {"VARA", "Vara"}, {"", ""},        {"Z", "Z"},
        {"dEVUZU", "devuzu"}, {"A-B C1", "A-b c1"}, {"\xC9\xC9", "\xC9\xC9"},  // ASCII only
    };
    for (const auto& c : cases) EXPECT_EQ(name_case(c.in), c.out) << c.in;
}

// The expected values follow floor((644 - width) / 2). Width 651 tells the two roundings apart: -7
// / 2 is -3 when truncated toward zero but -4 when floored, and only text wider than 644 shows the
// difference.
TEST(ScreenText, CentredTextHalvesTowardMinusInfinity) {
    // One glyph whose advance is the text's width.
    const auto font_of_width = [](int32_t w) {
        BitmapFont f;
        // Only the advance, the last member, varies. The glyph box stays 1 x 1, so a result that
        // follows the width shows that the advance is measured and not the drawn pixels.
        f.layer.glyphs['x'] = vexo::Glyph{0, 0, 1, 1, 0, 0, w};
        return f;
    };
    const struct {
        int32_t width, x;
    } cases[] = {{0, 322}, {1, 321}, {2, 321}, {650, -3}, {651, -4}, {652, -4}, {653, -5}};
    for (const auto& c : cases) EXPECT_EQ(centred_x(font_of_width(c.width), "x"), c.x) << c.width;
}

// ---------------------------------------------------------------------------
// The "Select More Pets?" question

TEST(YesNoDialog, NarrowTitleGivesTheSmallestWidth) {
    const FontSet fonts = screen_fonts();
    const auto& f = *fonts.dialog_fonts;
    const std::string body(finwhirl::app::MORE_PETS_BODY);
    // The line count is taken from the same wrapping function at the dialog's body width, 348 - 76
    // = 272, so the expected height follows the generated font's metrics.
    const int32_t lines = static_cast<int32_t>(finwhirl::app::wrap_text(f[1], body, 272).size());
    // At least two lines are needed for the body to be a real test of wrapping; with two, the
    // text-driven height below is 24 + 33 + 17 + 82 = 156.
    ASSERT_GE(lines, 2);

    // The height's floor is 2/3 of "IMAGE_DIALOG"'s height + 10; a short
    // dialog picture lets the text decide it.
    const struct {
        uint32_t dialog_height;
        // For a picture 302 high, 604 / 3 is 201, plus 10 gives 211. Dividing first would give 100
        // x 2 + 10 = 210. For a picture 30 high the floor is just 30, so the text wins.
        int32_t height;
    } cases[] = {
        {302, 211},  // 2 x 302 / 3 truncates once
        {30, lines * 12 + 33 + 17 + 82},  // body lines, button, title line, margins
    };
    for (const auto& c : cases) {
        ImageBank bank = screen_bank();
        // Only the height changes between the cases. The width of 348 expected below is the same
        // for both, so it does not depend on this picture's height.
        bank.image_map["IMAGE_DIALOG"] = solid(60, c.dialog_height, Pixel{40, 60, 120, 255});
        const auto d = yes_no_dialog(bank, f, "Select More Pets?", body);
        // Both the dialog and its canvas must be there before the dereferences below, hence a
        // fatal assertion.
        ASSERT_TRUE(d && d->canvas);
        const PixelImage& img = *d->canvas;
        EXPECT_EQ(img.width, 348u);
        EXPECT_EQ(static_cast<int32_t>(img.height), c.height);
        // Works in canvas coordinates from here on, where the buttons' top edge is h - 36 - 33 = h
        // - 69.
        const int32_t h = c.height;
        // Buttons 134 wide, 8 apart, 36 from the sides and the bottom; on
        // screen the dialog stands at (143, 142).
        EXPECT_EQ(d->yes, (Rect{179, h - 33 + 106, 134, 33}));
        // On the canvas NO starts at 36 + 134 + 8 = 178, and 178 + 143 = 321 on screen. Its right
        // edge, 178 + 134 = 312, leaves the same 36 as on the left.
        EXPECT_EQ(d->no, (Rect{321, h - 33 + 106, 134, 33}));
        EXPECT_EQ(at(img, 36, h - 69), kDialogButton);
        // The last pixel of YES: 36 + 134 - 1 = 169 across and h - 69 + 33 - 1 = h - 37 down. With
        // the first corner it fixes the drawn size, not just the origin.
        EXPECT_EQ(at(img, 169, h - 37), kDialogButton);
        EXPECT_EQ(at(img, 178, h - 69), kDialogButton);
        EXPECT_NE(at(img, 176, h - 69), kDialogButton);  // between the buttons
        // The box is given in canvas coordinates, unlike the stored rectangles, which are shifted
        // by (143, 142) for comparing with the cursor on screen.
        const auto [yx, yy] = label_origin(f[2], "YES", Rect{36, h - 69, 134, 33});
        EXPECT_EQ(at(img, yx, yy), kButtonLabel);
        const auto [nx, ny] = label_origin(f[2], "NO", Rect{178, h - 69, 134, 33});
        EXPECT_EQ(at(img, nx, ny), kButtonLabel);

        // The title on its baseline 15 + ascent - padding; the first body
        // line below the title font's full height.
        const int32_t tx = (348 - 72 - text_width(f[0], "Select More Pets?")) / 2 + 36;
        // The baseline is 15 + 15 - 3 = 27, so the glyphs' top row is 12.
        EXPECT_EQ(at(img, tx, 27 - 15), kTitle);
        const std::string first = finwhirl::app::wrap_text(f[1], body, 272).front();
        const int32_t bx = (348 - 76 - text_width(f[1], first)) / 2 + 38;
        // The sum comes to row 40, the row also used by the next check, which looks one pixel to
        // the left to prove that the line starts exactly at bx.
        EXPECT_EQ(at(img, bx, 15 + 10 - 3 - 2 + 30 - 10), kWhite);
        EXPECT_NE(at(img, bx - 1, 40), kWhite);
    }
}

// A title wider than the minimum allows sets the dialog's width, and the buttons share what is
// left: (390 - 2 x 36 - 8) / 2 = 155. The same formula gives 134 for the smallest width of 348.
TEST(YesNoDialog, WideTitleWidensTheDialogAndItsButtons) {
    const FontSet fonts = screen_fonts();
    // Thirty "W"s of the 15-point font advance 8 each: 240 + 150.
    const auto d = yes_no_dialog(screen_bank(), *fonts.dialog_fonts, std::string(30, 'W'), "Sure?");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->canvas->width, 390u);
    // Unchanged from the narrow dialog, since a wider dialog keeps its left edge at 143 on screen
    // and grows to the right.
    EXPECT_EQ(d->yes.x, 179);
    EXPECT_EQ(d->yes.width, 155);
    EXPECT_EQ(d->no.x, 179 + 155 + 8);
}

// Losing either picture yields an empty result and not a partly drawn dialog, so callers must test
// the result before using the canvas or the rectangles.
TEST(YesNoDialog, NeedsBothDialogPictures) {
    const FontSet fonts = screen_fonts();
    for (const char* id : {"IMAGE_DIALOG", "IMAGE_DIALOGBUTTON"}) {
        ImageBank bank = screen_bank();
        bank.image_map.erase(id);
        EXPECT_FALSE(yes_no_dialog(bank, *fonts.dialog_fonts, "T", "B")) << id;
    }
}

// ---------------------------------------------------------------------------
// Level-complete canvases

TEST(LevelCompleteCanvases, TitleNameDescriptionAndButtons) {
    FontSet fonts = screen_fonts();
    // The canvases land in the font set itself, together with the pet they were composed for.
    // Their indices are 0 title, 1 name, 2 description, 3 the waiting button and 4 the continue
    // button.
    compose_level_complete(fonts, level_complete(2, 0), screen_bank());
    ASSERT_TRUE(fonts.level_complete_canvases);
    EXPECT_EQ(fonts.level_complete_pet, 2u);
    const auto& c = *fonts.level_complete_canvases;
    const auto& f = *fonts.screen_fonts;
    // The first three cover the whole screen so that they can be placed at (0, 0); the two buttons
    // are small cut-outs with a position of their own.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c[i]->width, 640u);
        EXPECT_EQ(c[i]->height, 480u);
    }

    // Title: the strip across (20, 0, 600, 40), "You have found:" over it,
    // the hole and the menu button at the right.
    const PixelImage& title = *c[0];
    // The strip fills columns 20 to 619. Its last row, 39, is probed so that the strip's height is
    // checked at the same time.
    EXPECT_EQ(at(title, 19, 39).a, 0);
    EXPECT_EQ(at(title, 20, 39), kTitleStrip);
    EXPECT_EQ(at(title, 619, 39), kTitleStrip);
    EXPECT_EQ(at(title, 620, 39).a, 0);
    // Baseline 25 less the ascent 17 gives row 8. The pixel to the left must still be strip, which
    // pins the text's first column.
    EXPECT_EQ(at(title, 215, 25 - 17), kTitle);
    EXPECT_EQ(at(title, 214, 25 - 17), kTitleStrip);
    // The hole is 82 x 31 at (524, 3) and the button 80 x 29 at (525, 4), so one pixel of the hole
    // shows all round the button. The button must be drawn second or the hole would cover it.
    EXPECT_EQ(at(title, 524, 3), kTitleHole);
    EXPECT_EQ(at(title, 525, 4), kMainButton);
    EXPECT_EQ(at(title, 604, 32), kMainButton);
    const auto [mx, my] = label_origin(f[3], "Menu", Rect{525, 4, 80, 29});
    EXPECT_EQ(at(title, mx, my), kMenuLabel);

    // Name: centred at baseline 260.
    const PixelImage& name = *c[1];
    const int32_t nx = centred_x(f[1], "DUROR the Swordfish");
    EXPECT_EQ(at(name, nx, 260 - 15), kTitle);
    EXPECT_EQ(at(name, nx - 1, 260 - 15).a, 0);
    // Exactly 15 rows, from 260 - 15 to 259: the baseline row itself stays empty, and nothing else
    // is drawn on this canvas above or below.
    EXPECT_EQ(drawn_rows(name), std::make_pair(245, 259));

    // Description: two centred lines at 300 and 320, then the saved notice.
    const PixelImage& description = *c[2];
    // Font 3 has ascent 10, so baselines 300 and 320 start at rows 290 and 310.
    const int32_t lx = centred_x(f[3], "DUROR helps you by attacking");
    EXPECT_EQ(at(description, lx, 290), kWhite);
    EXPECT_EQ(at(description, lx - 1, 290).a, 0);
    const int32_t l2 = centred_x(f[3], "aliens when they appear.");
    EXPECT_EQ(at(description, l2, 310), kWhite);
    EXPECT_EQ(at(description, 221, 380), kButtonLabel);
    EXPECT_EQ(at(description, 220, 380).a, 0);
    // This checks the outermost rows only, the top of the first line and the bottom of the saved
    // notice at 389. Text in between would pass unseen, so row 330, where a third line would
    // begin, is scanned next.
    EXPECT_EQ(drawn_rows(description), std::make_pair(290, 389));
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(description, x, 330).a, 0) << x;  // no third line

    // The two buttons, cut from (186, 415) and (186, 445).
    const struct {
        int index;
        const char* label;
    } buttons[] = {{3, "Please Wait..."}, {4, "Click Here to Continue"}};
    for (const auto& b : buttons) {
        const PixelImage& img = *c[b.index];
        EXPECT_EQ(img.width, 264u);
        EXPECT_EQ(img.height, 29u);
        // Opposite corners share the colour of the picture's left third, so the stretch to 264 x
        // 29 does not pull in the other thirds at either corner.
        EXPECT_EQ(at(img, 0, 0), kMainButton) << b.label;
        EXPECT_EQ(at(img, 263, 28), kMainButton) << b.label;
        const auto [x, y] = label_origin(f[2], b.label, Rect{0, 0, 264, 29});
        EXPECT_EQ(at(img, x, y), kMenuLabel) << b.label;
        EXPECT_EQ(at(img, x - 1, y), kMainButton) << b.label;
    }
}

// A pet without a name and description still gets a full set of canvases: the name is blank and
// the description holds just the notice. The scene can therefore draw them without a special case
// for the pet.
TEST(LevelCompleteCanvases, NoPetGivesOnlyTheSavedNotice) {
    for (int32_t pet : {999, 7, -1}) {
        FontSet fonts = screen_fonts();
        compose_level_complete(fonts, level_complete(pet, 0), screen_bank());
        ASSERT_TRUE(fonts.level_complete_canvases) << pet;
        const auto& c = *fonts.level_complete_canvases;
        EXPECT_TRUE(clear(*c[1])) << pet;
        EXPECT_EQ(drawn_rows(*c[2]), std::make_pair(380, 389)) << pet;
        // The pet is stored as an unsigned value, so -1 becomes 4294967295; the cast keeps the
        // comparison in the same type.
        EXPECT_EQ(fonts.level_complete_pet, static_cast<uint32_t>(pet));
    }
}

TEST(LevelCompleteCanvases, ComposedOncePerPet) {
    FontSet fonts = screen_fonts();
    const ImageBank bank = screen_bank();
    compose_level_complete(fonts, level_complete(2, 0), bank);
    ASSERT_TRUE(fonts.level_complete_canvases);
    // Copies the shared pointers, which keeps the first canvases alive. Without that a recomposed
    // canvas could be given the same address, and the inequality checks below could fail by
    // chance.
    const auto first = *fonts.level_complete_canvases;

    // A later screen that found the same pet: other timer, other draws.
    LevelCompleteState again = level_complete(2, 150);
    // The picks, the random state and the timer affect the scene and not the canvases, so changing
    // them must not lead to a new composition.
    again.pick4 = 3;
    vexo::mt_next(again.rng_a);
    compose_level_complete(fonts, again, bank);
    // Compares pointers, not pixels: equal pointers prove that nothing was drawn again.
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*fonts.level_complete_canvases)[i], first[i]);

    // A different pet replaces the set. There is room for one pet, so going 2, 3, 2 composes pet 2
    // afresh: the pointer differs from the first one while the pixels, compared through the
    // dereference, are equal.
    compose_level_complete(fonts, level_complete(3, 0), bank);
    EXPECT_EQ(fonts.level_complete_pet, 3u);
    EXPECT_NE((*fonts.level_complete_canvases)[1], first[1]);
    compose_level_complete(fonts, level_complete(2, 0), bank);
    EXPECT_EQ(fonts.level_complete_pet, 2u);
    EXPECT_NE((*fonts.level_complete_canvases)[1], first[1]);
    EXPECT_EQ(*(*fonts.level_complete_canvases)[1], *first[1]);
}

TEST(LevelCompleteCanvases, MissingPicturesAndFonts) {
    // Without the main button the screen is still stored: transparent
    // buttons and no menu button (nor its hole) on the title.
    {
        FontSet fonts = screen_fonts();
        ImageBank bank = screen_bank();
        bank.image_map.erase("IMAGE_MAINBUTTON");
        compose_level_complete(fonts, level_complete(0, 0), bank);
        ASSERT_TRUE(fonts.level_complete_canvases);
        const auto& c = *fonts.level_complete_canvases;
        EXPECT_TRUE(clear(*c[3]));
        EXPECT_TRUE(clear(*c[4]));
        // The cut-outs keep their size even when blank, so indices 3 and 4 stay valid for the
        // scene.
        EXPECT_EQ(c[3]->width, 264u);
        // (524, 3) is where the hole's first pixel would be; strip colour there shows that the
        // hole is left out along with the button.
        EXPECT_EQ(at(*c[0], 524, 3), kTitleStrip);
    }
    // Without the title strip only the text stands at the top.
    {
        FontSet fonts = screen_fonts();
        ImageBank bank = screen_bank();
        bank.image_map.erase("IMAGE_SCREENTITLE");
        compose_level_complete(fonts, level_complete(0, 0), bank);
        ASSERT_TRUE(fonts.level_complete_canvases);
        // This point lies inside the strip's area and left of the text, which starts at column
        // 215, so it is transparent exactly when no strip was drawn.
        EXPECT_EQ(at(*(*fonts.level_complete_canvases)[0], 100, 20).a, 0);
        EXPECT_EQ(at(*(*fonts.level_complete_canvases)[0], 215, 8), kTitle);
    }
    // Without the screen fonts nothing is stored, and a later frame with
    // them composes.
    {
        FontSet fonts = screen_fonts();
        // Copied before the reset, so that the same font set can be used again and the second call
        // tests recovery from the earlier failure.
        const auto saved = fonts.screen_fonts;
        fonts.screen_fonts.reset();
        compose_level_complete(fonts, level_complete(0, 0), screen_bank());
        EXPECT_FALSE(fonts.level_complete_canvases);
        fonts.screen_fonts = saved;
        compose_level_complete(fonts, level_complete(0, 0), screen_bank());
        EXPECT_TRUE(fonts.level_complete_canvases);
    }
}

// ---------------------------------------------------------------------------
// Pet-selection canvases

TEST(PetSelectCanvases, FrameWithHolesTitleAndButtons) {
    FontSet fonts = screen_fonts();
    compose_pet_select(fonts, pet_select(), screen_bank());
    ASSERT_TRUE(fonts.pet_select_background);
    const PixelImage& frame = *fonts.pet_select_background;
    const auto& f = *fonts.screen_fonts;
    EXPECT_EQ(frame.width, 640u);
    EXPECT_EQ(frame.height, 480u);

    // Both bottom corners are sampled, as they lie furthest from the other pictures and show that
    // the back fills the frame.
    EXPECT_EQ(at(frame, 0, 479), kBack);
    EXPECT_EQ(at(frame, 639, 479), kBack);
    EXPECT_EQ(at(frame, 20, 0), kTitleStrip);
    EXPECT_EQ(at(frame, 524, 3), kTitleHole);
    EXPECT_EQ(at(frame, 216, 48), kFishBox);
    EXPECT_EQ(at(frame, 423, 237), kFishBox);
    // The button's box is 198 x 40 at (221, 243), reaching (418, 282). The continue button at
    // (225, 250) to (410, 278) lies inside it, so the box must be drawn first.
    EXPECT_EQ(at(frame, 221, 243), kFishBoxButton);
    EXPECT_EQ(at(frame, 215, 25 - 17), kTitle);

    // Each hole's opaque pixels take the alpha away and keep the colour;
    // its transparent border leaves the frame as it was.
    const struct {
        // A sample of slots from both groups: the outer grid has columns at x 25, 119, 425 and 519
        // with rows 83 apart from 41, and the inner block has two by two at x 226 and 323, y 290
        // and 373.
        int32_t x, y;
    } slots[] = {{25, 41}, {25, 373}, {119, 207}, {425, 41}, {519, 373}, {226, 290}, {226, 373},
                 {323, 290}, {323, 373}};
    for (const auto& s : slots) {
        EXPECT_EQ(at(frame, s.x, s.y), kBack) << s.x << "," << s.y;
        // The colour channels are compared as well as the alpha. (x + 1, y + 1) and (x + 78, y +
        // 78) are the first and last opaque pixels of the hole picture.
        EXPECT_EQ(at(frame, s.x + 1, s.y + 1), (Pixel{0, 60, 0, 0})) << s.x << "," << s.y;
        EXPECT_EQ(at(frame, s.x + 78, s.y + 78), (Pixel{0, 60, 0, 0})) << s.x << "," << s.y;
        EXPECT_EQ(at(frame, s.x + 79, s.y + 79).a, 255) << s.x << "," << s.y;
    }
    // Between the columns and above the grid the frame stays whole.
    EXPECT_EQ(at(frame, 117, 100).a, 255);
    // The right inner slots end at 323 + 79 = 402 and the next column begins at 425, so this point
    // tests a gap in a row that does have holes on both sides.
    EXPECT_EQ(at(frame, 418, 300).a, 255);

    // The continue and menu buttons.
    EXPECT_EQ(at(frame, 225, 250), kMainButton);
    EXPECT_EQ(at(frame, 410, 278), kMainButton);
    const auto [cx, cy] = label_origin(f[3], "Click Here To Continue", Rect{225, 250, 186, 29});
    EXPECT_EQ(at(frame, cx, cy), kMenuLabel);
    EXPECT_EQ(at(frame, 525, 4), kMainButton);
    const auto [mx, my] = label_origin(f[3], "Menu", Rect{525, 4, 80, 29});
    EXPECT_EQ(at(frame, mx, my), kMenuLabel);
}

// Unlike the level-complete canvases, which leave out what they lack, the frame is all or nothing:
// a frame without its holes would hide the pet buttons drawn beneath it.
TEST(PetSelectCanvases, FrameNeedsEveryPicture) {
    for (const char* id :
         {"IMAGE_SCREENBACK", "IMAGE_SCREENTITLE", "IMAGE_SCREENTITLEHOLE", "IMAGE_FISHBOX",
          "IMAGE_FISHBOXBUTTON", "IMAGE_PETBUTTONHOLE", "IMAGE_MAINBUTTON"}) {
        FontSet fonts = screen_fonts();
        ImageBank bank = screen_bank();
        bank.image_map.erase(id);
        compose_pet_select(fonts, pet_select(), bank);
        EXPECT_FALSE(fonts.pet_select_background) << id;
        // The rest does not wait for the frame, and the frame is tried again.
        EXPECT_TRUE(fonts.yes_no_cache) << id;
        // The failed attempt must leave the frame empty, since an empty frame is what makes a
        // later call with the full bank compose it.
        compose_pet_select(fonts, pet_select(), screen_bank());
        EXPECT_TRUE(fonts.pet_select_background) << id;
    }
}

TEST(PetSelectCanvases, DescriptionOfTheHoveredPet) {
    FontSet fonts = screen_fonts();
    PetSelectState s = pet_select();
    s.hovered = 2;
    compose_pet_select(fonts, s, screen_bank());
    ASSERT_TRUE(fonts.pet_info_cache.contains(2));
    const PixelImage& info = *fonts.pet_info_cache.at(2);

    // Only the first word of the title, in name case, then the lines.
    PixelImage expected = vexo::new_pixel_image(640, 480);
    const auto& f = *fonts.screen_fonts;
    const BitmapFont& small = *fonts.small_font;
    // The colour 0xC8FF read from its low byte up is 255, 200, 0, the components of kTitle. The
    // word is centred by its own width, not by that of the whole title.
    finwhirl::app::draw_text(f[1], expected, "Duror", centred_x(f[1], "Duror"), 180, 0xC8FF);
    finwhirl::app::draw_text(small, expected, "DUROR helps you by attacking",
                             centred_x(small, "DUROR helps you by attacking"), 200, 0xFFFFFF);
    finwhirl::app::draw_text(small, expected, "aliens when they appear.",
                             centred_x(small, "aliens when they appear."), 215, 0xFFFFFF);
    // Comparing whole images also proves that the title's remaining words are absent, which a few
    // sampled pixels could miss.
    EXPECT_EQ(info, expected);
    // The name starts at 180 - 15 = 165 and the second line, on baseline 215, ends at row 214.
    EXPECT_EQ(drawn_rows(info), std::make_pair(165, 214));

    // A pet without a description gets an empty canvas; no hovered slot
    // gets nothing.
    s.hovered = 7;
    compose_pet_select(fonts, s, screen_bank());
    ASSERT_TRUE(fonts.pet_info_cache.contains(7));
    // The empty canvas is cached under the pet's number like any other, so a pet without text is
    // settled after one composition.
    EXPECT_TRUE(clear(*fonts.pet_info_cache.at(7)));
    s.hovered = -1;
    compose_pet_select(fonts, s, screen_bank());
    // Two entries, for 2 and 7: a hovered value of -1 means no slot and must not be used as a key.
    EXPECT_EQ(fonts.pet_info_cache.size(), 2u);
}

TEST(PetSelectCanvases, MorePetsLabelByText) {
    FontSet fonts = screen_fonts();
    const BitmapFont& small = *fonts.small_font;
    PetSelectState s = pet_select();
    s.chosen_count = 1;
    compose_pet_select(fonts, s, screen_bank());
    // The first line of the text is the key. It changes with the count, 3 - 1 = 2 here, while the
    // second line is the same and need not be part of it.
    ASSERT_TRUE(fonts.more_pets_cache.contains("Choose 2 more pets"));
    PixelImage expected = vexo::new_pixel_image(640, 480);
    finwhirl::app::draw_text(small, expected, "Choose 2 more pets",
                             centred_x(small, "Choose 2 more pets"), 75, 0xFFFFFF);
    finwhirl::app::draw_text(small, expected, "to take to the next level",
                             centred_x(small, "to take to the next level"), 90, 0xFFFFFF);
    EXPECT_EQ(*fonts.more_pets_cache.at("Choose 2 more pets"), expected);

    // Nothing left to choose: an empty canvas under the empty text.
    s.chosen_count = 3;
    compose_pet_select(fonts, s, screen_bank());
    ASSERT_TRUE(fonts.more_pets_cache.contains(""));
    EXPECT_TRUE(clear(*fonts.more_pets_cache.at("")));
    EXPECT_EQ(fonts.more_pets_cache.size(), 2u);
}

TEST(PetSelectCanvases, EachCanvasComposedOnce) {
    FontSet fonts = screen_fonts();
    const ImageBank bank = screen_bank();
    PetSelectState s = pet_select();
    s.hovered = 1;
    compose_pet_select(fonts, s, bank);
    ASSERT_TRUE(fonts.pet_select_background && fonts.yes_no_cache);
    // Holding the pointers here keeps the old canvases alive, so equality at the end cannot come
    // from a freed address being used again.
    const SharedCanvas frame = fonts.pet_select_background;
    const SharedCanvas dialog = fonts.yes_no_cache->canvas;
    const SharedCanvas info = fonts.pet_info_cache.at(1);
    const SharedCanvas label = fonts.more_pets_cache.at("Choose 3 more pets");

    // The same pet hovered again, on a later step, with the dialog open.
    s.steps = 40;
    s.confirm_open = true;
    s.highlight = 3;
    compose_pet_select(fonts, s, bank);
    // Another pet and another count go in between, so the return to the first pair below shows
    // that the keyed caches keep older entries and do not just remember the latest.
    s.hovered = 3;
    s.chosen_count = 1;
    compose_pet_select(fonts, s, bank);
    s.hovered = 1;
    s.chosen_count = 0;
    compose_pet_select(fonts, s, bank);
    EXPECT_EQ(fonts.pet_select_background, frame);
    EXPECT_EQ(fonts.yes_no_cache->canvas, dialog);
    EXPECT_EQ(fonts.pet_info_cache.at(1), info);
    EXPECT_EQ(fonts.more_pets_cache.at("Choose 3 more pets"), label);
    // Pets 1 and 3, and the labels for 3 and 2 more pets: three further calls added one entry to
    // each cache.
    EXPECT_EQ(fonts.pet_info_cache.size(), 2u);
    EXPECT_EQ(fonts.more_pets_cache.size(), 2u);
}

TEST(PetSelectCanvases, MissingFonts) {
    // Without the small font (or the screen fonts) nothing at all, not even
    // the question.
    for (int missing = 0; missing < 2; ++missing) {
        // Each round starts from a complete set and takes one font away, so both fonts are shown
        // to be needed on their own.
        FontSet fonts = screen_fonts();
        if (missing == 0) fonts.small_font.reset();
        else fonts.screen_fonts.reset();
        PetSelectState s = pet_select();
        s.hovered = 0;
        compose_pet_select(fonts, s, screen_bank());
        EXPECT_FALSE(fonts.yes_no_cache);
        EXPECT_FALSE(fonts.pet_select_background);
        EXPECT_TRUE(fonts.pet_info_cache.empty());
        EXPECT_TRUE(fonts.more_pets_cache.empty());
    }
    // Without the dialog fonts: everything but the question, whose buttons
    // the input then cannot find.
    FontSet fonts = screen_fonts();
    // The dialog fonts serve the question alone; the small font and the screen fonts are still
    // there, so the frame and the label must be composed as usual.
    fonts.dialog_fonts.reset();
    compose_pet_select(fonts, pet_select(), screen_bank());
    EXPECT_FALSE(fonts.yes_no_cache);
    EXPECT_TRUE(fonts.pet_select_background);
    EXPECT_EQ(fonts.more_pets_cache.size(), 1u);
}

TEST(PetSelectCanvases, QuestionWithItsScreenRectangles) {
    FontSet fonts = screen_fonts();
    compose_pet_select(fonts, pet_select(), screen_bank());
    ASSERT_TRUE(fonts.yes_no_cache);
    // Builds the same question directly and compares its results, so the screen must pass exactly
    // this title, this body and the dialog fonts on to the common routine.
    const auto direct = yes_no_dialog(screen_bank(), *fonts.dialog_fonts, "Select More Pets?",
                                      "Are you sure you want to continue to the next level "
                                      "without selecting 3 pets?");
    ASSERT_TRUE(direct);
    EXPECT_EQ(fonts.yes_no_cache->yes, direct->yes);
    EXPECT_EQ(fonts.yes_no_cache->no, direct->no);
    EXPECT_EQ(*fonts.yes_no_cache->canvas, *direct->canvas);
}

// Both the mode and the screen state are set, as they must agree: the mode names the screen and
// the state holds what it shows. Just the canvases of the current screen are composed.
TEST(ScreenOverlay, TheFlowsScreenComposesItsCanvases) {
    const ImageBank bank = screen_bank();
    finwhirl::GameFlow flow;
    flow.mode = finwhirl::FlowMode::LevelComplete;
    flow.screen = level_complete(4, 0);
    FontSet fonts = screen_fonts();
    finwhirl::app::build_overlay(fonts, flow, bank);
    EXPECT_TRUE(fonts.level_complete_canvases);
    EXPECT_EQ(fonts.level_complete_pet, 4u);
    EXPECT_FALSE(fonts.pet_select_background);

    PetSelectState s = pet_select();
    s.hovered = 0;
    flow.mode = finwhirl::FlowMode::PetSelect;
    flow.screen = s;
    // A fresh set drops the level-complete canvases of the first half; without it the next check
    // that none exist would fail whatever the pet-selection branch does.
    fonts = screen_fonts();
    finwhirl::app::build_overlay(fonts, flow, bank);
    EXPECT_FALSE(fonts.level_complete_canvases);
    EXPECT_TRUE(fonts.pet_select_background);
    EXPECT_TRUE(fonts.yes_no_cache);
    EXPECT_TRUE(fonts.pet_info_cache.contains(0));
    EXPECT_TRUE(fonts.more_pets_cache.contains("Choose 3 more pets"));
}

// ---------------------------------------------------------------------------
// Draw lists

struct Item {
    // A flat copy of the sprite fields the tests vary, owning its image name, so that expected
    // lists can be written out and compared whole, order included.
    std::string image;
    int32_t column = 0, row = 0, x = 0, y = 0;
    float z = 0.0f;
    int alpha = 255;

    // Compares z exactly as a float. That works because expected values are written as the same
    // float literals, such as 20.1f, and not computed.
    bool operator==(const Item&) const = default;
};

// The test library finds this by argument lookup, so it must stand in the same namespace as Item.
void PrintTo(const Item& i, std::ostream* os) {
    char z[32];
    // Nine significant digits tell any two floats apart, so a z that is off by the smallest step
    // still prints differently in a failure.
    std::snprintf(z, sizeof z, "%.9g", static_cast<double>(i.z));
    *os << i.image << " cell(" << i.column << "," << i.row << ") at(" << i.x << "," << i.y
        << ") z" << z;
    if (i.alpha != 255) *os << " alpha" << i.alpha;
}

// The row is fixed at 0, as every expected sprite comes from the first row of its sheet.
Item S(std::string image, int32_t column, int32_t x, int32_t y, float z, int alpha = 255) {
    return Item{std::move(image), column, 0, x, y, z, alpha};
}

std::vector<Item> items(const DrawList& list) {
    std::vector<Item> out;
    for (const SpriteItem& s : list.sprites) {
        // Fields that Item leaves out are checked here instead, so a sprite that is resized,
        // mirrored, additive or tinted fails any test that goes through this function.
        EXPECT_FALSE(s.size);
        EXPECT_FALSE(s.mirror || s.additive);
        EXPECT_EQ(s.tint, Tint{});
        out.push_back(Item{std::string(s.image_id), s.column, s.row, s.x, s.y, s.z, s.alpha});
    }
    return out;
}

std::vector<Item> items_of(const DrawList& list, const std::string& image) {
    std::vector<Item> out;
    // Goes through items(), so those checks cover the whole list and not just the sprites that
    // match. The list's order is kept.
    for (const Item& i : items(list))
        if (i.image == image) out.push_back(i);
    return out;
}

// Five distinct canvases standing for the level-complete screen's.
std::array<SharedCanvas, 5> five_canvases() {
    // The scene tests compare pointers; the differing widths of 1 to 5 merely keep the images
    // distinct in content too.
    std::array<SharedCanvas, 5> c;
    for (uint32_t i = 0; i < 5; ++i)
        c[i] = std::make_shared<const PixelImage>(vexo::new_pixel_image(i + 1, 1));
    return c;
}

struct Placed {
    // Equality here compares the pointer, so a copy with the same pixels would not count as the
    // right canvas.
    SharedCanvas canvas;
    float x, y, z;
    Tint tint;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> placed(const DrawList& list) {
    std::vector<Placed> out;
    for (const BitmapItem& b : list.bitmaps) out.push_back({b.canvas, b.x, b.y, b.z, b.tint});
    return out;
}

// The expected list is in drawing order: the backdrop, the egg or pet, the reflection, then the
// shards. The cases sit on both sides of the changes at timer 57/58, 80/81, 139 to 141 and
// 199/200.
TEST(LevelCompleteScene, EggCracksBurstsAndShowsThePet) {
    const Item hatch = S("IMAGE_HATCHSCREEN", 0, 0, 0, 0.0f);
    const Item reflection = S("IMAGE_HATCHREFLECTION", 0, 240, 60, 20.0f);
    const struct {
        // From timer 81 to 139 the picks shift the egg from (258, 60), pick4 across and pick2
        // down, on top of the wobble. At 100, picks 3 and 1 with wobble -1 give (261, 60); at 139,
        // pick2 1 with wobble -2 gives y 59.
        int32_t timer, pet, pick4, pick2;
        std::optional<Item> middle;  // the egg or the pet, z 1
        // True from 140 to 199: at 140 the egg is gone and the pet not yet there, and at 200 the
        // shards stop while the pet stays.
        bool shards;
    } cases[] = {
        {0, 1, 0, 0, S("IMAGE_EGGCRACK1", 0, 258, 60, 1.0f), false},
        {10, 1, 3, 1, S("IMAGE_EGGCRACK1", 0, 258, 58, 1.0f), false},  // wobble -2; picks unused
        {57, 1, 0, 0, S("IMAGE_EGGCRACK1", 0, 258, 62, 1.0f), false},
        {58, 1, 0, 0, S("IMAGE_EGGCRACK1", 1, 258, 62, 1.0f), false},
        {80, 1, 0, 0, S("IMAGE_EGGCRACK1", 12, 258, 60, 1.0f), false},
        {81, 1, 0, 0, S("IMAGE_EGGCRACK2", 0, 258, 60, 1.0f), false},
        {100, 1, 3, 1, S("IMAGE_EGGCRACK2", 0, 261, 60, 1.0f), false},  // wobble -1, picks 3 and 1
        {121, 1, 2, 0, S("IMAGE_EGGCRACK2", 0, 260, 62, 1.0f), false},  // wobble 2
        {139, 1, 0, 1, S("IMAGE_EGGCRACK2", 9, 258, 59, 1.0f), false},  // wobble -2
        {140, 1, 0, 0, std::nullopt, true},
        {141, 1, 0, 0, S("IMAGE_VARA", 1, 278, 70, 1.0f), true},
        {155, 1, 0, 0, S("IMAGE_VARA", 4, 278, 70, 1.0f), true},  // 155 mod 20 = 15: 19 - 15
        {150, 1, 0, 0, S("IMAGE_VARA", 9, 278, 70, 1.0f), true},
        {155, 0, 0, 0, S("IMAGE_DEVUZU", 7, 278, 100, 1.0f), true},
        {199, 2, 0, 0, S("IMAGE_DUROR", 9, 278, 90, 1.0f), true},
        {200, 3, 0, 0, S("IMAGE_ZEZOR", 0, 278, 90, 1.0f), false},
        {210, 4, 0, 0, S("IMAGE_VOZO", 5, 278, 90, 1.0f), false},
        {200, 7, 0, 0, std::nullopt, false},
        {150, 999, 0, 0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        LevelCompleteState s = level_complete(c.pet, c.timer);
        s.pick4 = c.pick4;
        s.pick2 = c.pick2;
        std::vector<Item> want{hatch};
        if (c.middle) want.push_back(*c.middle);
        want.push_back(reflection);
        if (c.shards) {
            const int32_t d = c.timer - 140;
            // Eight shards, where the index is both the sheet column and the entry in the step
            // table; the distance grows linearly from (268, 70).
            for (int32_t k = 0; k < 8; ++k) {
                // Uses the program's own table, so this test checks the motion but not the table's
                // values. The next test has positions written out for three of the shards.
                const auto step = finwhirl::app::SHARD_STEPS[static_cast<size_t>(k)];
                want.push_back(S("IMAGE_EGGSHARDS", k, 268 + step.dx * d, 70 + step.dy * d, 20.1f));
            }
        }
        // An empty font set is enough here: sprites do not depend on the composed canvases.
        EXPECT_EQ(items(level_complete_scene(s, FontSet{})), want) << "timer " << c.timer;
    }
}

TEST(LevelCompleteScene, ShardsFlyOutFromTheEgg) {
    const auto shards = items_of(level_complete_scene(level_complete(1, 150), FontSet{}),
                                 "IMAGE_EGGSHARDS");
    ASSERT_EQ(shards.size(), 8u);
    // At timer 150 ten steps have passed. (278, -30) is (268, 70) plus ten times (1, -10); shards
    // may leave the screen and are still listed.
    EXPECT_EQ(shards[0], S("IMAGE_EGGSHARDS", 0, 278, -30, 20.1f));
    EXPECT_EQ(shards[1], S("IMAGE_EGGSHARDS", 1, 158, -80, 20.1f));
    EXPECT_EQ(shards[7], S("IMAGE_EGGSHARDS", 7, 258, 190, 20.1f));
}

TEST(LevelCompleteScene, CanvasesFollowTheReveal) {
    FontSet fonts;
    // At timer 200 every canvas would be due, so an empty list shows that the scene leaves out
    // canvases that have not been composed.
    EXPECT_TRUE(level_complete_scene(level_complete(1, 200), fonts).bitmaps.empty());

    const auto c = five_canvases();
    fonts.level_complete_canvases = c;
    // Set together with the canvases, as compose_level_complete leaves them, and equal to the pet
    // in the states below.
    fonts.level_complete_pet = 1;
    const Placed title{c[0], 0, 0, 5.0f, {}};
    const Placed name{c[1], 0, 0, 5.1f, {}};
    const Placed description{c[2], 0, 0, 5.2f, {}};
    const Placed wait{c[3], 186, 445, 19.0f, {}};
    // Stands at the same place and depth as the waiting button, so the label changes on the spot.
    // One of the two is listed at a time.
    const Placed go_on{c[4], 186, 445, 19.0f, {}};
    const struct {
        int32_t timer;
        std::vector<Placed> want;
    } cases[] = {
        {0, {title, wait}},
        {140, {title, wait}},
        {141, {title, name, wait}},
        {170, {title, name, wait}},
        {171, {title, name, description, go_on}},
        {5000, {title, name, description, go_on}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(placed(level_complete_scene(level_complete(1, k.timer), fonts)), k.want) << k.timer;
}

// The look (column of "IMAGE_PETBUTTON") of every slot, in slot order.
std::vector<int32_t> button_columns(const DrawList& list) {
    std::vector<int32_t> out;
    // Relies on the scene listing the buttons in slot order, as Item does not carry the slot
    // number.
    for (const Item& i : items_of(list, "IMAGE_PETBUTTON")) out.push_back(i.column);
    return out;
}

// Column 0 is a slot without a found pet, 1 a found pet, 2 a chosen one and 3 a found one under
// the cursor. Holding the button previews the click: an unchosen pet shows 2 and a chosen one
// shows 1.
TEST(PetSelectScene, ButtonLooksFollowTheCursor) {
    // Found: 0 to 3 and 20; chosen: 3 and 20.
    PetSelectState s = pet_select();
    s.found[20] = true;
    s.chosen[3] = s.chosen[20] = true;
    const std::vector<int32_t> rest(15, 0);  // slots 5 to 19: not found
    // Builds all 24 columns from the five that vary: slots 0 to 3, a fixed 0 for slot 4, fifteen
    // for 5 to 19, then slot 20 and three zeros.
    const auto looks = [&](int a, int b, int c, int d, int e) {
        std::vector<int32_t> v{a, b, c, d, 0};
        v.insert(v.end(), rest.begin(), rest.end());
        v.insert(v.end(), {e, 0, 0, 0});
        return v;
    };
    const struct {
        // The area that reacts is larger than the 80 x 80 picture. Slot 2 at (25, 207) still
        // answers at (114, 289), so it is 90 x 83, and row 290 already belongs to slot 3.
        std::optional<IPoint> cursor;
        bool held;
        std::vector<int32_t> want;
    } cases[] = {
        {std::nullopt, false, looks(1, 1, 1, 2, 2)},
        {std::nullopt, true, looks(1, 1, 1, 2, 2)},
        {IPoint{300, 100}, true, looks(1, 1, 1, 2, 2)},  // inside the window, on no slot
        {IPoint{30, 207}, false, looks(1, 1, 3, 2, 2)},   // over slot 2
        {IPoint{30, 207}, true, looks(1, 1, 2, 2, 2)},
        {IPoint{114, 289}, true, looks(1, 1, 2, 2, 2)},   // slot 2's last column and row
        {IPoint{30, 290}, false, looks(1, 1, 1, 2, 2)},   // over chosen slot 3
        {IPoint{30, 290}, true, looks(1, 1, 1, 1, 2)},
        {IPoint{226, 290}, true, looks(1, 1, 1, 2, 1)},   // over chosen slot 20
        {IPoint{425, 41}, true, looks(1, 1, 1, 2, 2)},    // over slot 10, never found
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button_columns(pet_select_scene(s, c.cursor, c.held, FontSet{})), c.want)
            << (c.cursor ? c.cursor->x : -1) << "," << (c.cursor ? c.cursor->y : -1) << " held "
            << c.held;
    }
}

// The list has two passes: buttons, each with its icon directly after it, then rings and
// reflections. Comparing everything also shows that no large picture is drawn when no pet is
// hovered.
TEST(PetSelectScene, ButtonsIconsRingsAndReflectionsInOrder) {
    PetSelectState s;
    // One slot from the left grid, one from the right and one from the inner block. Of these, just
    // slot 1 has an icon; 12 and 23 count as found and get the button look and the reflection
    // alone.
    s.found[1] = s.found[12] = s.found[23] = true;
    const std::vector<Item> all = items(pet_select_scene(s, std::nullopt, false, FontSet{}));

    std::vector<Item> want;
    const int32_t xs[] = {25, 119, 425, 519};
    // Restates the layout apart from the program's. Slot 12 is in column 12 / 5 = 2 and row 12 % 5
    // = 2, giving (425, 41 + 166 = 207); slot 23 is the lower right inner one at (323, 373).
    const auto origin = [&](int32_t slot) -> std::pair<int32_t, int32_t> {
        if (slot < 20) return {xs[slot / 5], 41 + 83 * (slot % 5)};
        return {slot < 22 ? 226 : 323, slot % 2 == 0 ? 290 : 373};
    };
    for (int32_t slot = 0; slot < 24; ++slot) {
        const auto [x, y] = origin(slot);
        want.push_back(S("IMAGE_PETBUTTON", s.found[static_cast<size_t>(slot)] ? 1 : 0, x, y, 1.0f));
        // The icon sits 14 right of and 10 below its slot's origin: slot 1 is at (25, 124), so it
        // lands on (39, 134).
        if (slot == 1) want.push_back(S("IMAGE_SCL_VARA", 0, 39, 134, 1.1f));
    }
    for (int32_t slot = 0; slot < 24; ++slot) {
        const auto [x, y] = origin(slot);
        // The ring is drawn for empty slots too, the reflection just for found ones. Their depth
        // above 5.0 puts them over the frame, while the buttons at 1.0 lie under it.
        want.push_back(S("IMAGE_PETBUTTONRING", 0, x, y, 5.1f));
        if (s.found[static_cast<size_t>(slot)])
            want.push_back(S("IMAGE_PETBUTTONREFLECT", 0, x, y, 5.11f));
    }
    EXPECT_EQ(all, want);
}

TEST(PetSelectScene, IconsRunOnTheStepCounter) {
    PetSelectState s;
    for (size_t i = 0; i < 5; ++i) s.found[i] = true;
    const std::string icons[] = {"IMAGE_SCL_DEVUZU", "IMAGE_SCL_VARA", "IMAGE_SCL_DUROR",
                                 "IMAGE_SCL_ZEZOR", "IMAGE_SCL_VOZO"};
    // The others loop 0 to 9; VARA goes up to 9 and back down to 1.
    const struct {
        // Both advance one column per two steps. Step 35 gives 17: 17 mod 10 = 7 for the loop and
        // 18 - 17 = 1 for the other. Step 36 gives 18, so the loop is at 8 and the other starts
        // again at 0.
        int32_t steps, loop, vara;
    } cases[] = {{0, 0, 0}, {3, 1, 1}, {19, 9, 9}, {20, 0, 8}, {24, 2, 6}, {35, 7, 1}, {36, 8, 0}};
    for (const auto& c : cases) {
        s.steps = c.steps;
        const DrawList list = pet_select_scene(s, std::nullopt, false, FontSet{});
        for (size_t k = 0; k < 5; ++k) {
            const auto found = items_of(list, icons[k]);
            ASSERT_EQ(found.size(), 1u) << icons[k];
            EXPECT_EQ(found[0].column, k == 1 ? c.vara : c.loop) << icons[k] << " at " << c.steps;
            EXPECT_EQ(found[0].z, 1.1f);
        }
    }
}

// The large VARA moves one column per step, twice as fast as its icon, so step 28 gives 28 mod 18
// = 10 and column 18 - 10 = 8. The others still halve: step 21 gives 10, which wraps to 0.
TEST(PetSelectScene, LargePictureOfTheHoveredPetFades) {
    const struct {
        // Highlights 1 to 4 scale the alpha by 51 each, so 2 gives 102 and 4 gives 204. The values
        // 0, 5 and -1 all give the full 255.
        int32_t hovered, steps, highlight;
        std::optional<Item> want;
    } cases[] = {
        {1, 12, 0, S("IMAGE_VARA", 6, 280, 85, 5.2f)},  // 12 mod 18: 18 - 12
        {1, 9, 0, S("IMAGE_VARA", 9, 280, 85, 5.2f)},
        {1, 28, 0, S("IMAGE_VARA", 8, 280, 85, 5.2f)},
        {0, 15, 2, S("IMAGE_DEVUZU", 7, 280, 90, 5.2f, 102)},
        {2, 21, 1, S("IMAGE_DUROR", 0, 280, 90, 5.2f, 51)},
        {3, 0, 4, S("IMAGE_ZEZOR", 0, 280, 90, 5.2f, 204)},
        {4, 3, 5, S("IMAGE_VOZO", 1, 280, 90, 5.2f)},
        {4, 3, -1, S("IMAGE_VOZO", 1, 280, 90, 5.2f)},
        {7, 0, 2, std::nullopt},
        {-1, 0, 0, std::nullopt},
    };
    // Full names are matched, so the small icons, which have "SCL" in theirs, stay out of the
    // result.
    const std::vector<std::string> pictures = {"IMAGE_DEVUZU", "IMAGE_VARA", "IMAGE_DUROR",
                                               "IMAGE_ZEZOR", "IMAGE_VOZO"};
    for (const auto& c : cases) {
        PetSelectState s = pet_select();
        s.hovered = c.hovered;
        s.steps = c.steps;
        s.highlight = c.highlight;
        std::vector<Item> got;
        for (const Item& i : items(pet_select_scene(s, std::nullopt, false, FontSet{})))
            if (std::find(pictures.begin(), pictures.end(), i.image) != pictures.end()) got.push_back(i);
        std::vector<Item> want;
        if (c.want) want.push_back(*c.want);
        EXPECT_EQ(got, want) << "hovered " << c.hovered;
    }
}

TEST(PetSelectScene, CanvasesInTheirOrder) {
    FontSet fonts;
    const auto c = five_canvases();
    PetSelectState s = pet_select();
    // Slot 7 has no large picture but does have a cached description here, which separates the
    // two.
    s.hovered = 7;
    s.highlight = 2;
    s.chosen_count = 1;
    EXPECT_TRUE(pet_select_scene(s, std::nullopt, false, fonts).bitmaps.empty());

    fonts.pet_select_background = c[0];
    fonts.pet_info_cache[7] = c[1];
    // This entry and the one under the empty text are decoys: neither matches the state, so c[4]
    // must not turn up in any of the lists below.
    fonts.pet_info_cache[2] = c[4];
    fonts.more_pets_cache["Choose 2 more pets"] = c[2];
    fonts.more_pets_cache[""] = c[4];
    // Empty rectangles are enough, since the scene places the dialog at a fixed (143, 142)
    // whatever they hold. That is the same offset the real rectangles include.
    fonts.yes_no_cache = finwhirl::app::YesNoCanvas{c[3], Rect{}, Rect{}};
    const Placed frame{c[0], 0, 0, 5.0f, {}};
    const Placed label{c[2], 0, 0, 5.4f, {}};
    // The description darkens with the fading picture, even for a pet
    // without a picture.
    EXPECT_EQ(placed(pet_select_scene(s, std::nullopt, false, fonts)),
              (std::vector<Placed>{frame, {c[1], 0, 0, 5.3f, {102, 102, 102}}, label}));

    // With the highlight at 0 the tint returns to its default. The dialog comes last and at depth
    // 30, above everything else in the list.
    s.highlight = 0;
    s.confirm_open = true;
    EXPECT_EQ(placed(pet_select_scene(s, std::nullopt, false, fonts)),
              (std::vector<Placed>{frame, {c[1], 0, 0, 5.3f, {}}, label, {c[3], 143, 142, 30.0f, {}}}));

    // No hovered slot: no description; a label not composed: none.
    s.hovered = -1;
    s.confirm_open = false;
    // One more pet would be left to choose, and no label for that is in the cache; the scene skips
    // it and composes nothing itself.
    s.chosen_count = 2;
    EXPECT_EQ(placed(pet_select_scene(s, std::nullopt, false, fonts)), (std::vector<Placed>{frame}));
}

// The pet buttons, drawn under the frame, show through its holes.
TEST(PetSelectScene, ButtonsShowThroughTheFrame) {
    FontSet fonts = screen_fonts();
    PetSelectState s = pet_select();
    // Needed for the frame: without the composed background the buttons would be seen whether or
    // not the holes are right.
    compose_pet_select(fonts, s, screen_bank());

    PixelImage strip = vexo::new_pixel_image(320, 80);
    // One colour per look, in column order, so a pixel of the final picture tells both that the
    // hole is open and which look was chosen.
    const Pixel looks[4] = {{1, 1, 200, 255}, {2, 200, 2, 255}, {200, 3, 3, 255}, {200, 200, 4, 255}};
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 320; ++x) strip.pixels[y * 320 + x] = looks[x / 80];
    finwhirl::app::SpriteSheets sheets;
    // The button strip is the only sheet supplied, cut into four cells of 80 x 80. The other
    // sprites in the scene have no sheet here, and the pixels below show the buttons uncovered.
    sheets.sheets["IMAGE_PETBUTTON"] = finwhirl::app::SpriteSheet{
        std::make_shared<const PixelImage>(strip), 80, 80, 4, 1};

    const PixelImage frame = finwhirl::app::compose_frame(
        pet_select_scene(s, IPoint{60, 100}, false, fonts), sheets);
    EXPECT_EQ(at(frame, 60, 100), looks[3]);  // slot 0, under the cursor
    // Slot 1 spans rows 124 to 203 and slot 4 rows 373 to 452, so x 60 falls well inside their
    // holes.
    EXPECT_EQ(at(frame, 60, 130), looks[1]);  // slot 1, found
    EXPECT_EQ(at(frame, 60, 400), looks[0]);  // slot 4, empty
    EXPECT_EQ(at(frame, 25, 41), kBack);      // the hole's clear border
    // In the gap between the inner slots and the right grid, so the opaque frame shows and not a
    // button.
    EXPECT_EQ(at(frame, 418, 300), kBack);
}

}  // namespace
