// The canvases of the level-complete and pet-selection screens.
#include "finwhirl_app/screens/between_levels_canvases.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "finwhirl_app/screens/menus.hpp"
#include "render/text_detail.hpp"

namespace finwhirl::app {

using detail::draw_text_at;
using detail::saturate_i32;
using vexo::PixelImage;
using vexo::Rect;

namespace {

// Composes the still pictures of the level-complete and pet-selection screens and stores them in
// the FontSet as shared canvases, which the scene code then places. compose_level_complete makes
// five canvases for one pet and remakes them when the pet changes. compose_pet_select fills its
// caches one by one, adding what the current state needs. Both leave early while required fonts
// are absent, so a later call can still do the work. Full-screen canvases are 640 by 480, so what
// is drawn on them uses screen coordinates.
constexpr uint32_t kBodyColour = 0xFFFFFF;

constexpr Rect kScreenClip{0, 0, 640, 480};
// The two boxes are places on a work canvas from which the buttons are cropped. They must not
// overlap: this one ends at row 444, just above the next at 445. The scene shows both crops at
// 186, 445.
constexpr Rect kPleaseWaitBox{186, 415, 264, 29};
constexpr Rect kContinueBox{186, 445, 264, 29};

int32_t height_of(const PixelImage& image) { return saturate_i32(image.height); }

PixelImage screen_canvas() { return vexo::new_pixel_image(640, 480); }

void draw_centred(const BitmapFont& font, PixelImage& canvas, std::string_view text, int64_t y,
                  uint32_t colour) {
    draw_text_at(font, canvas, text, centred_x(font, text), y, colour);
}

// The pet selection's frame; none unless all its pictures are there.
std::optional<PixelImage> pet_select_frame(const std::array<BitmapFont, 4>& f,
                                           const ImageBank& images) {
    const PixelImage* back = images.find_image("IMAGE_SCREENBACK");
    const PixelImage* title = images.find_image("IMAGE_SCREENTITLE");
    const PixelImage* title_hole = images.find_image("IMAGE_SCREENTITLEHOLE");
    const PixelImage* fish_box = images.find_image("IMAGE_FISHBOX");
    const PixelImage* fish_box_button = images.find_image("IMAGE_FISHBOXBUTTON");
    const PixelImage* hole = images.find_image("IMAGE_PETBUTTONHOLE");
    const PixelImage* button = images.find_image("IMAGE_MAINBUTTON");
    // Tested before anything is drawn, so no half-built frame is returned and the caller can try
    // again on a later call.
    if (!back || !title || !title_hole || !fish_box || !fish_box_button || !hole || !button)
        return std::nullopt;

    PixelImage canvas = screen_canvas();
    // The box reaches 5 pixels past every edge of the screen: -5 + 650 is 645 and -5 + 490 is 485.
    vexo::draw_image_box(canvas, *back, Rect{-5, -5, 650, 490});
    vexo::draw_image_box(canvas, *title, Rect{20, 0, 600, height_of(*title)});
    vexo::draw_image_box(canvas, *title_hole, Rect{524, 3, 82, height_of(*title_hole)});
    draw_picture(canvas, *fish_box, 216, 48, kScreenClip);
    draw_picture(canvas, *fish_box_button, 221, 243, kScreenClip);

    // The pet buttons, drawn under the frame by the scene, show through.
    for (int32_t slot = 0; slot < finwhirl::PET_COUNT; ++slot) {
        // Slot origins are not negative, so the loops below need to stop only at the right and
        // bottom edges.
        const PetSlotOrigin o = pet_slot_origin(slot);
        for (uint32_t r = 0; r < hole->height; ++r) {
            const int64_t y = int64_t{o.y} + r;
            if (y >= canvas.height) break;
            for (uint32_t c = 0; c < hole->width; ++c) {
                const int64_t x = int64_t{o.x} + c;
                if (x >= canvas.width) break;
                // The hole picture serves as a mask: where it is fully transparent the frame
                // stays, elsewhere the frame is opened.
                if (hole->pixels[size_t{r} * hole->width + c].a == 0) continue;
                // Only alpha is cleared. The canvas is row by row, so the origin of slot 0 at 25,
                // 41 is index 41 * 640 + 25 = 26265.
                canvas.pixels[static_cast<size_t>(y * canvas.width + x)].a = 0;
            }
        }
    }

    // Text and buttons come after the holes, so the clearing cannot cut into them.
    draw_text(f[0], canvas, "Choose Your Pets", 215, 25, kTitleColour);
    const int32_t bh = height_of(*button);
    draw_strip_button(canvas, *button, 0, Rect{225, 250, 186, bh}, f[3], "Click Here To Continue",
                kMenuLabelColour);
    draw_strip_button(canvas, *button, 0, Rect{525, 4, 80, bh}, f[3], "Menu", kMenuLabelColour);
    return canvas;
}

// The canvas that describes the pet of a slot: its name over its lines.
PixelImage pet_info_canvas(const BitmapFont& name_font, const BitmapFont& small_font,
                           int32_t slot) {
    const PetDescription& d = pet_description(slot);
    PixelImage canvas = screen_canvas();
    // The name is the title's first word. Without a space find gives npos, and substr then takes
    // the whole title.
    const std::string name = name_case(d.title.substr(0, d.title.find(' ')));
    draw_centred(name_font, canvas, name, 180, kTitleColour);
    for (size_t i = 0; i < d.line_count; ++i)
        draw_centred(small_font, canvas, d.lines[i], 200 + 15 * static_cast<int64_t>(i), kBodyColour);
    return canvas;
}

// An empty text leaves the canvas without writing, yet it is still cached, so the scene finds an
// entry for the empty label too.
PixelImage more_pets_canvas(const BitmapFont& small_font, const std::string& text) {
    PixelImage canvas = screen_canvas();
    draw_centred(small_font, canvas, text, 75, kBodyColour);
    if (!text.empty()) draw_centred(small_font, canvas, "to take to the next level", 90, kBodyColour);
    return canvas;
}

}  // namespace

const PetDescription& pet_description(int64_t pet) {
    // Static, because a reference to it is returned and must stay valid after the call.
    static constexpr PetDescription kNone{};
    if (pet < 0 || pet >= static_cast<int64_t>(PET_DESCRIPTIONS.size())) return kNone;
    return PET_DESCRIPTIONS[static_cast<size_t>(pet)];
}

// Lowers the ASCII capitals after the first byte, which is left as it is: "VARA" becomes "Vara".
// Other bytes pass unchanged.
std::string name_case(std::string_view text) {
    std::string out(text);
    for (size_t i = 1; i < out.size(); ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

int32_t centred_x(const BitmapFont& font, std::string_view text) {
    // A text 100 wide gives 550, half of it 275, and x 272. Text wider than 650 makes d negative:
    // at 653 it is -3, halved to -2 where plain division would give -1, so x is -5.
    const int64_t d = 650 - int64_t{text_width(font, text)};
    // Halving toward minus infinity.
    const int64_t half = d >= 0 ? d / 2 : -((-d + 1) / 2);
    return saturate_i32(half - 3);
}

PetSlotOrigin pet_slot_origin(int32_t slot) {
    constexpr int32_t kColumns[4] = {25, 119, 425, 519};
    if (slot < 0 || slot >= finwhirl::PET_COUNT) return {};
    int32_t x = 0, row = 0;
    if (slot < 20) {
        // The first 20 slots run down four columns of five. Slot 7 is column 1, row 2: x 119, y 41
        // + 166 = 207.
        x = kColumns[slot / 5];
        row = slot % 5;
    } else {
        // The later slots fill rows 3 and 4 of two middle columns, two to a column. Slot 20 is at
        // 226, 290 and slot 23 at 323, 373.
        x = slot < 22 ? 226 : 323;
        row = 3 + slot % 2;
    }
    return {x, 41 + 83 * row};
}

std::optional<YesNoCanvas> yes_no_dialog(const ImageBank& images,
                                         const std::array<BitmapFont, 3>& fonts,
                                         std::string_view title, std::string_view body) {
    const PixelImage* dialog = images.find_image("IMAGE_DIALOG");
    const PixelImage* button = images.find_image("IMAGE_DIALOGBUTTON");
    if (!dialog || !button) return std::nullopt;
    const BitmapFont& f0 = fonts[0];
    const BitmapFont& f1 = fonts[1];
    const BitmapFont& f2 = fonts[2];

    // A title 120 wide gives 270 and is raised to 348; one 250 wide gives 400.
    const int64_t w = std::min<int64_t>(
        std::max<int64_t>(int64_t{text_width(f0, title)} + 150, 348), kMaxCanvasSide);
    // Wrapping needs the final width and must precede the height, which depends on the number of
    // lines.
    const std::vector<std::string> lines = wrap_text(f1, body, static_cast<int32_t>(w - 76));
    const int64_t bh = button->height;
    const int64_t dh = dialog->height;
    const int64_t line_height = font_line_height(f1);
    // The larger of what the content needs and two thirds of the dialog picture plus 10. Three
    // lines of 15, a title line of 20 and a button of 29 need 176, but a picture 300 high raises
    // that to 210.
    const int64_t h = std::min<int64_t>(
        std::max<int64_t>(static_cast<int64_t>(lines.size()) * line_height + bh +
                              font_line_height(f0) + 82,
                          2 * dh / 3 + 10),
        kMaxCanvasSide);

    PixelImage canvas = dialog_face(*dialog, f0, f1, static_cast<int32_t>(w), static_cast<int32_t>(h),
                                    title, lines);

    // Two buttons, a gap of 8 and margins of 36 fill the width: at 348 each is 134 wide, starting
    // at 36 and 178 and ending at 312.
    const int64_t bw = (w - 80) / 2;
    YesNoCanvas out;
    // These rectangles are in screen coordinates, while box is in canvas coordinates. They differ
    // by 143, 142, where the scene places the dialog: 36 + 143 = 179 and -36 + 142 = 106. Moving
    // the dialog means changing both places.
    Rect* screen_rects[2] = {&out.yes, &out.no};
    constexpr std::string_view kLabels[2] = {"YES", "NO"};
    for (int64_t i = 0; i < 2; ++i) {
        const Rect box{saturate_i32(36 + i * (bw + 8)), saturate_i32(h - bh - 36), saturate_i32(bw),
                       saturate_i32(bh)};
        draw_strip_button(canvas, *button, 0, box, f2, kLabels[i], kButtonLabelColour);
        *screen_rects[i] = Rect{saturate_i32(179 + i * (bw + 8)), saturate_i32(h - bh + 106),
                                saturate_i32(bw), saturate_i32(bh)};
    }
    out.canvas = share_canvas(std::move(canvas));
    return out;
}

void compose_level_complete(FontSet& fonts, const finwhirl::LevelCompleteState& state,
                            const ImageBank& images) {
    const auto pet = static_cast<uint32_t>(state.pet);
    // Both tests are needed: the pet number means nothing until canvases exist, and existing
    // canvases may belong to another pet.
    if (fonts.level_complete_canvases && fonts.level_complete_pet == pet) return;
    if (!fonts.screen_fonts) return;
    const std::array<BitmapFont, 4>& f = *fonts.screen_fonts;
    const PetDescription& d = pet_description(state.pet);

    PixelImage title = screen_canvas();
    if (const PixelImage* strip = images.find_image("IMAGE_SCREENTITLE"))
        vexo::draw_image_box(title, *strip, Rect{20, 0, 600, height_of(*strip)});
    draw_text(f[0], title, "You have found:", 215, 25, kTitleColour);
    const PixelImage* hole = images.find_image("IMAGE_SCREENTITLEHOLE");
    const PixelImage* button = images.find_image("IMAGE_MAINBUTTON");
    // The hole and its button are drawn as a pair or not at all.
    if (hole && button) {
        vexo::draw_image_box(title, *hole, Rect{524, 3, 82, height_of(*hole)});
        draw_strip_button(title, *button, 0, Rect{525, 4, 80, height_of(*button)}, f[3], "Menu",
                    kMenuLabelColour);
    }

    // Name and description have canvases of their own because the scene brings them in at
    // different times, after ticks 140 and 170.
    PixelImage name = screen_canvas();
    draw_centred(f[1], name, d.title, 260, kTitleColour);

    PixelImage description = screen_canvas();
    for (size_t i = 0; i < d.line_count; ++i)
        draw_centred(f[3], description, d.lines[i], 300 + 20 * static_cast<int64_t>(i), kBodyColour);
    draw_text(f[3], description, "Your game has been saved.", 221, 390, kButtonLabelColour);

    PixelImage work = screen_canvas();
    // Without the button picture the two crops are still made, so the set keeps its five entries.
    if (button) {
        draw_strip_button(work, *button, 0, kPleaseWaitBox, f[2], "Please Wait...", kMenuLabelColour);
        draw_strip_button(work, *button, 0, kContinueBox, f[2], "Click Here to Continue", kMenuLabelColour);
    }
    const auto crop = [&](const Rect& r) {
        return share_canvas(vexo::crop_image(work, static_cast<uint32_t>(r.x), static_cast<uint32_t>(r.y),
                                      static_cast<uint32_t>(r.width),
                                      static_cast<uint32_t>(r.height)));
    };

    fonts.level_complete_pet = pet;
    // The scene picks these by index: 0 title, 1 name, 2 description, 3 waiting button, 4 continue
    // button. Keep the order in step with it.
    fonts.level_complete_canvases = std::array<SharedCanvas, 5>{
        share_canvas(std::move(title)), share_canvas(std::move(name)), share_canvas(std::move(description)),
        crop(kPleaseWaitBox), crop(kContinueBox)};
}

void compose_pet_select(FontSet& fonts, const finwhirl::PetSelectState& state,
                        const ImageBank& images) {
    if (!fonts.screen_fonts || !fonts.small_font) return;
    const std::array<BitmapFont, 4>& f = *fonts.screen_fonts;
    const BitmapFont& small = *fonts.small_font;

    // A failed attempt leaves the cache empty, so the dialog is tried again on the next call; once
    // made, it is kept. The background below follows the same rule.
    if (!fonts.yes_no_cache && fonts.dialog_fonts)
        fonts.yes_no_cache = yes_no_dialog(images, *fonts.dialog_fonts, MORE_PETS_TITLE, MORE_PETS_BODY);

    if (!fonts.pet_select_background) {
        if (auto frame = pet_select_frame(f, images)) fonts.pet_select_background = share_canvas(std::move(*frame));
    }

    // A negative value means no slot is hovered. Descriptions are made when a slot is first
    // hovered and then kept by slot number.
    const int32_t slot = state.hovered;
    if (slot >= 0 && !fonts.pet_info_cache.contains(slot))
        fonts.pet_info_cache.emplace(slot, share_canvas(pet_info_canvas(f[1], small, slot)));

    // A missing label becomes the empty string, the same key the scene uses for its lookup.
    std::string label = finwhirl::more_pets_label(state).value_or(std::string());
    if (!fonts.more_pets_cache.contains(label)) {
        // Made before the emplace because it reads label, which is then moved into the key.
        SharedCanvas canvas = share_canvas(more_pets_canvas(small, label));
        fonts.more_pets_cache.emplace(std::move(label), std::move(canvas));
    }
}

}  // namespace finwhirl::app
