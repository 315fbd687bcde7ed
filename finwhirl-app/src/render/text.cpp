// Bitmap-font text: loading the fonts, and measuring, wrapping and drawing texts.
#include "finwhirl_app/render/text.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "finwhirl_app/platform/os.hpp"
#include "finwhirl_app/startup/setup.hpp"
#include "render/text_detail.hpp"
#include "vexo/resources.hpp"

namespace finwhirl::app {

namespace fs = std::filesystem;

namespace detail {

// Loads bitmap fonts from descriptor files and uses them to measure, wrap and draw byte strings.
// load_font builds one font from a descriptor's first layer, FontFiles remembers results by path,
// and load_font_set fills the roles of a FontSet from it. Measuring and drawing share one pen
// rule, so widths agree with drawn positions: add the kerning of the byte pair, place the glyph,
// add its advance. A byte is looked up as a glyph code as it stands, without decoding UTF-8. Sums
// run in 64 bits and are brought back to 32 by the function below.
int32_t saturate_i32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Here y is the baseline, not the top: a glyph's first row lands at y - ascent + offset_y. With y
// 25, ascent 12 and offset_y 2 that is row 15.
void draw_text_at(const BitmapFont& font, vexo::PixelImage& canvas, std::string_view text,
                  int64_t x, int64_t y, uint32_t colour) {
    const auto& glyphs = font.layer.glyphs;
    if (text.empty() || glyphs.empty()) return;
    const vexo::Rect clip{0, 0, saturate_i32(canvas.width), saturate_i32(canvas.height)};
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    int64_t pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        // Kerning is added even when one byte of the pair has no glyph, just as extend_width does.
        // Moving it below the glyph test would make drawn text drift from its measured width.
        if (i > 0) pen += kerning_lookup(font, static_cast<uint8_t>(text[i - 1]), b).value_or(0);
        const auto it = glyphs.find(b);
        if (it == glyphs.end()) continue;
        const vexo::Glyph& g = it->second;
        const int64_t gx = x + pen + g.offset_x;
        const int64_t gy = y - font.layer.ascent + g.offset_y;
        // A glyph placed beyond the 32-bit range cannot meet any canvas.
        if (gx >= lo && gx <= hi && gy >= lo && gy <= hi) {
            vexo::blit_blend(canvas, font.layer_image,
                             vexo::Rect{g.rect_x, g.rect_y, g.rect_width, g.rect_height},
                             static_cast<int32_t>(gx), static_cast<int32_t>(gy), colour, clip);
        }
        pen += g.advance;
    }
}

namespace {

// The length of the UTF-8 sequence that starts at bytes[i], or 0 when the
// bytes from i on are not a valid sequence; `bad` then counts the bytes of
// the maximal invalid subpart (at least 1), which become one U+FFFD.
size_t utf8_sequence(std::string_view bytes, size_t i, size_t& bad) {
    const auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t b0 = at(i);
    // A byte that cannot start a sequence is replaced alone, so the caller advances by at least
    // one byte.
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t need = 0;
    // Narrowing the second byte is enough to refuse overlong forms (E0, F0), surrogates (ED) and
    // values above U+10FFFF (F4). Later bytes keep the full 80 to BF range.
    uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        // Input that ends inside a sequence is invalid; bad already covers the bytes accepted so
        // far.
        if (i + k >= bytes.size()) return 0;
        const uint8_t c = at(i + k);
        const uint8_t l = k == 1 ? lo : 0x80;
        const uint8_t h = k == 1 ? hi : 0xBF;
        if (c < l || c > h) return 0;
        // Counts the accepted prefix. For E2 82 41 the second byte passes and bad becomes 2, then
        // 41 fails: E2 82 turns into one U+FFFD and the 41 is read again as "A".
        bad = k + 1;
    }
    return need + 1;
}

}  // namespace

// The result can be longer than the input, since one bad byte becomes three, so the reserved size
// is just a starting point.
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t bad = 1;
        const size_t n = utf8_sequence(bytes, i, bad);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

