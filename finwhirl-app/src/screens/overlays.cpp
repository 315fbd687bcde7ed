// The board's canvases: the shop-bar labels, hint, tank label, money, chooser and message dialogs.
#include "finwhirl_app/screens/overlays.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "finwhirl_app/startup/loading.hpp"
#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/screens/between_levels_canvases.hpp"
#include "render/text_detail.hpp"

namespace finwhirl::app {

using detail::saturate_i32;
using finwhirl::Board;
using vexo::PixelImage;
using vexo::Rect;

namespace {

// Colour multipliers, red in the lowest byte.
constexpr uint32_t kChooserTitleColour = 0x00FFFF;  // (255, 255, 0)
constexpr uint32_t kHintFace = 0x5AFAB4;            // (180, 250, 90)
constexpr uint32_t kHintOutline = 0x004B00;         // (0, 75, 0)
constexpr uint32_t kAlertFace = 0x3232FF;           // (255, 50, 50)
constexpr uint32_t kAlertOutline = 0x141464;        // (100, 20, 20)

// Every message gets a canvas of this width, so the scene can place it at a fixed x of 90 and keep
// it centred on column 320 (90 + 460 / 2).
constexpr int32_t kHintWidth = 460;

// A canvas side from a computed length, within 0 to kMaxCanvasSide.
uint32_t side(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, kMaxCanvasSide)); }

// The item indexes the array unchecked, so callers pass a real shop item.
bool shows(const Board& b, finwhirl::ShopItem item) { return b.shop_bar.shown[item]; }

// --- Labels ------------------------------------------------------------------

void cache_label(FontSet& fonts, const std::optional<BitmapFont>& font, const std::string& text) {
    // Labels are keyed by their text, so two items at the same price share one canvas. Items
    // without a price yield an empty text, which is dropped here and so never enters the cache.
    if (text.empty() || !font || fonts.label_cache.count(text) != 0) return;
    fonts.label_cache.emplace(text, share_canvas(text_canvas(*font, text)));
}

// Fills the label cache with the texts the shop bar will look up in this frame. The same helpers
// build the keys here and there, so a change to a text's form reaches both sides.
void update_labels(FontSet& fonts, const Board& b) {
    // For the key "#5" only "5" is drawn. The mark stays in the key because this canvas uses the
    // outline font, while the other labels in the same map use the small and the label font.
    if (const auto key = food_quantity_key(b); key && fonts.outline_font &&
                                               fonts.label_cache.count(*key) == 0) {
        fonts.label_cache.emplace(*key, share_canvas(text_canvas(*fonts.outline_font, key->substr(1))));
    }
    for (const std::string& price : counter_labels(b)) cache_label(fonts, fonts.small_font, price);
    if (const auto help = help_arrow_text(b)) {
        cache_label(fonts, fonts.label_font, std::string(help->first_text));
        cache_label(fonts, fonts.label_font, std::string(help->second_text));
    }
}

// --- Hint line, tank label, money ---------------------------------------------

PixelImage compose_hint_line(const std::array<BitmapFont, 2>& message_fonts, std::string_view text,
                             bool alert) {
    // Both passes share one origin, measured with the outline font, so the face falls inside its
    // outline. The outline must be drawn first or it would cover the face.
    const BitmapFont& outline = message_fonts[0];
    const BitmapFont& face = message_fonts[1];
    PixelImage canvas =
        vexo::new_pixel_image(kHintWidth, side(int64_t{font_max_ascent(outline)} + 6));
    // A text 200 wide starts at (460 - 200) / 2 + 2 = 132.
    const int64_t x = (kHintWidth - int64_t{text_width(outline, text)}) / 2 + 2;
    const int64_t y = int64_t{outline.layer.ascent} + 3;
    detail::draw_text_at(outline, canvas, text, x, y, alert ? kAlertOutline : kHintOutline);
    detail::draw_text_at(face, canvas, text, x, y, alert ? kAlertFace : kHintFace);
    return canvas;
}

// Recomposes only when the text or the alert flag changes; the flag counts because it picks the
// colours. The line's timer and blinking are not part of the test, since the scene decides on each
// frame whether the canvas shows.
void update_hint_line(FontSet& fonts, const Board& b) {
    const finwhirl::MessageLine& line = b.hint_line;
    const auto& cached = fonts.message_cache;
    if (cached && cached->text == line.line_text && cached->alert == line.alert) return;
    // Without fonts nothing is stored, so the canvas is composed on the first call after they
    // arrive.
    if (!fonts.message_fonts) return;
    fonts.message_cache = MessageCanvas{line.line_text, line.alert,
                                        share_canvas(compose_hint_line(*fonts.message_fonts,
                                                                line.line_text, line.alert))};
}

