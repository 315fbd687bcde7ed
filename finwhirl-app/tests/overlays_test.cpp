/*
 * Checks how a Board turns into the text and pictures shown over the tank: label strings, cached
 * text canvases, the hint line, the chooser and the board dialogs. A typical test fills a FontSet
 * with fixture fonts, calls build_board_overlay with a Board and an ImageBank, and reads back the
 * caches left in the FontSet. That FontSet is the state carried from frame to frame, so a second
 * call on the same one shows what is reused, recomposed or dropped. Equal canvas handles mean the
 * same canvas was kept, while comparing dereferenced canvases compares pixels. The last tests go
 * through build_overlay, which depends on the flow's mode, and collect_input, which relies on the
 * button rectangle the overlay stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/profile.hpp"
#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/screens/input.hpp"
#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/screens/overlays.hpp"
#include "gendata/game_fonts.hpp"
#include "text_fixtures.hpp"

namespace {

using finwhirl::Board;
using finwhirl::LevelState;
using finwhirl::ShopItem;
using finwhirl::app::BitmapFont;
using finwhirl::app::build_board_overlay;
using finwhirl::app::build_overlay;
using finwhirl::app::counter_label;
using finwhirl::app::counter_labels;
using finwhirl::app::FontSet;
using finwhirl::app::help_arrow_text;
using finwhirl::app::HelpArrowText;
using finwhirl::app::ImageBank;
using finwhirl::app::SharedCanvas;
using finwhirl::app::text_canvas;
using finwhirl::app::text_width;
using text_fixtures::sized_font;
using text_fixtures::at;
using text_fixtures::solid;
using vexo::Pixel;
using vexo::PixelImage;
using vexo::Rect;

constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kVeil{0, 0, 0, 176};
constexpr Pixel kDialogBorder{40, 60, 120, 255};
constexpr Pixel kButtonFrame{80, 80, 80, 255};  // the left third of "IMAGE_DIALOGBUTTON"
constexpr Pixel kPetButton{50, 0, 50, 255};
constexpr Pixel kDevuzuIcon{0, 200, 200, 255};

// Every role with a font of its own size, so that a canvas tells which font
// drew it.
FontSet all_fonts() {
    // The caches and composed canvases keep their initial, empty state, so the first build on this
    // set has to compose whatever it can.
    FontSet fonts;
    fonts.status_font = sized_font(12);
    fonts.dialog_fonts = std::array<BitmapFont, 3>{sized_font(15), sized_font(10), sized_font(12)};
    fonts.small_font = sized_font(8);
    fonts.outline_font = sized_font(13);
    fonts.label_font = sized_font(11);
    fonts.message_fonts = std::array<BitmapFont, 2>{sized_font(14), sized_font(9)};
    return fonts;
}

// The menu pictures ("IMAGE_DIALOG" 60 x 300, the button strip 33 high),
// the pet button and DEVUZU's icon.
ImageBank bank() {
    ImageBank images = text_fixtures::menu_bank();
    images.image_map["IMAGE_PETBTNU"] = solid(46, 46, kPetButton);
    images.icon_map["IMAGE_DEVUZU"] = solid(40, 40, kDevuzuIcon);
    return images;
}

// A board whose shop shows the given items at the given prices.
Board shop_board(std::vector<std::pair<ShopItem, int32_t>> items) {
    Board b;
    // Slots are numbered in list order, not by item: {{11, 150}, {0, 100}} puts item 11 in slot 0
    // and item 0 in slot 1. That lets a test tell item order from slot order.
    uint64_t slot = 0;
    for (const auto& [item, price] : items) {
        b.shop_bar.bar_slot[item] = slot++;
        b.shop_bar.prices[item] = price;
        b.shop_bar.shown[item] = true;
    }
    return b;
}

// Gives a pointer to the cached handle, or null when the key is absent. One dereference gives the
// handle, for checking reuse; two give the pixels. The pointer refers into the cache, so copy the
// handle if it must outlast a later build.
const SharedCanvas* label(const FontSet& fonts, const std::string& key) {
    const auto it = fonts.label_cache.find(key);
    return it == fonts.label_cache.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Price labels and the help arrow

TEST(CounterLabel, PricesAndLimits) {
    // Item 3 turns to MAX at food quantity 9 and item 2 at food quality 2; otherwise a positive
    // price prints with a dollar sign and zero or less gives an empty string. The last row is the
    // largest int32_t, which must print in full.
    const struct {
        ShopItem item;
        int32_t price, quantity, quality;
        std::string label;
    } cases[] = {
        {0, 100, 1, 0, "$100"},
        {0, 25, 1, 0, "$25"},
        {0, 1, 1, 0, "$1"},
        {0, 0, 1, 0, ""},
        {0, -5, 1, 0, ""},
        {3, 300, 8, 0, "$300"},
        {3, 300, 9, 0, "MAX"},
        {3, 0, 12, 0, "MAX"},  // the limit wins over an empty price
        {2, 200, 1, 1, "$200"},
        {2, 200, 1, 2, "MAX"},
        {2, 200, 9, 0, "$200"},  // each limit belongs to its own item
        {3, 300, 1, 2, "$300"},
        {11, 2147483647, 1, 0, "$2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new board per case keeps one row's price and limits from reaching the next. The item
        // is never marked as shown, because counter_label answers for any item it is asked about;
        // leaving out hidden items is the work of counter_labels.
        Board b;
        b.shop_bar.prices[c.item] = c.price;
        b.food_quantity = c.quantity;
        b.food_quality = c.quality;
        EXPECT_EQ(counter_label(b, c.item), c.label);
    }
}

TEST(CounterLabel, OnlyShownItemsInItemOrder) {
    // The items are listed as 11, 0, 3, 2 so that slot order and item order differ. The result
    // goes 0, 2, 3, 11: item 2 keeps its place with an empty label because its price is 0, and
    // item 3 reads MAX because the quantity is 9.
    Board b = shop_board({{11, 150}, {0, 100}, {3, 300}, {2, 0}});
    b.shop_bar.prices[4] = 1000;  // priced but not shown
    b.food_quantity = 9;
    EXPECT_EQ(counter_labels(b), (std::vector<std::string>{"$100", "", "MAX", "$150"}));
}

// The steps are tried in order and the first one set decides, so all three set still gives the
// fish text. The third step counts only on tank 1, level 2: levels 1-3 and 2-2 give no arrow. The
// first two steps are not tied to that level, as the egg case on 2-4 shows.
TEST(HelpArrow, FirstRevealStepThatIsDone) {
    const HelpArrowText fish{40, "Click here to", 65, 95, "buy fish!", 83, 107};
    const HelpArrowText egg{460, "Click here to", 485, 95, "buy egg piece!", 480, 107};
    const HelpArrowText upgrade{110, "Click here to", 135, 95, "upgrade!", 152, 107};
    const struct {
        std::array<bool, 3> steps;
        int32_t tank, level;
        std::optional<HelpArrowText> expected;
    } cases[] = {
        {{false, false, false}, 1, 1, std::nullopt},
        {{true, false, false}, 1, 1, fish},
        {{true, true, true}, 1, 2, fish},
        {{false, true, false}, 2, 4, egg},
        {{false, true, true}, 1, 2, egg},
        {{false, false, true}, 1, 2, upgrade},
        {{false, false, true}, 1, 3, std::nullopt},
        {{false, false, true}, 2, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps[0] << c.steps[1] << c.steps[2] << " tank "
                                        << c.tank << "-" << c.level);
        Board b;
        b.reveal_steps = c.steps;
        b.tank = c.tank;
        b.level = c.level;
        EXPECT_EQ(help_arrow_text(b), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Labels

TEST(BoardOverlay, LabelsComposedOnceInTheirFonts) {
    FontSet fonts = all_fonts();
    const ImageBank images = bank();
    // The same price in two slots, a free item, and the food quantity.
    Board b = shop_board({{0, 100}, {3, 300}, {4, 100}, {5, 0}});
    // The quantity label names the next purchase, so a quantity of 1 asks for key "#2".
    b.food_quantity = 1;
    b.reveal_steps[0] = true;
    build_board_overlay(fonts, b, images);

    std::vector<std::string> keys;
    for (const auto& [key, canvas] : fonts.label_cache) keys.push_back(key);
    // Sorting makes the comparison independent of the cache's own iteration order. Five keys
    // remain: the two $100 slots share one entry, and the free item's empty label gets none.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"#2", "$100", "$300", "Click here to", "buy fish!"}));

    // Prices in the small font, the food quantity's number alone in the
    // outline font, the help texts in the label font.
    EXPECT_EQ(**label(fonts, "$100"), text_canvas(*fonts.small_font, "$100"));
    // The key carries a # that is not drawn. It keeps the quantity's canvas, made in the outline
    // font, apart from other labels in the one cache that all these fonts share.
    EXPECT_EQ(**label(fonts, "#2"), text_canvas(*fonts.outline_font, "2"));
    EXPECT_EQ(**label(fonts, "buy fish!"), text_canvas(*fonts.label_font, "buy fish!"));
    EXPECT_EQ(label(fonts, "2"), nullptr);

    // A later frame reuses every canvas; a new quantity adds its own.
    const SharedCanvas price = *label(fonts, "$100");
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(*label(fonts, "$100"), price);
    b.food_quantity = 8;
    build_board_overlay(fonts, b, images);
    ASSERT_NE(label(fonts, "#9"), nullptr);
    EXPECT_EQ(**label(fonts, "#9"), text_canvas(*fonts.outline_font, "9"));
    EXPECT_EQ(*label(fonts, "$100"), price);

    // A full quantity has no label of the next purchase; the price reads MAX.
    b.food_quantity = 9;
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(label(fonts, "#10"), nullptr);
    EXPECT_NE(label(fonts, "MAX"), nullptr);
}

// A label whose font is missing must leave no entry behind. An empty entry would look like a
// finished label, and the later frame that has the font would never compose it.
TEST(BoardOverlay, LabelsWaitForTheirFonts) {
    FontSet fonts = all_fonts();
    fonts.small_font.reset();
    fonts.outline_font.reset();
    Board b = shop_board({{0, 100}, {3, 300}});
    // The egg step supplies a label in the label font, which stays in place, so one missing font
    // is shown not to hold back labels that use another.
    b.reveal_steps[1] = true;
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_EQ(label(fonts, "$100"), nullptr);
    EXPECT_EQ(label(fonts, "#2"), nullptr);
    EXPECT_NE(label(fonts, "buy egg piece!"), nullptr);  // its font is there

    // Only the fonts change between the two builds; the board and the cache are the same. The "#2"
    // that then appears comes from the quantity a new Board starts with, since none is set here.
    fonts.small_font = sized_font(8);
    fonts.outline_font = sized_font(13);
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_NE(label(fonts, "$100"), nullptr);
    EXPECT_NE(label(fonts, "#2"), nullptr);
}

// ---------------------------------------------------------------------------
// Hint line, tank label, money

TEST(BoardOverlay, HintLineOutlineThenFace) {
    FontSet fonts = all_fonts();
    Board b;
    b.hint_line.line_text = "Feed";
    build_board_overlay(fonts, b, ImageBank{});
    ASSERT_TRUE(fonts.message_cache);
    EXPECT_EQ(fonts.message_cache->text, "Feed");
    EXPECT_FALSE(fonts.message_cache->alert);
    // Kept so that the later builds can be compared with it: the same handle means the canvas was
    // reused, a different one that it was composed again.
    const SharedCanvas first = fonts.message_cache->canvas;
    ASSERT_TRUE(first);
    // 460 wide, the outline font's tallest glyph (14) + 6 high.
    EXPECT_EQ(first->width, 460u);
    EXPECT_EQ(first->height, 20u);

    // Both fonts draw at one pen, centred by the outline font's width, on
    // the baseline 14 + 3: the outline's glyphs from row 3, the face's
    // (9 high) from row 8 over them.
    const int32_t x = (460 - text_width(fonts.message_fonts->at(0), "Feed")) / 2 + 2;
    const Pixel outline{0, 75, 0, 255};
    const Pixel face{180, 250, 90, 255};
    // The rows probed are the edges of each band. With the baseline at 17 the face starts at 17 -
    // 9 = 8, so row 7 is the last to show the outline alone, row 16 is the last drawn and row 17
    // is clear again.
    EXPECT_EQ(at(*first, x, 3), outline);
    EXPECT_EQ(at(*first, x, 7), outline);
    EXPECT_EQ(at(*first, x, 8), face);
    EXPECT_EQ(at(*first, x, 16), face);
    EXPECT_EQ(at(*first, x, 17), kClear);
    EXPECT_EQ(at(*first, x - 1, 10), kClear);
    EXPECT_EQ(at(*first, x, 2), kClear);

    // Unchanged: the same canvas. The alert flag alone: the alien colours.
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_EQ(fonts.message_cache->canvas, first);
    // The text stays "Feed", so a cache compared by text alone would keep the old colours. The
    // alert flag has to be part of the comparison too.
    b.hint_line.alert = true;
    build_board_overlay(fonts, b, ImageBank{});
    const SharedCanvas alert = fonts.message_cache->canvas;
    EXPECT_NE(alert, first);
    EXPECT_TRUE(fonts.message_cache->alert);
    EXPECT_EQ(at(*alert, x, 3), (Pixel{100, 20, 20, 255}));
    EXPECT_EQ(at(*alert, x, 8), (Pixel{255, 50, 50, 255}));

    // The timer does not count: the text is the same.
    b.hint_line.timer = 0;
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_EQ(fonts.message_cache->canvas, alert);

    // An empty line is an empty canvas of the same size.
    b.hint_line.line_text.clear();
    build_board_overlay(fonts, b, ImageBank{});
    const PixelImage& empty = *fonts.message_cache->canvas;
    EXPECT_EQ(empty.width, 460u);
    EXPECT_EQ(empty.height, 20u);
    EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(),
                            [](const Pixel& p) { return p == kClear; }));
}

// Each of the two canvases is remade when the numbers behind it change and kept when they don't.
// Money is drawn as a plain number with its sign, without the dollar sign that the prices carry.
TEST(BoardOverlay, TankLabelAndMoneyFollowTheBoard) {
    FontSet fonts = all_fonts();
    const BitmapFont& status = *fonts.status_font;
    Board b;
    b.tank = 1;
    b.level = 2;
    b.money = -35;  // paid with coins still flying
    build_board_overlay(fonts, b, ImageBank{});
    ASSERT_TRUE(fonts.tank_label_canvas);
    ASSERT_TRUE(fonts.money_canvas);
    EXPECT_EQ(*fonts.tank_label_canvas, text_canvas(status, "Tank 1-2"));
    EXPECT_EQ(*fonts.money_canvas, text_canvas(status, "-35"));
    EXPECT_EQ(fonts.money_amount, -35);

    const SharedCanvas tank = fonts.tank_label_canvas;
    const SharedCanvas money = fonts.money_canvas;
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_EQ(fonts.tank_label_canvas, tank);
    EXPECT_EQ(fonts.money_canvas, money);

    b.level = 3;
    b.money = 10000;
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_EQ(*fonts.tank_label_canvas, text_canvas(status, "Tank 1-3"));
    EXPECT_EQ(*fonts.money_canvas, text_canvas(status, "10000"));

    // Tank and level 0 with money 0, before any canvas: composed, though the
    // cache's numbers already match.
    FontSet fresh = all_fonts();
    // Tank and level are left at their initial 0. A check that only compares numbers would find
    // nothing to do here and leave both canvases unset, so a missing canvas must itself be a
    // reason to compose.
    Board zero;
    zero.money = 0;
    build_board_overlay(fresh, zero, ImageBank{});
    ASSERT_TRUE(fresh.tank_label_canvas);
    ASSERT_TRUE(fresh.money_canvas);
    // The status font of the first set can stand in for the fresh one's, because all_fonts gives
    // both the same size.
    EXPECT_EQ(*fresh.tank_label_canvas, text_canvas(status, "Tank 0-0"));
    EXPECT_EQ(*fresh.money_canvas, text_canvas(status, "0"));
}

TEST(BoardOverlay, InstallWithoutTheHintOutlineFont) {
    // The fonts as files, one of them missing.
    const auto dir = std::filesystem::path(DUZE_TEST_BINARY_DIR) / "overlays_no_outback";
    // Clears what an earlier run may have left: a failing ASSERT returns from the test before the
    // cleanup at its end.
    std::filesystem::remove_all(dir);
    gendata::write_fonts(dir);
    // The hint line needs both of its fonts, so losing this one file leaves the whole
    // message_fonts pair unset. The rest of the set still loads, and the tank label, the money and
    // "Revovo" are composed as usual.
    std::filesystem::remove(dir / "data/ContinuumBold14outback.txt");
    FontSet fonts = finwhirl::app::load_font_set(dir);
    ASSERT_FALSE(fonts.message_fonts);

    Board b;
    b.hint_line.line_text = "Hello";
    b.tank = 1;
    b.level = 1;
    build_board_overlay(fonts, b, ImageBank{});
    EXPECT_FALSE(fonts.message_cache);
    EXPECT_TRUE(fonts.tank_label_canvas);
    EXPECT_TRUE(fonts.money_canvas);
    EXPECT_TRUE(fonts.revovo_canvas);
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------
// "Revovo"

TEST(BoardOverlay, RevovoLabelMadeOnce) {
    FontSet fonts = all_fonts();
    fonts.label_font.reset();
    build_board_overlay(fonts, Board{}, ImageBank{});
    EXPECT_FALSE(fonts.revovo_canvas);

    fonts.label_font = sized_font(11);
    build_board_overlay(fonts, Board{}, ImageBank{});
    ASSERT_TRUE(fonts.revovo_canvas);
    EXPECT_EQ(*fonts.revovo_canvas, text_canvas(*fonts.label_font, "Revovo"));
    const SharedCanvas made = fonts.revovo_canvas;
    // The text never changes, so the canvas's presence is the only thing checked. Even a font of
    // another size doesn't bring a new one; code that swaps fonts would have to reset the canvas
    // itself.
    fonts.label_font = sized_font(20);
    build_board_overlay(fonts, Board{}, ImageBank{});
    EXPECT_EQ(fonts.revovo_canvas, made);
}

// ---------------------------------------------------------------------------
// Pet-transform chooser

TEST(BoardOverlay, ChooserWithoutOfferedPets) {
    FontSet fonts = all_fonts();
    Board b;
    // State 0 is one of the open states, as is 1 in the next test. State 2 counts as closed, and
    // so does the state a new Board starts in.
    b.chooser_state = 0;
    build_board_overlay(fonts, b, bank());
    ASSERT_TRUE(fonts.chooser_cache);
    const PixelImage& c = *fonts.chooser_cache->canvas;
    ASSERT_EQ(c.width, 640u);
    ASSERT_EQ(c.height, 480u);

    // The screen's frame, the veil, the window's frame and the clear window.
    const struct {
        int32_t x, y;
        Pixel expected;
    } probes[] = {
        {0, 0, kWhite},      {639, 479, kWhite},  {0, 240, kWhite},    {639, 240, kWhite},
        {320, 479, kWhite},  {1, 1, kVeil},       {638, 478, kVeil},   {69, 240, kVeil},
        {70, 70, kWhite},    {570, 70, kWhite},   {70, 410, kWhite},   {570, 410, kWhite},
        {320, 70, kWhite},   {320, 410, kWhite},  {70, 300, kWhite},   {570, 300, kWhite},
        {71, 71, kClear},    {569, 409, kClear},  {320, 240, kClear},  {571, 240, kVeil},
        {320, 411, kVeil},   {69, 70, kVeil},     {571, 410, kVeil},   {320, 69, kVeil},
        {10, 120, kVeil},    {582, 120, kVeil},   {62, 420, kVeil},  // no pet buttons
        {271, 31, kButtonFrame}, {369, 62, kButtonFrame}, {270, 29, kVeil},  {370, 40, kVeil},
    };
    for (const auto& p : probes) EXPECT_EQ(at(c, p.x, p.y), p.expected) << p.x << "," << p.y;

    // The title, centred in yellow, its glyphs from row 5.
    const BitmapFont& f0 = fonts.dialog_fonts->at(0);
    const int32_t tx = (640 - text_width(f0, "REVOVO CHANGE-O")) / 2;
    EXPECT_EQ(at(c, tx, 5), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(at(c, tx, 4), kVeil);
    EXPECT_EQ(at(c, tx - 1, 10), kVeil);

    // CANCEL by the button label rule.
    const BitmapFont& f2 = fonts.dialog_fonts->at(2);
    const Rect box{270, 30, 100, 33};
    // The label's left edge is the box's centre less half the text width, moved 2 to the left. The
    // board dialog's button is checked with the same rule further down.
    const int32_t lx = box.x + (box.width - text_width(f2, "CANCEL")) / 2 - 2;
    const int32_t ly = box.y + (box.height + finwhirl::app::label_offset(f2)) / 2 - f2.layer.ascent;
    EXPECT_EQ(at(c, lx, ly), (Pixel{255, 255, 100, 255}));
    EXPECT_EQ(at(c, lx - 1, ly), kButtonFrame);
}

TEST(BoardOverlay, ChooserButtonsAroundTheWindow) {
    FontSet fonts = all_fonts();
    Board b;
    b.chooser_state = 1;
    // These ids are the ends of the three runs around the window. Ids 0 to 6 go down the left side
    // in steps of 50, 7 to 17 along the bottom in steps of 52, and 18 to 23 up the right side. Id
    // 17 is at 62 + 10 * 52 = 582, and id 23 at 370 - 5 * 50 = 120.
    for (int n : {0, 6, 7, 17, 18, 23}) b.chooser_offered[static_cast<size_t>(n)] = true;
    ImageBank images = bank();
    const Pixel zirazi{200, 100, 0, 255};
    images.icon_map["IMAGE_ZIRAZI"] = solid(40, 40, zirazi);
    images.icon_map["IMAGE_VARA"] = solid(40, 40, kWhite);  // not offered
    build_board_overlay(fonts, b, images);
    ASSERT_TRUE(fonts.chooser_cache);
    // The offer is stored beside the canvas, which is what a later frame compares to decide
    // whether to compose again.
    EXPECT_EQ(fonts.chooser_cache->offered, b.chooser_offered);
    const PixelImage& c = *fonts.chooser_cache->canvas;
    const struct {
        int n, x, y;
    } buttons[] = {{0, 10, 120}, {6, 10, 420}, {7, 62, 420}, {17, 582, 420}, {18, 582, 370},
                   {23, 582, 120}};
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.n);
        // The button is 46 x 46, so offsets 0 and 45 are its opposite corners and must show the
        // button itself, not the icon.
        EXPECT_EQ(at(c, button.x, button.y), kPetButton);
        EXPECT_EQ(at(c, button.x + 45, button.y + 45), kPetButton);
        // Only DEVUZU's and ZIRAZI's icons are in the bank; the others show
        // the bare button.
        const Pixel icon = button.n == 0 ? kDevuzuIcon : button.n == 23 ? zirazi : kPetButton;
        EXPECT_EQ(at(c, button.x + 5, button.y + 5), icon);
    }
    // With the probe at offset 5 this fixes the icon's place: 40 pixels from 5 to 44, leaving a
    // border of the button around it.
    EXPECT_EQ(at(c, 10 + 44, 120 + 44), kDevuzuIcon);
    EXPECT_EQ(at(c, 10, 170), kVeil);   // PetId 1 not offered
    EXPECT_EQ(at(c, 114, 420), kVeil);  // PetId 8 not offered
}

TEST(BoardOverlay, ChooserCacheFollowsTheOffer) {
    FontSet fonts = all_fonts();
    const ImageBank images = bank();
    Board b;
    build_board_overlay(fonts, b, images);
    EXPECT_FALSE(fonts.chooser_cache);  // closed

    b.chooser_state = 0;
    b.chooser_offered[3] = true;
    build_board_overlay(fonts, b, images);
    ASSERT_TRUE(fonts.chooser_cache);
    const SharedCanvas first = fonts.chooser_cache->canvas;
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(fonts.chooser_cache->canvas, first);

    // One more offered pet makes the stored offer differ from the board's, so the canvas is
    // replaced although the chooser stayed open.
    b.chooser_offered[4] = true;
    build_board_overlay(fonts, b, images);
    EXPECT_NE(fonts.chooser_cache->canvas, first);
    EXPECT_TRUE(fonts.chooser_cache->offered[4]);

    // Closed, the last canvas stays whatever the offer becomes.
    const SharedCanvas last = fonts.chooser_cache->canvas;
    // Closing neither drops nor recomposes the canvas, even with the offer emptied. Whoever draws
    // the chooser must therefore go by its state and not by whether a canvas exists.
    b.chooser_state = 2;
    b.chooser_offered.fill(false);
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(fonts.chooser_cache->canvas, last);
}

// Without one of its pictures or the dialog fonts, nothing is cached. A half-made canvas stored
// here would match the offer on the next frame and stay.
TEST(BoardOverlay, ChooserNeedsItsFontsAndPictures) {
    Board b;
    b.chooser_state = 0;
    for (const char* missing : {"IMAGE_PETBTNU", "IMAGE_DIALOGBUTTON"}) {
        SCOPED_TRACE(missing);
        FontSet fonts = all_fonts();
        ImageBank images = bank();
        images.image_map.erase(missing);
        build_board_overlay(fonts, b, images);
        EXPECT_FALSE(fonts.chooser_cache);
        // Tried again once the picture is there.
        build_board_overlay(fonts, b, bank());
        EXPECT_TRUE(fonts.chooser_cache);
    }
    FontSet fonts = all_fonts();
    fonts.dialog_fonts.reset();
    build_board_overlay(fonts, b, bank());
    EXPECT_FALSE(fonts.chooser_cache);
}

// ---------------------------------------------------------------------------
// Board dialogs

struct DialogLayout {
    // The size is that of the whole dialog in pixels; lines counts the body text after wrapping.
    int32_t width, height, lines;
};

// The size of a board dialog from its fonts and the pictures' heights.
DialogLayout layout(const FontSet& fonts, std::string_view title, std::string_view body,
                    int32_t button_height, int32_t dialog_height) {
    // The three dialog fonts are for the title, the body and the button label, in that order. Only
    // the first two affect the size.
    const auto& f = *fonts.dialog_fonts;
    // Titles up to 198 wide fit the least width of 348. The body wraps 76 narrower than the
    // dialog, so at 348 it gets 272.
    const int32_t w = std::max(text_width(f[0], title) + 150, 348);
    const auto n = static_cast<int32_t>(finwhirl::app::wrap_text(f[1], body, w - 76).size());
    // The text's height counts unless the picture asks for more. A picture of 300 rows gives at
    // least 2 * 300 / 3 + 10 = 210, one of 60 rows only 50. The multiplication comes before the
    // integer division, and the order matters for heights that 3 does not divide.
    const int32_t h = std::max(finwhirl::app::font_line_height(f[0]) +
                                   n * finwhirl::app::font_line_height(f[1]) + button_height + 69,
                               2 * dialog_height / 3 + 10);
    return {w, h, n};
}

TEST(BoardOverlay, BoardDialogLayoutAndButton) {
    // The body font of size 9 wraps the battle tip into three lines at 272,
    // two at 276.
    FontSet fonts = all_fonts();
    fonts.dialog_fonts->at(1) = sized_font(9);
    ImageBank images = bank();
    images.image_map["IMAGE_DIALOG"] = solid(60, 60, kDialogBorder);  // at least 50 high
    Board b;
    b.level_state = LevelState::BattleTip;
    build_board_overlay(fonts, b, images);
    // The state is the index of the dialog in BOARD_DIALOGS, here 3 for the battle tip; 255 stands
    // for no dialog.
    ASSERT_EQ(fonts.board_dialog_state, 3);
    ASSERT_TRUE(fonts.board_dialog_canvas);
    const PixelImage& c = *fonts.board_dialog_canvas;

    const std::string_view body = finwhirl::app::BOARD_DIALOGS[3].body;
    const DialogLayout l = layout(fonts, "BATTLE TIP", body, 33, 60);
    // This guards the test's own setup. If the body no longer wrapped into three lines, the size
    // would stop telling a wrap width of 272 from one of 276.
    ASSERT_EQ(l.lines, 3);
    ASSERT_GT(l.height, 50);  // the text decides the height
    EXPECT_EQ(c.width, 348u);  // a narrow title
    EXPECT_EQ(static_cast<int32_t>(c.height), l.height);
    // The button spans the dialog but 36 on each side, 36 above the bottom;
    // on screen it lies 143 and 142 further.
    const Rect button{179, l.height - 33 + 106, 276, 33};
    EXPECT_EQ(fonts.board_dialog_button, button);
    // The button's corners in the canvas's own coordinates: rows from height - 69 to height - 37,
    // which is 33 rows, and columns from 36 to 36 + 276 - 1 = 311. One column further on either
    // side is already the dialog.
    EXPECT_EQ(at(c, 36, l.height - 69), kButtonFrame);
    EXPECT_EQ(at(c, 311, l.height - 37), kButtonFrame);
    EXPECT_EQ(at(c, 35, l.height - 69), kDialogBorder);
    EXPECT_EQ(at(c, 312, l.height - 37), kDialogBorder);

    const auto& f = *fonts.dialog_fonts;
    // The title in yellow, its glyph tops at 15 - padding.
    const int32_t tx = (348 - 72 - text_width(f[0], "BATTLE TIP")) / 2 + 36;
    const int32_t ty = 15 - f[0].layer.ascent_padding;
    EXPECT_EQ(at(c, tx, ty), (Pixel{255, 200, 0, 255}));
    EXPECT_EQ(at(c, tx, ty - 1), kDialogBorder);
    // The body lines in white, each centred, one line height apart.
    const auto lines = finwhirl::app::wrap_text(f[1], body, 272);
    // The first body line hangs below the title by the title font's greatest ascent plus 30, less
    // the padding of both fonts. The later lines add whole line heights to it.
    const int32_t top = finwhirl::app::font_max_ascent(f[0]) - f[0].layer.ascent_padding -
                        f[1].layer.ascent_padding + 30;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const int32_t x = (348 - 76 - text_width(f[1], lines[i])) / 2 + 38;
        const int32_t y = top + static_cast<int32_t>(i) * finwhirl::app::font_line_height(f[1]);
        EXPECT_EQ(at(c, x, y), kWhite);
        EXPECT_EQ(at(c, x - 1, y), kDialogBorder);
        EXPECT_EQ(at(c, x, y - 1), kDialogBorder);
    }
    // "Click to Continue" by the button label rule.
    const Rect box{36, l.height - 69, 276, 33};
    const int32_t lx = box.x + (box.width - text_width(f[2], "Click to Continue")) / 2 - 2;
    const int32_t ly = box.y + (box.height + finwhirl::app::label_offset(f[2])) / 2 - f[2].layer.ascent;
    EXPECT_EQ(at(c, lx, ly), (Pixel{255, 255, 100, 255}));
}

TEST(BoardOverlay, BoardDialogSizes) {
    // The game's "IMAGE_DIALOG" of 300 rows keeps short dialogs 210 high; a
    // wide title widens the dialog and its button.
    FontSet fonts = all_fonts();
    Board b;
    b.level_state = LevelState::GameOver;
    build_board_overlay(fonts, b, bank());
    ASSERT_TRUE(fonts.board_dialog_canvas);
    EXPECT_EQ(fonts.board_dialog_canvas->width, 348u);
    EXPECT_EQ(fonts.board_dialog_canvas->height, 210u);
    // The stored rectangle is in screen coordinates: 210 - 69 + 142 = 283 down, and 36 + 143 = 179
    // across.
    EXPECT_EQ(fonts.board_dialog_button, (Rect{179, 283, 276, 33}));

    fonts.dialog_fonts->at(0) = sized_font(30);
    // Marks no dialog as composed, so the next build starts afresh with the larger title font.
    fonts.board_dialog_state = 255;
    b.level_state = LevelState::LastFishDied;
    build_board_overlay(fonts, b, bank());
    const auto& f = *fonts.dialog_fonts;
    const DialogLayout l =
        layout(fonts, "YOUR LAST FISH HAS DIED!", finwhirl::app::BOARD_DIALOGS[0].body, 33, 300);
    ASSERT_GT(l.width, 348);
    EXPECT_EQ(static_cast<int32_t>(fonts.board_dialog_canvas->width), l.width);
    EXPECT_EQ(static_cast<int32_t>(fonts.board_dialog_canvas->height), l.height);
    // The left edge stays at 179 for a wide dialog. Only the width follows, 36 less on each side,
    // and the top moves with the height.
    EXPECT_EQ(fonts.board_dialog_button, (Rect{179, l.height + 73, l.width - 72, 33}));
    EXPECT_EQ(l.width, text_width(f[0], "YOUR LAST FISH HAS DIED!") + 150);
}

// The state, the canvas and the button rectangle change together. Running has no dialog and clears
// all three, so the rectangle can't outlive the dialog it belongs to.
TEST(BoardOverlay, BoardDialogFollowsTheLevelState) {
    FontSet fonts = all_fonts();
    const ImageBank images = bank();
    Board b;
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(fonts.board_dialog_state, 255);
    EXPECT_FALSE(fonts.board_dialog_canvas);
    EXPECT_FALSE(fonts.board_dialog_button);

    b.level_state = LevelState::FirstDanger;
    build_board_overlay(fonts, b, images);
    const SharedCanvas danger = fonts.board_dialog_canvas;
    ASSERT_TRUE(danger);
    for (int i = 0; i < 3; ++i) build_board_overlay(fonts, b, images);
    EXPECT_EQ(fonts.board_dialog_canvas, danger);  // composed once while it stays

    b.level_state = LevelState::BattleTip;
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(fonts.board_dialog_state, 3);
    EXPECT_NE(fonts.board_dialog_canvas, danger);

    b.level_state = LevelState::Running;
    build_board_overlay(fonts, b, images);
    EXPECT_EQ(fonts.board_dialog_state, 255);
    EXPECT_FALSE(fonts.board_dialog_canvas);
    EXPECT_FALSE(fonts.board_dialog_button);

    b.level_state = LevelState::FirstDanger;
    build_board_overlay(fonts, b, images);
    ASSERT_TRUE(fonts.board_dialog_canvas);
    // The local handle still holds the first canvas after the cache has dropped it, so both exist
    // at once and a different handle proves a new composition. The pixels must still agree.
    EXPECT_NE(fonts.board_dialog_canvas, danger);  // composed again
    EXPECT_EQ(*fonts.board_dialog_canvas, *danger);
}

TEST(BoardOverlay, BoardDialogNeedsItsFontsAndPictures) {
    Board b;
    b.level_state = LevelState::OutOfMoney;
    for (const char* missing : {"IMAGE_DIALOG", "IMAGE_DIALOGBUTTON"}) {
        SCOPED_TRACE(missing);
        FontSet fonts = all_fonts();
        ImageBank images = bank();
        images.image_map.erase(missing);
        build_board_overlay(fonts, b, images);
        // The state must stay at 255 and not move to 5. Were it recorded without a canvas, the
        // next frame would take the dialog as done and never try again.
        EXPECT_EQ(fonts.board_dialog_state, 255);
        EXPECT_FALSE(fonts.board_dialog_canvas);
        EXPECT_FALSE(fonts.board_dialog_button);
        build_board_overlay(fonts, b, bank());
        EXPECT_EQ(fonts.board_dialog_state, 5);
    }
    FontSet fonts = all_fonts();
    fonts.dialog_fonts.reset();
    build_board_overlay(fonts, b, bank());
    EXPECT_EQ(fonts.board_dialog_state, 255);
}

// Ties composing to input: build_overlay stores the rectangle in the FontSet, and collect_input is
// given that same set. The overlay has to be built first, or there is no button to hit.
TEST(BoardOverlay, InputDismissesTheDialogOnItsButton) {
    // The rectangle stored for the input is where the scene shows the button.
    FontSet fonts = all_fonts();
    const ImageBank images = bank();
    finwhirl::GameFlow flow;
    flow.mode = finwhirl::FlowMode::Playing;
    Board b;
    b.level_state = LevelState::GameOver;
    b.stopped = true;
    flow.screen = b;
    build_overlay(fonts, flow, images);
    ASSERT_TRUE(fonts.board_dialog_button);
    const Rect r = *fonts.board_dialog_button;
    const finwhirl::app::MenuFonts menu_fonts = text_fixtures::menu_fonts();

    // The right and bottom edges are exclusive. For this dialog the button is 179,283 with size
    // 276 x 33, so 454,315 is the last pixel that dismisses it, while 178,283 and 179,316 miss.
    const struct {
        int32_t x, y;
        bool dismiss;
    } clicks[] = {{r.x, r.y, true},
                  {r.x + r.width - 1, r.y + r.height - 1, true},
                  {r.x - 1, r.y, false},
                  {r.x, r.y + r.height, false}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(testing::Message() << click.x << "," << click.y);
        finwhirl::app::WindowState window;
        // Half a pixel puts the pointer in the middle of the pixel, so the result doesn't hang on
        // how a position exactly on an edge is rounded.
        window.cursor = finwhirl::app::PointerPosition{click.x + 0.5, click.y + 0.5};
        window.left = finwhirl::app::ButtonEdges{false, true, false};
        finwhirl::app::Cursor cursor;
        // New for each click, so the count below is that of one click alone.
        finwhirl::FlowEvents queues;
        std::optional<int32_t> hovered;
        finwhirl::app::collect_input(&window, flow, fonts, menu_fonts, images, cursor, queues, hovered);
        EXPECT_EQ(queues.input_events.size(), click.dismiss ? 1u : 0u);
    }
}

TEST(BuildOverlay, OnlyThePlayingScreenComposesHere) {
    const ImageBank images = bank();
    finwhirl::GameFlow flow;
    Board b;
    // The board would bring up both a dialog and a hint line, so when nothing is composed in the
    // two other modes, the mode alone is the reason.
    b.level_state = LevelState::GameOver;
    b.hint_line.line_text = "Hi";
    flow.screen = b;
    for (const auto mode : {finwhirl::FlowMode::Title, finwhirl::FlowMode::PreviewEnd}) {
        flow.mode = mode;
        // A new set for each mode, so that nothing composed in one could be mistaken for the work
        // of the next.
        FontSet fonts = all_fonts();
        build_overlay(fonts, flow, images);
        EXPECT_FALSE(fonts.message_cache);
        EXPECT_FALSE(fonts.revovo_canvas);
        EXPECT_EQ(fonts.board_dialog_state, 255);
    }
    flow.mode = finwhirl::FlowMode::Playing;
    FontSet fonts = all_fonts();
    build_overlay(fonts, flow, images);
    EXPECT_TRUE(fonts.message_cache);
    // The same board now gives its dialog, the entry at index 1 for GameOver.
    EXPECT_EQ(fonts.board_dialog_state, 1);
}

}  // namespace