// Works from the end, one code point per turn, and stops at the first that is not white space or
// when nothing is left. The step back over continuation bytes relies on valid UTF-8.
void trim_end_unicode_space(std::string& text) {
    while (!text.empty()) {
        // The last code point of valid UTF-8: back over continuation bytes.
        size_t start = text.size() - 1;
        while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        const auto lead = static_cast<uint8_t>(text[start]);
        uint32_t c = lead;
        const size_t n = text.size() - start;
        if (n > 1) {
            // Strips the length bits from the lead byte: the mask is 1F, 0F or 07 for 2, 3 or 4
            // bytes. For E3 80 80 the lead leaves 3, and two shifts by 6 give U+3000.
            c = lead & (0xFFu >> (n + 1));
            for (size_t k = start + 1; k < text.size(); ++k)
                c = (c << 6) | (static_cast<uint8_t>(text[k]) & 0x3Fu);
        }
        if (!is_white_space(c)) return;
        text.resize(start);
    }
}

}  // namespace detail

using detail::saturate_i32;

// ---------------------------------------------------------------------------
// Loading

namespace {

// Larger descriptors are taken as unreadable: the game's are a few kilobytes.
constexpr uintmax_t kMaxDescriptorBytes = 16u << 20;

// A descriptor, or none when it is not a regular file or cannot be read.
std::optional<std::vector<uint8_t>> read_bytes(const fs::path& file) {
    auto bytes = platform::read_file(file, kMaxDescriptorBytes);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

}  // namespace

// Steps run in order and the first failure decides the error kind. Missing carries the requested
// path; a bad descriptor or image carries the decoder's own message.
vexo::Result<BitmapFont, FontLoadError> load_font(const fs::path& data_dir, std::string_view path,
                                                  vexo::PathLookup* lookup) {
    using Kind = FontLoadError::Kind;
    const auto file = vexo::resolve_resource_path(data_dir, path, lookup);
    if (!file) return vexo::err(FontLoadError{Kind::Missing, std::string(path)});
    const auto bytes = read_bytes(*file);
    if (!bytes) return vexo::err(FontLoadError{Kind::Missing, std::string(path)});

    auto descriptor = vexo::parse_font_descriptor(*bytes);
    if (!descriptor) {
        return vexo::err(
            FontLoadError{Kind::BadDescriptor, vexo::font_error_text(descriptor.error())});
    }
    // Must come before front(), which is undefined on an empty vector. Further layers are ignored.
    if (descriptor->layers.empty()) return vexo::err(FontLoadError{Kind::NoLayer, {}});

    BitmapFont font;
    font.layer = std::move(descriptor->layers.front());
    // The image lies in the descriptor's folder ("data" for every font of the
    // game); a descriptor at the top of the data folder names it bare.
    const std::string image_file = font.layer.image_name.value_or("");
    // The folder is what precedes the last slash: "data/a.txt" with image "b" gives "data/b".
    const size_t slash = path.rfind('/');
    const std::string image_name = slash == std::string_view::npos
                                       ? image_file
                                       : std::string(path.substr(0, slash)) + "/" + image_file;
    auto image = vexo::load_image_with_mask(data_dir, image_name, lookup);
    if (!image) return vexo::err(FontLoadError{Kind::BadImage, vexo::image_error_text(image.error())});
    font.layer_image = std::move(image).value();
    return font;
}

// A passed lookup is kept by pointer and must outlive this object. Without one the object's own is
// used, so its loads share a lookup either way.
FontFiles::FontFiles(const fs::path& data_dir, vexo::PathLookup* lookup)
    : dir_(data_dir), lookup_(lookup ? lookup : &own_lookup_) {}

std::optional<BitmapFont> FontFiles::get(std::string_view path) {
    // A new entry starts as an empty optional and stays so when loading fails, so a failed path is
    // not tried again. The key is the path as spelled. Callers get a copy, which they may move
    // from without harming the entry.
    auto [place, added] = loaded_.try_emplace(std::string(path));
    if (added) {
        auto font = load_font(dir_, path, lookup_);
        if (font) place->second = std::move(font).value();
    }
    return place->second;
}

namespace {

// Every file is loaded, in order; the role exists only when all of them did.
template <size_t N>
std::optional<std::array<BitmapFont, N>> load_all(FontFiles& files,
                                                  const std::array<std::string_view, N>& paths) {
    // Loading is finished before any result is tested, so a failure early in the list does not
    // keep the later files from being loaded and remembered.
    std::array<std::optional<BitmapFont>, N> loaded;
    for (size_t i = 0; i < N; ++i) loaded[i] = files.get(paths[i]);
    std::array<BitmapFont, N> out;
    for (size_t i = 0; i < N; ++i) {
        if (!loaded[i]) return std::nullopt;
        out[i] = std::move(*loaded[i]);
    }
    return out;
}

}  // namespace

// A path used by several roles is read once, as they all go through the same FontFiles.
FontSet load_font_set(FontFiles& files) {
    FontSet set;
    set.status_font = files.get(STATUS_FONT_FILE);
    set.dialog_fonts = load_all(files, DIALOG_FONT_FILES);
    set.screen_fonts = load_all(files, SCREEN_FONT_FILES);
    set.small_font = files.get(SMALL_FONT_FILE);
    set.outline_font = files.get(OUTLINE_FONT_FILE);
    set.label_font = files.get(LABEL_FONT_FILE);
    set.message_fonts = load_all(files, MESSAGE_FONT_FILES);
    return set;
}

FontSet load_font_set(const fs::path& data_dir, vexo::PathLookup* lookup) {
    // The cache lives for this call alone; the returned set holds its own fonts.
    FontFiles files(data_dir, lookup);
    return load_font_set(files);
}

// ---------------------------------------------------------------------------
// Metrics

std::optional<int32_t> kerning_lookup(const BitmapFont& font, uint8_t first, uint8_t second) {
    // The pair is ordered: kerning for (A, V) says nothing about (V, A).
    const auto it = font.layer.kerning.find({first, second});
    if (it == font.layer.kerning.end()) return std::nullopt;
    return it->second;
}

// Takes the lowest bottom edge of the glyphs, offset_y + rect_height: offset 3 and height 12 give
// 15. Starting from the smallest value lets a font whose edges are all negative give its true
// maximum.
int32_t font_max_ascent(const BitmapFont& font) {
    if (font.layer.glyphs.empty()) return 0;
    int64_t best = std::numeric_limits<int64_t>::min();
    for (const auto& [ch, g] : font.layer.glyphs)
        best = std::max(best, int64_t{g.offset_y} + g.rect_height);
    return saturate_i32(best);
}

int32_t font_line_height(const BitmapFont& font) {
    return saturate_i32(int64_t{font_max_ascent(font)} + font.layer.line_spacing_offset);
}

namespace {

// A byte without a glyph takes no room, matching the drawing loops, which skip it.
int64_t advance_of(const BitmapFont& font, uint8_t b) {
    const auto it = font.layer.glyphs.find(b);
    return it == font.layer.glyphs.end() ? 0 : it->second.advance;
}

// The width of text[0..i] given the width of text[0..i-1]: the pair's
// kerning and the byte's advance (for i = 0 the advance alone).
int64_t extend_width(const BitmapFont& font, std::string_view text, size_t i, int64_t width) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (i == 0) return advance_of(font, b);
    return width + kerning_lookup(font, static_cast<uint8_t>(text[i - 1]), b).value_or(0) +
           advance_of(font, b);
}

}  // namespace