void update_status(FontSet& fonts, const Board& b) {
    if (!fonts.status_font) return;
    // The test for a missing canvas covers the first call, when the remembered tank and level do
    // not yet describe a drawn label.
    if (!fonts.tank_label_canvas || fonts.label_tank != b.tank || fonts.label_level != b.level) {
        const std::string text = "Tank " + std::to_string(b.tank) + "-" + std::to_string(b.level);
        fonts.label_tank = b.tank;
        fonts.label_level = b.level;
        fonts.tank_label_canvas = share_canvas(text_canvas(*fonts.status_font, text));
    }
    // Compared apart from the tank label, because money can change while the tank and level stay
    // the same.
    if (!fonts.money_canvas || fonts.money_amount != b.money) {
        fonts.money_amount = b.money;
        fonts.money_canvas = share_canvas(text_canvas(*fonts.status_font, std::to_string(b.money)));
    }
}

// --- Pet-transform chooser ----------------------------------------------------

// The top-left corner of PetId n's button: down the left side, along the
// bottom, up the right side.
std::pair<int32_t, int32_t> chooser_button(int32_t n) {
    // PetIds 0 to 6 go down from y 120 to 420 in steps of 50.
    if (n < 7) return {10, 120 + 50 * n};
    // PetIds 7 to 17 run from x 62 (52 * 7 - 302) to x 582 (52 * 17 - 302).
    if (n < 18) return {52 * n - 302, 420};
    // PetId 18 sits at y 370 (1270 - 900), one step above the corner button of PetId 17, and later
    // ids climb from there.
    return {582, 1270 - 50 * n};
}

// Paints the whole chooser as one screen-sized canvas, from back to front. A missing button
// picture gives no canvas at all, while a missing pet icon only leaves that pet's button bare.
std::optional<PixelImage> compose_chooser(const std::array<BitmapFont, 3>& dialog_fonts,
                                          const std::array<bool, finwhirl::PET_SLOTS>& offered,
                                          const ImageBank& images) {
    const PixelImage* pet_button = images.find_image("IMAGE_PETBTNU");
    const PixelImage* strip = images.find_image("IMAGE_DIALOGBUTTON");
    if (!pet_button || !strip) return std::nullopt;

    constexpr int32_t W = 640, H = 480;
    PixelImage canvas = vexo::new_pixel_image(W, H);
    // Pixels are stored row by row and the index is not checked, so x must stay below W and y
    // below H.
    auto at = [&](int32_t x, int32_t y) -> vexo::Pixel& {
        return canvas.pixels[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    };

    // The veil around the window of columns 70 to 569 and rows 70 to 409.
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            if (x < 70 || x > 569 || y < 70 || y > 409) at(x, y) = vexo::Pixel{0, 0, 0, 176};
        }
    }
    // The frames of the screen and of the window; both ends of each line
    // included.
    constexpr vexo::Pixel white{255, 255, 255, 255};
    // The frames come after the veil because they lie partly on it: the screen's edges, and the
    // window's right line at column 570 and bottom line at row 410, are veiled pixels that turn
    // white here.
    for (int32_t x = 0; x < W; ++x) at(x, 0) = at(x, H - 1) = white;
    for (int32_t y = 0; y < H; ++y) at(0, y) = at(W - 1, y) = white;
    for (int32_t x = 70; x <= 570; ++x) at(x, 70) = at(x, 410) = white;
    for (int32_t y = 70; y <= 410; ++y) at(70, y) = at(570, y) = white;

    const BitmapFont& title = dialog_fonts[0];
    const std::string_view heading = "REVOVO CHANGE-O";
    detail::draw_text_at(title, canvas, heading, (W - int64_t{text_width(title, heading)}) / 2,
                         int64_t{title.layer.ascent} + 5, kChooserTitleColour);

    const Rect clip{0, 0, W, H};
    for (int32_t n = 0; n < finwhirl::PET_SLOTS; ++n) {
        // A pet that is not offered leaves its place empty; the others do not move up, since the
        // position comes from the PetId itself.
        if (!offered[static_cast<size_t>(n)]) continue;
        const auto [x, y] = chooser_button(n);
        draw_picture(canvas, *pet_button, x, y, clip);
        const std::string icon_id = "IMAGE_" + std::string(PET_NAMES[static_cast<size_t>(n)]);
        if (const PixelImage* icon = images.find_icon(icon_id)) {
            draw_picture(canvas, *icon, x + 5, y + 5, clip);
        }
    }

    // Centred on column 320: 270 + 100 / 2.
    const Rect cancel{270, 30, 100, 33};
    draw_strip_button(canvas, *strip, 0, cancel, dialog_fonts[2], "CANCEL", kButtonLabelColour);
    return canvas;
}

