// The main menu, the dialogs, the options dialog and button, and the end-of-preview screen.
#include "finwhirl_app/screens/menus.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "render/text_detail.hpp"

namespace finwhirl::app {

using detail::saturate_i32;
using vexo::PixelImage;
using vexo::Rect;

namespace {

// Colour multipliers, red in the lowest byte.
constexpr uint32_t kTipColour = 0x640000;          // (0, 0, 100)
constexpr uint32_t kBigHoverColour = 0xFFC8C8;     // (200, 200, 255)

// The full 640 by 480 screen, used as the clip when pictures are blended onto a screen-sized
// canvas.
constexpr Rect kScreenClip{0, 0, 640, 480};

// The state field doubles as the hover flag: kNoHover means that no button is singled out, and the
// key's index then has no meaning.
bool has_hover(const MenuKey& key) {
    return key.state != kNoHover;
}

// Kinds with several buttons, whose keys must also tell which button is meant. A new kind of that
// sort has to be listed here, or keys for its different buttons would compare equal and share one
// cached canvas.
bool pair_kind(MenuKind kind) {
    return kind == MenuKind::MainMenu || kind == MenuKind::QuitDialog ||
           kind == MenuKind::OptionsDialog || kind == MenuKind::LeaveDialog;
}

// The state that button i of a key's picture shows.
uint8_t state_of(const MenuKey& key, uint64_t i) {
    // Buttons other than the key's own get 0, which strip_frame maps to the first frame. A key
    // without hover gives 0 for all its buttons, so kNoHover never leaves this function as a frame
    // number.
    return has_hover(key) && key.index == i ? key.state : 0;
}

// The body cut at every "\n" (n breaks give n + 1 pieces).
std::vector<std::string_view> body_pieces(std::string_view body) {
    // The pieces are views into body and are valid only as long as its text is. "a\n\nb" gives
    // "a", "" and "b", and an empty body gives one empty piece, which counts as a blank line.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t nl = body.find('\n', start);
        if (nl == std::string_view::npos) {
            pieces.push_back(body.substr(start));
            return pieces;
        }
        pieces.push_back(body.substr(start, nl - start));
        start = nl + 1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

MenuKey hovered_menu_key(MenuKind kind, uint64_t index, ButtonState state) {
    return MenuKey{kind, index, static_cast<uint8_t>(state)};
}

MenuKey plain_menu_key(MenuKind kind) {
    return MenuKey{kind, 0, kNoHover};
}

// The index is fixed at 0, which suits kinds with one button, where menu_key_eq ignores it. For a
// kind in pair_kind the key would mean button 0.
MenuKey state_menu_key(MenuKind kind, ButtonState state) {
    return MenuKey{kind, 0, static_cast<uint8_t>(state)};
}

bool menu_key_eq(const MenuKey& a, const MenuKey& b) {
    if (a.kind != b.kind) return false;
    if (pair_kind(a.kind)) {
        // If either key lacks a hover, they match only when both do, whatever their indices: two
        // plain keys with indices 0 and 5 are equal.
        if (!has_hover(a) || !has_hover(b)) return has_hover(a) == has_hover(b);
        return a.index == b.index && a.state == b.state;
    }
    // This screen has no buttons and a single picture, so neither state nor index may split it
    // into several cache entries.
    if (a.kind == MenuKind::PreviewEndScreen) return true;
    return a.state == b.state;
}

size_t MenuKeyHash::operator()(const MenuKey& key) const {
    // Only what menu_key_eq compares goes in.
    size_t h = static_cast<size_t>(key.kind) * 0x9E3779B97F4A7C15ull;
    if (key.kind == MenuKind::PreviewEndScreen) return h;
    h ^= static_cast<size_t>(key.state) + 0x7F4A7C15ull + (h << 6) + (h >> 2);
    // Plain keys of one kind are equal whatever their index, so the index may enter the hash only
    // with a hover. Otherwise equal keys could land in different buckets and a cached canvas would
    // be missed.
    if (pair_kind(key.kind) && has_hover(key))
        h ^= std::hash<uint64_t>{}(key.index) + 0x9E3779B9ull + (h << 6) + (h >> 2);
    return h;
}

// ---------------------------------------------------------------------------
// Fonts, hit tests, labels

MenuFonts load_menu_fonts(FontFiles& files) {
    MenuFonts fonts;
    // The positions in MENU_FONT_FILES carry the meaning: 0 is the title font, 1 the body, 2 the
    // buttons and 3 the tips. Reordering that table swaps the fonts. The drawing functions test
    // the fonts they need before using them.
    fonts.title_font = files.get(MENU_FONT_FILES[0]);
    fonts.body_font = files.get(MENU_FONT_FILES[1]);
    fonts.button_font = files.get(MENU_FONT_FILES[2]);
    fonts.tip_font = files.get(MENU_FONT_FILES[3]);
    return fonts;
}

MenuFonts load_menu_fonts(const std::filesystem::path& data_dir, vexo::PathLookup* lookup) {
    FontFiles files(data_dir, lookup);
    return load_menu_fonts(files);
}

bool rect_holds(const Rect& rect, int32_t px, int32_t py) {
    // The left and top edges belong to the rectangle, the right and bottom edges do not: x 179
    // with width 276 holds 179 to 454. An empty rectangle holds nothing. The sums are made in 64
    // bits so that a rectangle near the int32_t limit cannot overflow.
    return rect.x <= px && int64_t{px} < int64_t{rect.x} + rect.width && rect.y <= py &&
           int64_t{py} < int64_t{rect.y} + rect.height;
}

ButtonState button_state(const Rect& rect, const Cursor& cursor, bool left_held) {
    // Inside is checked first because the cursor keeps its old coordinates after leaving the
    // window, and a button would otherwise stay lit.
    if (cursor.inside == 0 || !rect_holds(rect, cursor.x, cursor.y)) return ButtonState::Idle;
    return left_held ? ButtonState::Pressed : ButtonState::Hovered;
}

uint8_t main_menu_hit_test(int32_t x, int32_t y) {
    // The first box that holds the point wins, so table order decides where boxes overlap. 255 can
    // stand for a miss only while the table is too short to have that index.
    for (size_t i = 0; i < MAIN_MENU_BUTTONS.size(); ++i) {
        if (rect_holds(MAIN_MENU_BUTTONS[i].box, x, y)) return static_cast<uint8_t>(i);
    }
    return 255;
}

int32_t label_offset(const BitmapFont& font) {
    const int64_t a = font.layer.ascent;
    // Font metrics reduced to the height that centres a label. With ascent 18 and padding 2 this
    // is 18 - 3 - 2 - 1 = 12, and draw_button_label then puts the text (33 + 12) / 2 = 22 below
    // the top of a box 33 high.
    return saturate_i32(a - a / 6 - font.layer.ascent_padding - 1);
}

void draw_button_label(const BitmapFont& font, PixelImage& canvas, std::string_view label,
                       const Rect& box, uint32_t colour) {
    const int64_t w = text_width(font, label);
    // Centres the label and moves it 2 pixels left: a label 50 wide in a box 134 wide starts 42 -
    // 2 = 40 from the left edge. A label wider than its box spills over both sides, as nothing
    // shortens it.
    const int64_t x = box.x + (int64_t{box.width} - w) / 2 - 2;
    const int64_t y = box.y + (int64_t{box.height} + label_offset(font)) / 2;
    detail::draw_text_at(font, canvas, label, x, y, colour);
}

PixelImage strip_frame(const PixelImage& strip, uint8_t state) {
    // A strip holds three equal frames side by side, for states 0, 1 and 2. Multiplying before
    // dividing spreads the rounding: a strip 100 wide has frames at 0, 33 and 66, each 33 wide.
    // The 64-bit product may exceed 32 bits for large states, hence the cap.
    const uint64_t x = uint64_t{strip.width} * state / 3;
    return vexo::crop_image(strip, static_cast<uint32_t>(std::min<uint64_t>(x, UINT32_MAX)), 0,
                            strip.width / 3, strip.height);
}

void draw_strip_button(PixelImage& canvas, const PixelImage& strip, uint8_t state, const Rect& box,
                       const BitmapFont& font, std::string_view label, uint32_t colour) {
    // The picture goes first so that the label lies on top. Both are placed from box, so the label
    // stays centred whatever the size of the strip's frames.
    vexo::draw_image_box(canvas, strip_frame(strip, state), box);
    draw_button_label(font, canvas, label, box, colour);
}

void draw_picture(PixelImage& canvas, const PixelImage& picture, int32_t x, int32_t y, const Rect& clip) {
    // Blends the whole picture at its own size with white as the multiplier, which leaves its
    // colours as they are. Parts beyond the clip are not drawn.
    vexo::blit_blend(canvas, picture, Rect{0, 0, saturate_i32(picture.width), saturate_i32(picture.height)},
                     x, y, vexo::kWhite, clip);
}

// ---------------------------------------------------------------------------
// Dialogs

std::optional<int32_t> message_dialog_height(const MenuFonts& fonts, const ImageBank& images,
                                             std::string_view body, int32_t extra) {
    const PixelImage* dialog = images.find_image("IMAGE_DIALOG");
    // An empty result means that the dialog cannot be laid out. The hit-box functions pass it on,
    // and the input code then accepts a click anywhere instead of one on a button.
    if (!fonts.title_font || !fonts.body_font || !dialog) return std::nullopt;
    int64_t lines = 0;
    for (std::string_view piece : body_pieces(body)) {
        // 272 is the dialog width 348 less the 76 that dialog_box subtracts before wrapping. The
        // two must agree, or the height would be computed for a different number of lines than are
        // drawn. An empty piece still takes one line.
        lines += piece.empty() ? 1 : static_cast<int64_t>(wrap_text(*fonts.body_font, piece, 272).size());
    }
    // With a title line of 30, three body lines of 20 and an extra of 13, this is 13 + 30 + 60 +
    // 102 = 205. A dialog picture 150 high asks for at least 110, so 205 is the result.
    const int64_t text = int64_t{extra} + font_line_height(*fonts.title_font) +
                         lines * font_line_height(*fonts.body_font) + 102;
    const int64_t least = 2 * int64_t{dialog->height} / 3 + 10;
    return saturate_i32(std::max(text, least));
}

PixelImage dialog_face(const PixelImage& dialog, const BitmapFont& title_font,
                       const BitmapFont& body_font, int32_t width, int32_t height,
                       std::string_view title, const std::vector<std::string>& lines) {
    const BitmapFont& tf = title_font;
    const BitmapFont& bf = body_font;
    // Clamping before the cast matters: a negative side turned straight into an unsigned number
    // would ask for an enormous canvas.
    const auto side = [](int32_t v) {
        return static_cast<uint32_t>(std::clamp<int32_t>(v, 0, kMaxCanvasSide));
    };
    PixelImage canvas = vexo::new_pixel_image(side(width), side(height));
    vexo::draw_image_box(canvas, dialog, Rect{0, 0, width, height});

    const int64_t w = width;
    const int64_t a0 = tf.layer.ascent, p0 = tf.layer.ascent_padding;
    const int64_t a1 = bf.layer.ascent, p1 = bf.layer.ascent_padding;
    // Centres the title between margins of 36 on each side. At width 348 a title 100 wide starts
    // at 88 + 36 = 124. Long titles are not wrapped.
    detail::draw_text_at(tf, canvas, title, (w - 72 - text_width(tf, title)) / 2 + 36, a0 - p0 + 15,
                         kTitleColour);

    // The first body line is placed from the metrics of both fonts, so a taller title pushes the
    // body down. Each later line, blank ones included, adds one body line height.
    int64_t y = font_max_ascent(tf) - p0 + a1 - p1 + 30;
    const int64_t line_height = font_line_height(bf);
    for (const std::string& line : lines) {
        detail::draw_text_at(bf, canvas, line, (w - 76 - text_width(bf, line)) / 2 + 38, y,
                             vexo::kWhite);
        y += line_height;
    }
    return canvas;
}

std::optional<PixelImage> dialog_box(const MenuFonts& fonts, const ImageBank& images, int32_t width,
                                     int32_t height, std::string_view title, std::string_view body) {
    const PixelImage* dialog = images.find_image("IMAGE_DIALOG");
    if (!fonts.title_font || !fonts.body_font || !dialog) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string_view piece : body_pieces(body)) {
        if (piece.empty()) {
            // A blank line is kept as an empty string, so that dialog_face steps down by the line
            // that message_dialog_height counted for it.
            lines.emplace_back();
            continue;
        }
        // 76 is twice the 38 pixel margin that dialog_face keeps around body lines, so a line
        // wrapped to this width fits between the margins.
        for (std::string& line : wrap_text(*fonts.body_font, piece, saturate_i32(int64_t{width} - 76))) {
            lines.push_back(std::move(line));
        }
    }
    return dialog_face(*dialog, *fonts.title_font, *fonts.body_font, width, height, title, lines);
}

bool dialog_button(const MenuFonts& fonts, const ImageBank& images, PixelImage& canvas,
                   const Rect& rect, std::string_view label, ButtonState state) {
    const PixelImage* strip = images.find_image("IMAGE_DIALOGBUTTON");
    // On failure the canvas is left untouched and false is returned. The callers then drop the
    // whole dialog instead of showing it without a button.
    if (!fonts.button_font || !strip) return false;
    draw_strip_button(canvas, *strip, static_cast<uint8_t>(state), rect, *fonts.button_font, label,
                      kButtonLabelColour);
    return true;
}

std::optional<PixelImage> two_button_dialog(const MenuFonts& fonts, const ImageBank& images,
                                            std::string_view title, std::string_view body,
                                            std::string_view first_label,
                                            std::string_view second_label, uint64_t hovered,
                                            uint8_t state) {
    // The extra 13 must equal the one in two_button_rects, since both derive the button row from
    // this height.
    const auto height = message_dialog_height(fonts, images, body, 13);
    if (!height) return std::nullopt;
    auto canvas = dialog_box(fonts, images, 348, *height, title, body);
    if (!canvas) return std::nullopt;
    // The kind is only a filler, as state_of looks at index and state alone. The leave dialog
    // passes through here too.
    const MenuKey key{MenuKind::QuitDialog, hovered, state};
    const int32_t top = saturate_i32(int64_t{*height} - 69);
    // Two buttons of 134 with a gap of 8 fill the 276 between the margins of 36: 36 to 170 and 178
    // to 312, in a dialog 348 wide.
    if (!dialog_button(fonts, images, *canvas, Rect{36, top, 134, 33}, first_label,
                       static_cast<ButtonState>(state_of(key, 0))) ||
        !dialog_button(fonts, images, *canvas, Rect{178, top, 134, 33}, second_label,
                       static_cast<ButtonState>(state_of(key, 1)))) {
        return std::nullopt;
    }
    return canvas;
}

std::optional<Rect> one_button_rect(const MenuFonts& fonts, const ImageBank& images,
                                    std::string_view body) {
    const auto height = message_dialog_height(fonts, images, body, 0);
    if (!height) return std::nullopt;
    // Screen position of the button that compose_pause_dialog draws at (36, height - 69). compose
    // puts the dialog at (143, 142), so x is 143 + 36 = 179 and y is 142 + height - 69 = height +
    // 73. Moving the dialog or the button means changing this too.
    return Rect{179, saturate_i32(int64_t{*height} + 73), 276, 33};
}

std::optional<std::pair<Rect, Rect>> two_button_rects(const MenuFonts& fonts,
                                                      const ImageBank& images,
                                                      std::string_view body) {
    const auto height = message_dialog_height(fonts, images, body, 13);
    if (!height) return std::nullopt;
    const int32_t y = saturate_i32(int64_t{*height} + 73);
    // The same shift applied to the two drawn buttons: 143 + 36 = 179 and 143 + 178 = 321.
    return std::pair{Rect{179, y, 134, 33}, Rect{321, y, 134, 33}};
}

std::array<Rect, 3> options_button_rects() {
    // The options dialog has a fixed height, so its boxes are constants: the drawn tops 225, 259
    // and 293 plus the dialog's own top of 26. They must change together with
    // compose_options_dialog.
    return {Rect{179, 251, 276, 33}, Rect{179, 285, 276, 33}, Rect{179, 319, 276, 33}};
}

// ---------------------------------------------------------------------------
// Menu canvases

namespace {

std::optional<PixelImage> compose_main_menu(const MenuFonts& fonts, const ImageBank& images,
                                            const MenuKey& key) {
    const PixelImage* screen = images.find_image("IMAGE_SELECTORSCREEN");
    if (!fonts.title_font || !fonts.body_font || !fonts.tip_font || !screen) return std::nullopt;
    // Works on a copy, because the picture in the image bank is the clean background for every
    // later menu canvas.
    PixelImage canvas = *screen;

    for (size_t id = 0; id < MAIN_MENU_BUTTONS.size(); ++id) {
        const MainMenuButton& button = MAIN_MENU_BUTTONS[id];
        const uint8_t s = state_of(key, id);
        // The first four buttons get a picture only while hovered or pressed; otherwise only their
        // label is drawn over the background. If that picture cannot be found, the label still
        // appears, whereas a missing strip for a later button gives up the whole menu.
        if (id < 4) {
            if (s != 0) {
                const PixelImage* picture =
                    images.find_image(s == 2 ? button.pressed_picture : button.picture);
                if (picture) draw_picture(canvas, *picture, button.box.x, button.box.y, kScreenClip);
            }
            draw_button_label(*fonts.title_font, canvas, button.label, button.box,
                              s != 0 ? kBigHoverColour : kMenuLabelColour);
        } else {
            const PixelImage* strip = images.find_image(button.picture);
            if (!strip) return std::nullopt;
            draw_strip_button(canvas, *strip, s, button.box, *fonts.body_font, button.label,
                              s != 0 ? vexo::kWhite : kMenuLabelColour);
        }
    }

    const PixelImage* bubble = images.find_image("IMAGE_SELECTORSPEECHBUBBLE");
    // The bubble is optional, and the index is checked against the tips before it is used, so a
    // button without a tip shows none.
    if (has_hover(key) && key.index < MAIN_MENU_TIPS.size() && bubble) {
        draw_picture(canvas, *bubble, 45, 20, kScreenClip);
        const BitmapFont& tip = *fonts.tip_font;
        const auto lines = wrap_text(tip, MAIN_MENU_TIPS[key.index], 214);
        const int64_t line_height = font_line_height(tip);
        // Centres the lines in a height of 60 that starts at 40. Two lines of 15 with ascent 12
        // give 15 + 12 + 40 = 67 for the first.
        int64_t y = (60 - line_height * static_cast<int64_t>(lines.size())) / 2 + tip.layer.ascent + 40;
        for (const std::string& line : lines) {
            detail::draw_text_at(tip, canvas, line, (214 - int64_t{text_width(tip, line)}) / 2 + 64,
                                 y, kTipColour);
            y += line_height;
        }
    }
    return canvas;
}

std::optional<PixelImage> compose_pause_dialog(const MenuFonts& fonts, const ImageBank& images,
                                               uint8_t state) {
    // The extra 0 matches one_button_rect, which on_board calls with the same PAUSE_BODY, so the
    // drawn button and its hit box stay together.
    const auto height = message_dialog_height(fonts, images, PAUSE_BODY, 0);
    if (!height) return std::nullopt;
    auto canvas = dialog_box(fonts, images, 348, *height, "GAME PAUSED", PAUSE_BODY);
    if (!canvas) return std::nullopt;
    const Rect button{36, saturate_i32(int64_t{*height} - 69), 276, 33};
    if (!dialog_button(fonts, images, *canvas, button, "Resume Game",
                       static_cast<ButtonState>(state))) {
        return std::nullopt;
    }
    return canvas;
}

std::optional<PixelImage> compose_options_button(const ImageBank& images, uint8_t state) {
    // Only states 1 and 2 have a picture. Any other state gives an empty result, which menu_canvas
    // hands on as no canvas.
    const char* id = state == 1 ? "IMAGE_OPTIONSBUTTON" : state == 2 ? "IMAGE_OPTIONSBUTTOND" : nullptr;
    if (!id) return std::nullopt;
    const PixelImage* picture = images.find_image(id);
    if (!picture) return std::nullopt;
    return *picture;
}

std::optional<PixelImage> compose_options_dialog(const MenuFonts& fonts, const ImageBank& images,
                                                 const MenuKey& key) {
    if (!fonts.body_font) return std::nullopt;
    // The size is fixed and the body empty, because the rows below are placed by hand. Only the
    // frame and the title come from dialog_box.
    auto canvas = dialog_box(fonts, images, 348, 362, "Options", "");
    if (!canvas) return std::nullopt;
    const BitmapFont& body = *fonts.body_font;
    const Rect clip{0, 0, 348, 362};

    draw_text(body, *canvas, "Music", 48, 78, vexo::kWhite);
    draw_text(body, *canvas, "Sound Fx", 48, 110, vexo::kWhite);

    const PixelImage* track = images.find_image("IMAGE_SLIDERTRACK");
    const PixelImage* thumb = images.find_image("IMAGE_SLIDERTHUMB");
    // If either picture is missing, both sliders are left out and the rest of the dialog is still
    // drawn.
    if (track && thumb) {
        // Both sliders show their thumb at the right end.
        for (int64_t row : {58, 90}) {
            const int64_t th = track->height;
            // The track is centred in a row 33 high: a track 9 high in the row at 58 starts at 58
            // + 12 = 70. It runs from 152 to 308, and the thumb's right edge is set on that same
            // 308.
            vexo::draw_image_box(*canvas, *track,
                                 Rect{152, saturate_i32(row + (33 - th) / 2), 156, saturate_i32(th)});
            draw_picture(*canvas, *thumb, saturate_i32(308 - int64_t{thumb->width}),
                         saturate_i32(row + (33 - int64_t{thumb->height}) / 2), clip);
        }
    }

    struct CheckBox {
        std::string_view label;
        int32_t x, y;
        bool checked;
    };
    // The checked flags are constants of this table, so the picture does not depend on any
    // setting. x and y place the box picture, and the label is offset from them by 43 and 24.
    constexpr CheckBox boxes[] = {
        {"Fullscreen", 33, 128, false},
        {"Custom Cursors", 161, 128, false},
        {"Hardware Acceleration", 33, 172, true},
    };
    for (const CheckBox& box : boxes) {
        const PixelImage* picture =
            images.find_image(box.checked ? "IMAGE_CHECKED" : "IMAGE_UNCHECKED");
        if (picture) draw_picture(*canvas, *picture, box.x, box.y, clip);
        draw_text(body, *canvas, box.label, box.x + 43, box.y + 24, vexo::kWhite);
    }

    constexpr std::string_view labels[] = {"Help", "Back to Main Menu", "OK"};
    constexpr int32_t tops[] = {225, 259, 293};
    // The loop index is the button index in the key, so labels, tops and options_button_rects must
    // keep the same order.
    for (uint64_t i = 0; i < 3; ++i) {
        if (!dialog_button(fonts, images, *canvas, Rect{36, tops[i], 276, 33}, labels[i],
                           static_cast<ButtonState>(state_of(key, i)))) {
            return std::nullopt;
        }
    }
    return canvas;
}

std::optional<PixelImage> compose_preview_end(const MenuFonts& fonts, const ImageBank& images) {
    const PixelImage* screen = images.find_image("IMAGE_SELECTORSCREEN");
    if (!fonts.title_font || !fonts.body_font || !screen) return std::nullopt;
    PixelImage canvas = *screen;
    auto dialog = dialog_box(fonts, images, 420, 200, "End of the Preview", "");
    if (!dialog) return std::nullopt;
    const BitmapFont& body = *fonts.body_font;
    constexpr std::string_view lines[] = {
        "Thanks for playing the DuzeVuvivovu v0.1.0 preview!",
        "Tank 1 is all this build plays.",
        "Tanks 2-5 and the other modes are coming.",
        "",
        "Click to return to the main menu.",
    };
    // The lines use a fixed step of 22, not the font's line height, and so fall at 70, 92, 114,
    // 136 and 158. The empty string takes its step as well and leaves a gap.
    int32_t y = 70;
    for (std::string_view line : lines) {
        detail::draw_text_at(body, *dialog, line, (420 - int64_t{text_width(body, line)}) / 2, y,
                             vexo::kWhite);
        y += 22;
    }
    // Centres the 420 by 200 dialog on the screen: (640 - 420) / 2 = 110 and (480 - 200) / 2 =
    // 140.
    draw_picture(canvas, *dialog, 110, 140, kScreenClip);
    return canvas;
}

// A finished picture with the screen position of its top left corner. An empty canvas means that a
// needed font or picture was missing or that the state has no picture.
struct Composed {
    std::optional<PixelImage> canvas;
    int32_t x = 0, y = 0;
};

Composed compose(const MenuFonts& fonts, const ImageBank& images, const MenuKey& key) {
    // The positions given here are part of the hit boxes in one_button_rect, two_button_rects and
    // options_button_rects, which repeat them as plain numbers. Moving a dialog here alone would
    // leave its buttons clickable at the old place.
    switch (key.kind) {
        case MenuKind::MainMenu:
            return {compose_main_menu(fonts, images, key), 0, 0};
        case MenuKind::QuitDialog:
            return {two_button_dialog(fonts, images, "Quit", QUIT_BODY, "QUIT", "CANCEL", key.index,
                                      key.state),
                    143, 142};
        case MenuKind::LeaveDialog:
            return {two_button_dialog(fonts, images, "Leave Game?", LEAVE_BODY, "LEAVE", "CANCEL",
                                      key.index, key.state),
                    143, 142};
        case MenuKind::PauseDialog:
            return {compose_pause_dialog(fonts, images, key.state), 143, 142};
        case MenuKind::OptionsButton:
            return {compose_options_button(images, key.state), 525, 3};
        case MenuKind::OptionsDialog:
            return {compose_options_dialog(fonts, images, key), 143, 26};
        case MenuKind::PreviewEndScreen:
            return {compose_preview_end(fonts, images), 0, 0};
    }
    return {};
}

}  // namespace

std::optional<MenuCanvas> menu_canvas(MenuFonts& fonts, const ImageBank& images, const MenuKey& key) {
    // The key holds neither fonts nor images, so a hit returns the stored canvas even if another
    // image bank is passed. The cache belongs to the MenuFonts object, and nothing in this
    // function removes entries.
    if (const auto it = fonts.canvas_cache.find(key); it != fonts.canvas_cache.end()) return it->second;
    Composed composed = compose(fonts, images, key);
    // A failure is not cached, so the next call with the same key tries to compose the canvas
    // again.
    if (!composed.canvas) return std::nullopt;
    MenuCanvas entry{share_canvas(std::move(*composed.canvas)), composed.x, composed.y};
    fonts.canvas_cache.emplace(key, entry);
    return entry;
}

}  // namespace finwhirl::app