// Gives the final pen position, not the last inked column. It can be negative when kerning or
// advances are.
int32_t text_width(const BitmapFont& font, std::string_view text) {
    int64_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) width = extend_width(font, text, i, width);
    return saturate_i32(width);
}

// ---------------------------------------------------------------------------
// Drawing

void draw_text(const BitmapFont& font, vexo::PixelImage& canvas, std::string_view text, int32_t x,
               int32_t y, uint32_t colour) {
    detail::draw_text_at(font, canvas, text, x, y, colour);
}

// Empty text gives no lines, and text of spaces alone gives one empty line. Spaces at a break are
// dropped, while those at the very start of the text stay.
std::vector<std::string> wrap_text(const BitmapFont& font, std::string_view text, int32_t width) {
    std::vector<std::string> lines;
    size_t s = 0;
    while (s < text.size()) {
        size_t last_space = s;
        size_t end = text.size();
        int64_t w = 0;
        for (size_t i = s; i < text.size(); ++i) {
            // Recorded before the width test, so a space that itself overflows is a valid break
            // and the word before it stays whole.
            if (text[i] == ' ') last_space = i;
            // Measured from the line's own start, so its first byte gets no kerning against the
            // previous line.
            w = extend_width(font, text.substr(s), i - s, w);
            if (w > width) {
                // Without a space after the line's start the cut falls before the overflowing
                // byte, but at least one byte is taken or the loop would not end. With advances of
                // 10 and width 55, "aaa bbb" overflows at index 5 and breaks at the space at 3.
                end = last_space > s ? last_space : std::max(i, s + 1);
                break;
            }
        }
        // Conversion comes before trimming because the trim needs valid UTF-8.
        std::string line = detail::utf8_lossy(text.substr(s, end - s));
        detail::trim_end_unicode_space(line);
        lines.push_back(std::move(line));
        s = end;
        while (s < text.size() && text[s] == ' ') ++s;
    }
    return lines;
}