// Keeps one composed chooser, keyed by the set of offered pets.
void update_chooser(FontSet& fonts, const Board& b, const ImageBank& images) {
    // State 2 is the one in which the scene leaves the chooser out. The cached canvas is kept
    // meanwhile, so a later opening with the same offer needs no new composition.
    if (b.chooser_state == 2 || !fonts.dialog_fonts) return;
    if (fonts.chooser_cache && fonts.chooser_cache->offered == b.chooser_offered) return;
    auto canvas = compose_chooser(*fonts.dialog_fonts, b.chooser_offered, images);
    // Nothing is cached on failure, so the next call tries again.
    if (!canvas) return;
    fonts.chooser_cache = ChooserCanvas{b.chooser_offered, share_canvas(std::move(*canvas))};
}

// --- Board dialogs ------------------------------------------------------------

struct ComposedDialog {
    PixelImage canvas;
    Rect button;  // on screen
};

// Lays the dialog out in a fixed order: the title gives the width, the width wraps the body, and
// the number of lines gives the height. Without the dialog or button picture there is no result.
std::optional<ComposedDialog> compose_board_dialog(const std::array<BitmapFont, 3>& dialog_fonts,
                                                   const BoardDialogText& text,
                                                   const ImageBank& images) {
    const PixelImage* dialog = images.find_image("IMAGE_DIALOG");
    const PixelImage* strip = images.find_image("IMAGE_DIALOGBUTTON");
    if (!dialog || !strip) return std::nullopt;
    const BitmapFont& f0 = dialog_fonts[0];
    const BitmapFont& f1 = dialog_fonts[1];
    const BitmapFont& f2 = dialog_fonts[2];
    const int64_t bh = strip->height;
    const int64_t dh = dialog->height;

    // The size follows the title and the wrapped body; fonts of absurd
    // metrics meet the canvas limit instead of asking for a huge canvas.
    const int64_t W = std::min<int64_t>(
        std::max<int64_t>(int64_t{text_width(f0, text.title)} + 150, 348), kMaxCanvasSide);
    // A title 200 wide gives W = 350 and lines of at most 274; a title 100 wide falls back to the
    // minimum of 348, with lines of 272.
    const std::vector<std::string> lines = wrap_text(f1, text.body, saturate_i32(W - 76));
    const int64_t n = static_cast<int64_t>(lines.size());
    const int64_t line_height = font_line_height(f1);
    // With a title line of 30, three body lines of 15 and a button 33 high, the sum is 30 + 45 +
    // 33 + 69 = 177. A dialog picture 200 high would ask for at least 133 + 10 = 143, so 177
    // stands.
    const int64_t H = std::min<int64_t>(
        std::max(int64_t{font_line_height(f0)} + n * line_height + bh + 69, 2 * dh / 3 + 10),
        kMaxCanvasSide);

    PixelImage canvas =
        dialog_face(*dialog, f0, f1, saturate_i32(W), saturate_i32(H), text.title, lines);
    // The button keeps 36 pixels from the left, right and bottom edges: at W = 348 it spans x 36
    // up to 312.
    const Rect button{36, saturate_i32(H - bh - 36), saturate_i32(W - 72), saturate_i32(bh)};
    draw_strip_button(canvas, *strip, 0, button, f2, "Click to Continue", kButtonLabelColour);

    // The button was drawn in canvas coordinates; adding the position at which the scene places
    // the dialog turns them into screen coordinates.
    const Rect on_screen{saturate_i32(int64_t{button.x} + BOARD_DIALOG_X),
                         saturate_i32(int64_t{button.y} + BOARD_DIALOG_Y), button.width,
                         button.height};
    return ComposedDialog{std::move(canvas), on_screen};
}

