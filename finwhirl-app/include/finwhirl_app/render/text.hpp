#pragma once
// Bitmap-font text: the game's fonts (a descriptor under "data" with the
// layer image that holds its glyphs), the set of fonts by role with the
// caches of composed texts, and the text operations shared by the menus and
// the screen overlays. Text is 8-bit: every byte is one character, looked up
// unchanged in the glyph and kerning maps.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexo/font.hpp"
#include "vexo/image.hpp"
#include "vexo/resources.hpp"
#include "vexo/result.hpp"

namespace finwhirl::app {

// A composed picture shared, unchanged, by a cache and the frame's draw items.
using SharedCanvas = std::shared_ptr<const vexo::PixelImage>;

// A composed picture made shareable.
inline SharedCanvas share_canvas(vexo::PixelImage image) {
    return std::make_shared<const vexo::PixelImage>(std::move(image));
}

// The largest width or height of a canvas made from font metrics or text.
// Anything beyond it lies far outside the 640 x 480 screen; a font with
// absurd metrics gets a clipped canvas instead of a huge allocation.
inline constexpr int32_t kMaxCanvasSide = 2048;

// One font: the first layer of its descriptor and that layer's image.
struct BitmapFont {
    vexo::FontLayer layer;
    vexo::PixelImage layer_image;
};

// Why a font did not load. Nobody reports it: the font is simply absent.
struct FontLoadError {
    enum class Kind : uint8_t {
        Missing,        // detail: the descriptor path (not found, or unreadable)
        BadDescriptor,  // detail: the descriptor's error text
        NoLayer,        // the descriptor makes no layer
        BadImage,       // detail: the layer image's error text
    };
    Kind kind = Kind::Missing;
    std::string detail;

    bool operator==(const FontLoadError&) const = default;
};

// Loads the descriptor at `path` (such as "data/Pix118.txt", found ignoring
// case) and the image of its first layer, which lies in the descriptor's
// folder. The files are found through `lookup` when one is given.
vexo::Result<BitmapFont, FontLoadError> load_font(const std::filesystem::path& data_dir,
                                                  std::string_view path,
                                                  vexo::PathLookup* lookup = nullptr);

// The hint line as last composed.
struct MessageCanvas {
    std::string text;
    bool alert = false;
    SharedCanvas canvas;
};

// The pet-transform chooser as last composed, with the pets it offered.
struct ChooserCanvas {
    std::array<bool, 24> offered{};
    SharedCanvas canvas;
};

// The pet-selection question with the screen rectangles of its buttons.
struct YesNoCanvas {
    SharedCanvas canvas;
    vexo::Rect yes;
    vexo::Rect no;
};

// The game's fonts by role, with the canvases composed from them. A role
// that needs several fonts is present only when all of them loaded; the
// array keeps the order of the files below.
struct FontSet {
    std::optional<BitmapFont> status_font;                  // ContinuumBold12
    std::optional<std::array<BitmapFont, 3>> dialog_fonts;  // JungleFever15, 10, 12 outline
    std::optional<std::array<BitmapFont, 4>> screen_fonts;  // JungleFever17, 15, 12, 10 outline
    std::optional<BitmapFont> small_font;                   // Pix118
    std::optional<BitmapFont> outline_font;                 // ContinuumBold12outline
    std::optional<BitmapFont> label_font;                   // JungleFever10outline
    std::optional<std::array<BitmapFont, 2>> message_fonts;  // ContinuumBold14outback, 14