// Makes a canvas with a margin of 4 around the line: a text 20 wide gives 28 columns. Glyph rows
// count from the line's top, so no ascent is subtracted here. The lower limits keep both sides
// positive even for a negative width or height.
vexo::PixelImage text_canvas(const BitmapFont& font, std::string_view text) {
    const vexo::FontLayer& layer = font.layer;
    const int64_t width =
        std::clamp<int64_t>(int64_t{text_width(font, text)} + 8, 1, kMaxCanvasSide);
    const int64_t height = std::min<int64_t>(
        std::max<int64_t>(int64_t{layer.ascent} + layer.line_spacing_offset, 1) + 8, kMaxCanvasSide);
    vexo::PixelImage canvas =
        vexo::new_pixel_image(static_cast<uint32_t>(width), static_cast<uint32_t>(height));

    const vexo::PixelImage& src = font.layer_image;
    const int64_t src_w = src.width, src_h = src.height;
    int64_t pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (i > 0) pen += kerning_lookup(font, static_cast<uint8_t>(text[i - 1]), b).value_or(0);
        const auto it = layer.glyphs.find(b);
        if (it == layer.glyphs.end()) continue;
        const vexo::Glyph& g = it->second;
        // Glyph pixel (c, r) goes to (bx + c, by + r); only the columns and
        // rows inside both the layer image and the canvas are visited.
        const int64_t bx = 4 + pen + g.offset_x;
        const int64_t by = 4 + int64_t{g.offset_y};
        // Skips columns left of either image: rect_x -2 starts at column 2, bx -3 at column 3. If
        // nothing is left, c0 reaches c1 and the loop does not run.
        const int64_t c0 = std::max({int64_t{0}, -int64_t{g.rect_x}, -bx});
        const int64_t c1 = std::min({int64_t{g.rect_width}, src_w - g.rect_x, width - bx});
        const int64_t r0 = std::max({int64_t{0}, -int64_t{g.rect_y}, -by});
        const int64_t r1 = std::min({int64_t{g.rect_height}, src_h - g.rect_y, height - by});
        for (int64_t r = r0; r < r1; ++r) {
            // Index of glyph column 0, which may itself lie outside the row; adding c from c0 on
            // brings it inside.
            const int64_t from = (g.rect_y + r) * src_w + g.rect_x;
            const int64_t to = (by + r) * width + bx;
            for (int64_t c = c0; c < c1; ++c) {
                const vexo::Pixel& p = src.pixels[static_cast<size_t>(from + c)];
                vexo::Pixel& q = canvas.pixels[static_cast<size_t>(to + c)];
                // Where glyphs overlap, the more opaque pixel wins whole instead of being blended;
                // on a tie the earlier one stays.
                if (p.a > q.a) q = p;
            }
        }
        pen += g.advance;
    }
    return canvas;
}

}  // namespace finwhirl::app