void update_board_dialog(FontSet& fonts, const Board& b, const ImageBank& images) {
    const auto state = static_cast<uint8_t>(b.level_state);
    // 255 stands for no dialog. Canvas and button go together, so no button area outlives its
    // dialog.
    if (state == 255) {
        fonts.board_dialog_state = 255;
        fonts.board_dialog_canvas.reset();
        fonts.board_dialog_button.reset();
        return;
    }
    // An unchanged state keeps its canvas, and the size test guards the lookup in BOARD_DIALOGS
    // below.
    if (state == fonts.board_dialog_state || state >= BOARD_DIALOGS.size() || !fonts.dialog_fonts) {
        return;
    }
    auto composed = compose_board_dialog(*fonts.dialog_fonts, BOARD_DIALOGS[state], images);
    if (!composed) return;
    // The state is recorded only once composing has succeeded. Set earlier, it would make the test
    // above skip every retry after a missing picture.
    fonts.board_dialog_state = state;
    fonts.board_dialog_canvas = share_canvas(std::move(composed->canvas));
    fonts.board_dialog_button = composed->button;
}

}  // namespace

// "MAX" is decided before the price is read, so a food upgrade at its limit (quantity 9, quality
// 2) shows it whatever its price. A price below 1 gives an empty label.
std::string counter_label(const Board& b, finwhirl::ShopItem item) {
    if ((item == finwhirl::ITEM_FOOD_QUANTITY && b.food_quantity > 8) ||
        (item == finwhirl::ITEM_FOOD_QUALITY && b.food_quality > 1)) {
        return "MAX";
    }
    // This must precede the lookup, which would otherwise read past the prices.
    if (item >= finwhirl::SHOP_ITEMS) return {};
    const int32_t price = b.shop_bar.prices[item];
    if (price < 1) return {};
    std::string label = "$";
    label += std::to_string(price);
    return label;
}

// Entries may be empty, for shown items without a price; the label cache skips those.
std::vector<std::string> counter_labels(const Board& b) {
    std::vector<std::string> out;
    for (int item = 0; item < finwhirl::SHOP_ITEMS; ++item) {
        const auto i = static_cast<finwhirl::ShopItem>(item);
        if (shows(b, i)) out.push_back(counter_label(b, i));
    }
    return out;
}

// The steps are tested in order and the first active one wins, so at most one arrow shows at a
// time. The two texts are views of string literals and stay valid after the return.
std::optional<HelpArrowText> help_arrow_text(const Board& b) {
    constexpr std::string_view first = "Click here to";
    if (b.reveal_steps[0]) return HelpArrowText{40, first, 65, 95, "buy fish!", 83, 107};
    if (b.reveal_steps[1]) return HelpArrowText{460, first, 485, 95, "buy egg piece!", 480, 107};
    if (b.reveal_steps[2] && b.tank == 1 && b.level == 2) {
        return HelpArrowText{110, first, 135, 95, "upgrade!", 152, 107};
    }
    return std::nullopt;
}

// Names the quantity that the next purchase would give: at quantity 3 the key is "#4". From 9 on
// there is no next step, and the counter label reads "MAX" instead.
std::optional<std::string> food_quantity_key(const Board& b) {
    if (!shows(b, finwhirl::ITEM_FOOD_QUANTITY) || b.food_quantity >= 9) return std::nullopt;
    std::string key = "#";
    key += std::to_string(int64_t{b.food_quantity} + 1);
    return key;
}

void build_board_overlay(FontSet& fonts, const Board& b, const ImageBank& images) {
    update_labels(fonts, b);
    update_hint_line(fonts, b);
    update_status(fonts, b);
    update_chooser(fonts, b, images);
    // This text never changes, so one canvas serves as soon as the font is there.
    if (!fonts.revovo_canvas && fonts.label_font) {
        fonts.revovo_canvas = share_canvas(text_canvas(*fonts.label_font, "Revovo"));
    }
    update_board_dialog(fonts, b, images);
}

// Prepares the canvases of the current screen and must run before its scene is built, which only
// looks them up. Mode and screen are separate values; if the screen does not hold the state that
// the mode calls for, nothing is composed.
void build_overlay(FontSet& fonts, const finwhirl::GameFlow& flow, const ImageBank& images) {
    switch (flow.mode) {
        case finwhirl::FlowMode::Playing:
            if (const auto* board = std::get_if<Board>(&flow.screen)) {
                build_board_overlay(fonts, *board, images);
            }
            return;
        case finwhirl::FlowMode::LevelComplete:
            if (const auto* state = std::get_if<finwhirl::LevelCompleteState>(&flow.screen)) {
                compose_level_complete(fonts, *state, images);
            }
            return;
        case finwhirl::FlowMode::PetSelect:
            if (const auto* state = std::get_if<finwhirl::PetSelectState>(&flow.screen)) {
                compose_pet_select(fonts, *state, images);
            }
            return;
        case finwhirl::FlowMode::Title:
        case finwhirl::FlowMode::PreviewEnd:
            return;
    }
}

}  // namespace finwhirl::app