    // Composed canvases; an empty SharedCanvas is "none". The maps only grow.
    std::optional<MessageCanvas> message_cache;
    std::optional<ChooserCanvas> chooser_cache;
    uint8_t board_dialog_state = 255;  // the LevelState of board_dialog_canvas, 255 none
    SharedCanvas board_dialog_canvas;
    std::unordered_map<int32_t, SharedCanvas> pet_info_cache;
    std::unordered_map<std::string, SharedCanvas> more_pets_cache;
    std::unordered_map<std::string, SharedCanvas> label_cache;
    int32_t label_tank = 0;  // tank_label_cache: tank, level and canvas
    int32_t label_level = 0;
    SharedCanvas tank_label_canvas;
    int32_t money_amount = 0;  // money_cache: amount and canvas
    SharedCanvas money_canvas;
    SharedCanvas revovo_canvas;
    uint32_t level_complete_pet = 0;  // level_complete_cache: found pet and canvases
    std::optional<std::array<SharedCanvas, 5>> level_complete_canvases;
    SharedCanvas pet_select_background;
    std::optional<YesNoCanvas> yes_no_cache;
    std::optional<vexo::Rect> board_dialog_button;
};

// The descriptor files of each role, in load order.
inline constexpr std::string_view STATUS_FONT_FILE = "data/ContinuumBold12.txt";
inline constexpr std::array<std::string_view, 3> DIALOG_FONT_FILES = {
    "data/JungleFever15outline.txt", "data/JungleFever10outline.txt",
    "data/JungleFever12outline.txt"};
inline constexpr std::array<std::string_view, 4> SCREEN_FONT_FILES = {
    "data/JungleFever17outline.txt", "data/JungleFever15outline.txt",
    "data/JungleFever12outline.txt", "data/JungleFever10outline.txt"};
inline constexpr std::string_view SMALL_FONT_FILE = "data/Pix118.txt";
inline constexpr std::string_view OUTLINE_FONT_FILE = "data/ContinuumBold12outline.txt";
inline constexpr std::string_view LABEL_FONT_FILE = "data/JungleFever10outline.txt";
inline constexpr std::array<std::string_view, 2> MESSAGE_FONT_FILES = {
    "data/ContinuumBold14outback.txt", "data/ContinuumBold14.txt"};

// The fonts of a data folder by descriptor path, each file read and decoded
// once however many roles use it (the 10-point outline font serves three of
// the set's and the menus' body text); every user gets its own copy. The
// files are found through `lookup` (the start-up's), or given none through
// one of its own.
class FontFiles {
public:
    FontFiles(const std::filesystem::path& data_dir, vexo::PathLookup* lookup = nullptr);
    FontFiles(const FontFiles&) = delete;
    FontFiles& operator=(const FontFiles&) = delete;

    // The font of a descriptor, loaded by load_font on first use; none when
    // it does not load.
    std::optional<BitmapFont> get(std::string_view path);

private:
    std::filesystem::path dir_;
    vexo::PathLookup own_lookup_;
    vexo::PathLookup* lookup_;
    std::unordered_map<std::string, std::optional<BitmapFont>> loaded_;
};

// Loads every font of the set (each file on its own, whatever failed before);
// never fails: a font that does not load leaves its role absent.
FontSet load_font_set(FontFiles& files);
// The same from the data folder, the files found through `lookup` (or one
// made for the call).
FontSet load_font_set(const std::filesystem::path& data_dir, vexo::PathLookup* lookup = nullptr);

// ---- Metrics ----

// The kerning of the ordered byte pair, or none.
std::optional<int32_t> kerning_lookup(const BitmapFont& font, uint8_t first, uint8_t second);

// The largest offset_y + rect_height of the glyphs (0 without glyphs): the
// distance from a line's top to the lowest glyph bottom.
int32_t font_max_ascent(const BitmapFont& font);

// font_max_ascent plus the line-spacing offset.
int32_t font_line_height(const BitmapFont& font);

// The width of the text in pixels: the advances of its glyphs and the
// kerning of its pairs (missing glyphs and pairs count 0). Sums beyond the
// 32-bit range give the nearest limit.
int32_t text_width(const BitmapFont& font, std::string_view text);

// ---- Drawing ----

// Draws the text with its baseline at y, its pen starting at x, each glyph
// blended over the canvas with the colour multiplier (red in the lowest byte).
void draw_text(const BitmapFont& font, vexo::PixelImage& canvas, std::string_view text, int32_t x,
               int32_t y, uint32_t colour);

// Breaks the text greedily at spaces into lines no wider than `width` (a
// word wider than that is cut); every line takes at least one byte. Each
// line is turned into UTF-8 text (invalid sequences become U+FFFD) without
// its trailing white space. Line feeds are not breaks.
std::vector<std::string> wrap_text(const BitmapFont& font, std::string_view text, int32_t width);

// A new canvas holding the text in the font's own colours, with a margin of
// 4 pixels on every side: text_width + 8 wide (at least 1) and
// max(ascent + line_spacing_offset, 1) + 8 high, each at most kMaxCanvasSide.
// A glyph pixel replaces the canvas pixel only when its alpha is greater.
vexo::PixelImage text_canvas(const BitmapFont& font, std::string_view text);

}  // namespace finwhirl::app
