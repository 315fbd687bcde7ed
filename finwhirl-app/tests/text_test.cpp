#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/render/text.hpp"
#include "gendata/fonts.hpp"
#include "gendata/game_fonts.hpp"
#include "gendata/images.hpp"
#include "gendata/io.hpp"
#include "text_fixtures.hpp"

namespace {

using text_fixtures::at;

namespace fs = std::filesystem;
using finwhirl::app::BitmapFont;
using finwhirl::app::FontLoadError;
using finwhirl::app::kMaxCanvasSide;
using vexo::Glyph;
using vexo::Pixel;
using vexo::PixelImage;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A font whose glyphs are given directly, over a layer image of the size
// given whose every pixel is opaque and tells its own position:
// r = x, g = y, b = 7.
BitmapFont make_font(std::map<uint8_t, Glyph> glyphs, int32_t ascent = 12,
                     std::map<std::pair<uint8_t, uint8_t>, int32_t> kerning = {},
                     int32_t line_spacing_offset = 0, uint32_t image_w = 64, uint32_t image_h = 32) {
    BitmapFont font;
    font.layer.ascent = ascent;
    font.layer.line_spacing_offset = line_spacing_offset;
    font.layer.glyphs = std::move(glyphs);
    font.layer.kerning = std::move(kerning);
    font.layer_image = vexo::new_pixel_image(image_w, image_h);
    for (uint32_t y = 0; y < image_h; ++y)
        for (uint32_t x = 0; x < image_w; ++x)
            font.layer_image.pixels[y * image_w + x] =
                Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255};
    return font;
}

Glyph glyph(int32_t advance, int32_t rx = 0, int32_t ry = 0, int32_t rw = 0, int32_t rh = 0,
            int32_t ox = 0, int32_t oy = 0) {
    return Glyph{rx, ry, rw, rh, ox, oy, advance};
}

// A font of 10-pixel letters a to z and a 10-pixel space, without kerning.
BitmapFont ten_pixel_font() {
    std::map<uint8_t, Glyph> glyphs;
    for (int c = 'a'; c <= 'z'; ++c) glyphs[static_cast<uint8_t>(c)] = glyph(10, 0, 0, 8, 8);
    glyphs[' '] = glyph(10);
    return make_font(glyphs);
}

bool all_transparent(const PixelImage& img) {
    for (const Pixel& p : img.pixels)
        if (p.a != 0) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Metrics

TEST(TextWidth, SumsAdvancesAndPairKerning) {
    // 'x' has no glyph but a kerning pair after 'A'.
    const BitmapFont font = make_font({{'A', glyph(10)}, {'V', glyph(12)}}, 12,
                                      {{{'A', 'V'}, -2}, {{'A', 'x'}, 5}, {{'x', 'A'}, 3}});
    const struct {
        std::string text;
        int32_t width;
    } cases[] = {
        {"", 0},      {"A", 10},    {"AV", 20},  {"VA", 22},   {"AVAV", 40},
        {"x", 0},     {"Ax", 15},   {"xA", 13},  {"AxA", 28},
    };
    for (const auto& c : cases) EXPECT_EQ(finwhirl::app::text_width(font, c.text), c.width) << c.text;
}

TEST(TextWidth, SaturatesInsteadOfOverflowing) {
    const BitmapFont wide = make_font({{'W', glyph(kMax)}, {'N', glyph(kMin)}});
    EXPECT_EQ(finwhirl::app::text_width(wide, "WWW"), kMax);
    EXPECT_EQ(finwhirl::app::text_width(wide, "NNN"), kMin);
    // The sum is taken whole before it is limited: a fall back into range counts.
    EXPECT_EQ(finwhirl::app::text_width(wide, "WWNN"), -2);
}

TEST(FontMetrics, AscentLineHeightAndKerningLookup) {
    // The tallest glyph reaches 14 below the line top; the offset is 3.
    const BitmapFont font =
        make_font({{'a', glyph(5, 0, 0, 4, 10, 0, 4)}, {'b', glyph(5, 0, 0, 4, 12, 0, -3)}}, 12,
                  {{{'a', 'b'}, -1}}, 3);
    EXPECT_EQ(finwhirl::app::font_max_ascent(font), 14);
    EXPECT_EQ(finwhirl::app::font_line_height(font), 17);
    EXPECT_EQ(finwhirl::app::kerning_lookup(font, 'a', 'b'), -1);
    EXPECT_EQ(finwhirl::app::kerning_lookup(font, 'b', 'a'), std::nullopt);

    // Without glyphs the line height is the offset alone.
    const BitmapFont empty = make_font({}, 12, {}, 3);
    EXPECT_EQ(finwhirl::app::font_max_ascent(empty), 0);
    EXPECT_EQ(finwhirl::app::font_line_height(empty), 3);

    // Glyph sums beyond 32 bits saturate.
    const BitmapFont absurd = make_font({{'a', glyph(1, 0, 0, kMax, kMax, 0, kMax)}}, 0, {}, kMax);
    EXPECT_EQ(finwhirl::app::font_max_ascent(absurd), kMax);
    EXPECT_EQ(finwhirl::app::font_line_height(absurd), kMax);
}

// ---------------------------------------------------------------------------
// draw_text

TEST(DrawText, PlacesGlyphsFromTheBaselineWithKerningAndTint) {
    // 'A' is the 3 x 4 block at (5, 6) of the image, drawn at offset (1, 2);
    // 'V' the 2 x 2 block at (20, 10); the pair kerns by -3; '?' has no glyph
    // and only its kerning moves the pen.
    const BitmapFont font =
        make_font({{'A', glyph(10, 5, 6, 3, 4, 1, 2)}, {'V', glyph(8, 20, 10, 2, 2, 0, 0)}}, 12,
                  {{{'A', 'V'}, -3}, {{'A', '?'}, 4}, {{'?', 'V'}, 1}});
    PixelImage canvas = vexo::new_pixel_image(60, 40);
    finwhirl::app::draw_text(font, canvas, "AV", 10, 30, vexo::kWhite);
    // The top-left pixel of 'A': (10 + 1, 30 - 12 + 2).
    EXPECT_EQ(at(canvas, 11, 20), (Pixel{5, 6, 7, 255}));
    EXPECT_EQ(at(canvas, 13, 23), (Pixel{7, 9, 7, 255}));
    EXPECT_EQ(at(canvas, 10, 20).a, 0);
    EXPECT_EQ(at(canvas, 11, 19).a, 0);
    // 'V' at pen 10 - 3 = 7: (17, 18).
    EXPECT_EQ(at(canvas, 17, 18), (Pixel{20, 10, 7, 255}));
    EXPECT_EQ(at(canvas, 16, 18).a, 0);

    PixelImage tinted = vexo::new_pixel_image(60, 40);
    finwhirl::app::draw_text(font, tinted, "A?V", 10, 30, 0xC8FF);
    EXPECT_EQ(at(tinted, 11, 20), (Pixel{5, 4, 0, 255}));  // (5, 6 * 200 / 255, 0)
    // 'V' at pen 10 + 4 + 1 = 15.
    EXPECT_EQ(at(tinted, 25, 18), (Pixel{20, 7, 0, 255}));
}

TEST(DrawText, ClipsToTheCanvasAndSkipsUnreachablePositions) {
    const BitmapFont font = make_font({{'A', glyph(10, 0, 0, 8, 8)}}, 4);
    PixelImage canvas = vexo::new_pixel_image(10, 10);
    finwhirl::app::draw_text(font, canvas, "AAAA", -5, 2, vexo::kWhite);
    EXPECT_EQ(at(canvas, 0, 0), (Pixel{5, 2, 7, 255}));
    EXPECT_EQ(at(canvas, 5, 0), (Pixel{0, 2, 7, 255}));  // the second glyph, cut at the right

    // A pen that runs past the 32-bit range draws nothing and does not wrap
    // around onto the canvas.
    const BitmapFont far = make_font({{'A', glyph(kMax, 0, 0, 8, 8)}}, 0);
    PixelImage blank = vexo::new_pixel_image(10, 10);
    finwhirl::app::draw_text(far, blank, "AAA", kMax, 0, vexo::kWhite);
    finwhirl::app::draw_text(far, blank, "AAA", 0, kMin, vexo::kWhite);
    EXPECT_TRUE(all_transparent(blank));
}

// ---------------------------------------------------------------------------
// wrap_text

TEST(WrapText, BreaksGreedilyAtSpaces) {
    const BitmapFont font = ten_pixel_font();
    const struct {
        std::string text;
        int32_t width;
        std::vector<std::string> lines;
    } cases[] = {
        // The first line is exactly 50 wide.
        {"ab cd ef", 50, {"ab cd", "ef"}},
        {"ab cd ef", 45, {"ab", "cd", "ef"}},
        {"ab cd ef", 1000, {"ab cd ef"}},
        // Words longer than the width are cut; every line takes a byte.
        {"abcdef", 25, {"ab", "cd", "ef"}},
        {"abcdef", 5, {"a", "b", "c", "d", "e", "f"}},
        {"abc", -7, {"a", "b", "c"}},
        // Trailing spaces go, runs of spaces between lines are skipped,
        // leading spaces of the text stay.
        {"abc   ", 100, {"abc"}},
        {"ab    cd", 40, {"ab", "cd"}},
        {"  ab", 100, {"  ab"}},
        // A leading space is no break point: the line is cut inside the word.
        {" abcd", 25, {" a", "bc", "d"}},
        // Only spaces: one empty line.
        {"   ", 20, {""}},
        {"", 20, {}},
        // Line feeds are ordinary bytes; trailing tabs and feeds are trimmed.
        {"ab\ncd", 1000, {"ab\ncd"}},
        {"ab\t\n", 1000, {"ab"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finwhirl::app::wrap_text(font, c.text, c.width), c.lines)
            << "\"" << c.text << "\" at " << c.width;
    }
}

TEST(WrapText, MeasuresWithKerningAndMissingGlyphs) {
    // "AV" is 10 + 12 - 2 = 20 wide: it fits in 20, not in 19.
    const BitmapFont font = make_font({{'A', glyph(10)}, {'V', glyph(12)}, {' ', glyph(5)}}, 12,
                                      {{{'A', 'V'}, -2}});
    EXPECT_EQ(finwhirl::app::wrap_text(font, "AV AV", 20), (std::vector<std::string>{"AV", "AV"}));
    EXPECT_EQ(finwhirl::app::wrap_text(font, "AV", 19), (std::vector<std::string>{"A", "V"}));
    // Bytes without glyphs are free: "A##V" is 22 wide.
    EXPECT_EQ(finwhirl::app::wrap_text(font, "A##V", 22), (std::vector<std::string>{"A##V"}));
    EXPECT_EQ(finwhirl::app::wrap_text(font, "A##V", 21), (std::vector<std::string>{"A##", "V"}));
}

TEST(WrapText, LinesBecomeUtf8Text) {
    const BitmapFont font = ten_pixel_font();
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},                 // valid UTF-8 stays
        {"caf\xE9", "caf\xEF\xBF\xBD"},                 // a Latin-1 byte becomes U+FFFD
        {"a\xE2\x82z", "a\xEF\xBF\xBDz"},               // a cut sequence is one U+FFFD
        {"a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},     // an overlong form, byte by byte
        {"ab\xC2\xA0", "ab"},                           // a trailing no-break space is trimmed
        {"ab\xE3\x80\x80", "ab"},                       // and so is an ideographic space
    };
    for (const auto& c : cases) {
        const auto lines = finwhirl::app::wrap_text(font, c.text, 10000);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0], c.line) << c.text;
    }
}

// ---------------------------------------------------------------------------
// text_canvas

TEST(TextCanvas, SizeFollowsWidthAndMetrics) {
    const struct {
        int32_t ascent, line_spacing;
        std::string text;
        uint32_t width, height;
    } cases[] = {
        {12, 3, "", 8, 23},
        {12, 3, "AA", 28, 23},
        {2, -5, "A", 18, 9},   // the height's first term is at least 1
        {0, 0, "NN", 1, 9},    // a negative text width gives width 1
        {kMax, kMax, "A", 18, static_cast<uint32_t>(kMaxCanvasSide)},
        {kMin, kMin, "A", 18, 9},
    };
    const std::map<uint8_t, Glyph> glyphs = {{'A', glyph(10)}, {'N', glyph(-30)}};
    for (const auto& c : cases) {
        const BitmapFont font = make_font(glyphs, c.ascent, {}, c.line_spacing);
        const PixelImage canvas = finwhirl::app::text_canvas(font, c.text);
        EXPECT_EQ(canvas.width, c.width) << c.text << " " << c.ascent;
        EXPECT_EQ(canvas.height, c.height) << c.text << " " << c.ascent;
        EXPECT_TRUE(all_transparent(canvas));
    }
    // A text wider than the limit is clipped at it.
    const BitmapFont wide = make_font({{'W', glyph(kMax / 2)}});
    EXPECT_EQ(finwhirl::app::text_canvas(wide, "WWWW").width, static_cast<uint32_t>(kMaxCanvasSide));
}

TEST(TextCanvas, CopiesGlyphPixelsWithoutAscentOrTint) {
    // 'A' is the 2 x 2 block at (5, 6), offset (1, 2); the ascent is not
    // subtracted, so its top-left lands at (4 + 1, 4 + 2).
    // 'B' has an empty rectangle and only advances; 'C' the 1 x 1 block at (9, 9).
    BitmapFont font = make_font(
        {{'A', glyph(3, 5, 6, 2, 2, 1, 2)}, {'B', glyph(4, 9, 9, 0, 5)}, {'C', glyph(1, 9, 9, 1, 1)}},
        20);
    const PixelImage canvas = finwhirl::app::text_canvas(font, "ABC");
    EXPECT_EQ(canvas.width, 16u);
    EXPECT_EQ(at(canvas, 5, 6), (Pixel{5, 6, 7, 255}));
    EXPECT_EQ(at(canvas, 6, 7), (Pixel{6, 7, 7, 255}));
    EXPECT_EQ(at(canvas, 4, 6).a, 0);
    // 'C' at pen 3 + 4 = 7: (11, 4).
    EXPECT_EQ(at(canvas, 11, 4), (Pixel{9, 9, 7, 255}));
    size_t opaque = 0;
    for (const Pixel& p : canvas.pixels) opaque += p.a != 0;
    EXPECT_EQ(opaque, 5u);
}

TEST(TextCanvas, KeepsTheStrongerAlphaWhereGlyphsOverlap) {
    // Two glyphs drawn over one spot: the second replaces a pixel only where
    // its alpha is greater, and then whole (colour too).
    BitmapFont font = make_font({{'a', glyph(0, 0, 0, 1, 1)}, {'b', glyph(0, 1, 0, 1, 1)}}, 0);
    font.layer_image.pixels[0] = Pixel{10, 20, 30, 100};
    font.layer_image.pixels[1] = Pixel{200, 200, 200, 50};
    EXPECT_EQ(at(finwhirl::app::text_canvas(font, "ab"), 4, 4), (Pixel{10, 20, 30, 100}));
    EXPECT_EQ(at(finwhirl::app::text_canvas(font, "ba"), 4, 4), (Pixel{10, 20, 30, 100}));
    font.layer_image.pixels[1].a = 101;
    EXPECT_EQ(at(finwhirl::app::text_canvas(font, "ab"), 4, 4), (Pixel{200, 200, 200, 101}));
}

TEST(TextCanvas, AbsurdGlyphRectanglesCostOnlyTheCanvas) {
    // Rectangles reaching far outside the 64 x 32 image and the canvas, at
    // negative and huge positions: only the overlap is copied, at once.
    const BitmapFont font = make_font({{'a', glyph(1, -5, -3, kMax, kMax, -2, -1)},
                                       {'b', glyph(1, kMax, kMax, kMax, kMax)},
                                       {'c', glyph(1, kMin, 0, kMax, 1, kMax, kMin)}},
                                      kMax);
    const auto start = std::chrono::steady_clock::now();
    const PixelImage canvas = finwhirl::app::text_canvas(font, "abc");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_EQ(canvas.width, 11u);
    // 'a': image pixel (c - 5, r - 3) goes to (2 + c, 3 + r), so the canvas
    // point (x, y) shows image (x - 2 - 5 + ..., ...): image (0, 0) lands at (7, 6).
    EXPECT_EQ(at(canvas, 7, 6), (Pixel{0, 0, 7, 255}));
    EXPECT_EQ(at(canvas, 10, 6), (Pixel{3, 0, 7, 255}));
    EXPECT_EQ(at(canvas, 6, 6).a, 0);
    EXPECT_EQ(at(canvas, 7, 5).a, 0);
}

// ---------------------------------------------------------------------------
// Loading

struct FontDir {
    fs::path dir;
    explicit FontDir(const std::string& name) {
        dir = fs::path(DUZE_TEST_BINARY_DIR) / "text_test" / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
};

TEST(LoadFont, ReadsTheFirstLayerAndItsImage) {
    FontDir d("first_layer");
    gendata::FontRecipe recipe = gendata::sized_font_recipe(12, "Glyphs");
    std::string text = gendata::font_descriptor_text(recipe);
    // A second layer with other metrics is dropped.
    text += "CreateLayer Second;\nLayerSetAscent Second 99;\n";
    gendata::write_text(d.dir / "data/Two.txt", text);
    gendata::write_file(d.dir / "data/glyphs.png", gendata::encode_png(gendata::glyph_sheet(recipe)));

    // Both names are found ignoring case.
    const auto font = finwhirl::app::load_font(d.dir, "DATA/two.TXT");
    ASSERT_TRUE(font.ok()) << font.error().detail;
    EXPECT_EQ(font->layer.name, "Main");
    EXPECT_EQ(font->layer.ascent, 12);
    EXPECT_EQ(font->layer.glyphs.size(), 95u);
    EXPECT_EQ(font->layer_image, gendata::glyph_sheet(recipe));
    EXPECT_EQ(finwhirl::app::text_width(*font, "AV"), (6 + 2 + 1) + (6 + 2 + 1) - 1);
}

TEST(LoadFont, ReportsEachFailure) {
    FontDir d("failures");
    using Kind = FontLoadError::Kind;
    gendata::write_text(d.dir / "data/bad.txt", "CreateLayer Main;\nFoo Main;\n");
    gendata::write_text(d.dir / "data/nolayer.txt", "SetDefaultPointSize 12;\n");
    gendata::write_text(d.dir / "data/noimage.txt",
                        gendata::font_descriptor_text(gendata::sized_font_recipe(10, "absent")));
    fs::create_directories(d.dir / "data/folder.txt");
    // Named pipes in place of a descriptor and of a glyph image: files that
    // cannot be read, not ones to wait for.
#ifndef _WIN32  // (no named pipes in a Windows folder)
    gendata::make_fifo(d.dir / "data/pipe.txt");
    gendata::write_text(d.dir / "data/pipeimage.txt",
                        gendata::font_descriptor_text(gendata::sized_font_recipe(10, "piped")));
    gendata::make_fifo(d.dir / "data/piped.png");
#endif

    const struct {
        const char* path;
        Kind kind;
        std::string detail_prefix;
        const char* pipe = nullptr;  // the named pipe that a read would wait on
    } cases[] = {
        {"data/missing.txt", Kind::Missing, "data/missing.txt"},
        {"data/folder.txt", Kind::Missing, "data/folder.txt"},
        {"data/bad.txt", Kind::BadDescriptor, "line 2: "},
        {"data/nolayer.txt", Kind::NoLayer, ""},
        {"data/noimage.txt", Kind::BadImage, "failed to load image: data/absent"},
#ifndef _WIN32
        {"data/pipe.txt", Kind::Missing, "data/pipe.txt", "data/pipe.txt"},
        {"data/pipeimage.txt", Kind::BadImage, (d.dir / "data/piped.png").string() + ": not a regular file",
         "data/piped.png"},
#endif
    };
    for (const auto& c : cases) {
        std::optional<vexo::Result<BitmapFont, FontLoadError>> loaded;
        EXPECT_TRUE(gendata::returns_without_a_writer(d.dir / (c.pipe ? c.pipe : c.path),
                                                      [&] { loaded = finwhirl::app::load_font(d.dir, c.path); }));
        const auto& r = *loaded;
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error().kind, c.kind) << c.path;
        EXPECT_EQ(r.error().detail.rfind(c.detail_prefix, 0), 0u) << c.path << ": " << r.error().detail;
    }
}

TEST(LoadFontSet, FillsEveryRoleFromTheGeneratedFonts) {
    FontDir d("set_all");
    gendata::write_fonts(d.dir);
    vexo::PathLookup lookup;
    const finwhirl::app::FontSet set = finwhirl::app::load_font_set(d.dir, &lookup);
    ASSERT_TRUE(set.status_font && set.dialog_fonts && set.screen_fonts && set.small_font &&
                set.outline_font && set.label_font && set.message_fonts);
    // Every image tries names that do not exist; "data" is listed once for all.
    EXPECT_EQ(lookup.listings(), 1u);
    // The generated fonts carry their point size as ascent: each role got its files in order.
    EXPECT_EQ(set.status_font->layer.ascent, 12);
    EXPECT_EQ((*set.dialog_fonts)[0].layer.ascent, 15);
    EXPECT_EQ((*set.dialog_fonts)[1].layer.ascent, 10);
    EXPECT_EQ((*set.dialog_fonts)[2].layer.ascent, 12);
    EXPECT_EQ((*set.screen_fonts)[0].layer.ascent, 17);
    EXPECT_EQ((*set.screen_fonts)[3].layer.ascent, 10);
    EXPECT_EQ(set.small_font->layer.ascent, 8);
    EXPECT_EQ((*set.message_fonts)[0].layer.ascent, 14);
    EXPECT_TRUE(set.label_cache.empty());
    EXPECT_EQ(set.board_dialog_state, 255);
}

TEST(LoadFontSet, ARoleOfSeveralFontsNeedsAllOfThem) {
    FontDir d("set_partial");
    gendata::write_fonts(d.dir);
    fs::remove(d.dir / "data/JungleFever17outline.txt");
    fs::remove(d.dir / "data/ContinuumBold14.png");
    const finwhirl::app::FontSet set = finwhirl::app::load_font_set(d.dir);
    EXPECT_FALSE(set.screen_fonts.has_value());
    EXPECT_FALSE(set.message_fonts.has_value());
    // The files that the absent roles share with others still serve those.
    EXPECT_TRUE(set.dialog_fonts.has_value());
    EXPECT_TRUE(set.label_font.has_value());
    EXPECT_TRUE(set.status_font.has_value());
}

// The generated fonts draw letters: every printable character but the space
// inks some pixels, the letters of each font differ from one another, the
// outline fonts ring every white pixel with black, and the hint line's
// backing layer is its face grown by a pixel when both are drawn at the same
// point.
TEST(LoadFontSet, TheGeneratedFontsDrawLettersThatLineUpWithTheirLayers) {
    FontDir d("set_letters");
    gendata::write_fonts(d.dir);
    const finwhirl::app::FontSet set = finwhirl::app::load_font_set(d.dir);
    ASSERT_TRUE(set.status_font && set.dialog_fonts && set.screen_fonts && set.small_font &&
                set.outline_font && set.message_fonts);
    const struct {
        const BitmapFont* font;
        bool outlined;
    } fonts[] = {
        {&*set.status_font, false},          {&(*set.dialog_fonts)[0], true}, {&(*set.dialog_fonts)[1], true},
        {&(*set.dialog_fonts)[2], true},     {&(*set.screen_fonts)[0], true}, {&*set.small_font, false},
        {&*set.outline_font, true},          {&(*set.message_fonts)[1], false},
    };
    for (const auto& f : fonts) {
        const BitmapFont& font = *f.font;
        const std::string name = font.layer.image_name.value_or("");
        std::vector<PixelImage> letters;
        for (int c = 33; c < 127; ++c) {
            const Glyph& g = font.layer.glyphs.at(static_cast<uint8_t>(c));
            const PixelImage glyph = vexo::crop_image(font.layer_image, static_cast<uint32_t>(g.rect_x),
                                                      static_cast<uint32_t>(g.rect_y),
                                                      static_cast<uint32_t>(g.rect_width),
                                                      static_cast<uint32_t>(g.rect_height));
            const bool inked = std::any_of(glyph.pixels.begin(), glyph.pixels.end(),
                                           [](const Pixel& p) { return p.a == 255; });
            EXPECT_TRUE(inked) << name << " " << static_cast<char>(c);
            if (std::isalpha(c)) letters.push_back(glyph);
            if (!f.outlined) continue;
            for (uint32_t y = 0; y < glyph.height; ++y) {
                for (uint32_t x = 0; x < glyph.width; ++x) {
                    if (at(glyph, x, y) != Pixel{255, 255, 255, 255}) continue;
                    const bool ringed = x > 0 && y > 0 && x + 1 < glyph.width && y + 1 < glyph.height &&
                                        at(glyph, x - 1, y).a == 255 && at(glyph, x + 1, y).a == 255 &&
                                        at(glyph, x, y - 1).a == 255 && at(glyph, x, y + 1).a == 255;
                    EXPECT_TRUE(ringed) << name << " " << static_cast<char>(c) << " at " << x << ", " << y;
                }
            }
        }
        for (size_t i = 0; i < letters.size(); ++i)
            for (size_t j = i + 1; j < letters.size(); ++j)
                EXPECT_NE(letters[i], letters[j]) << name << " letters " << i << " and " << j;
    }

    const BitmapFont& back = (*set.message_fonts)[0];
    const BitmapFont& face = (*set.message_fonts)[1];
    PixelImage behind = vexo::new_pixel_image(300, 30), front = vexo::new_pixel_image(300, 30);
    finwhirl::app::draw_text(back, behind, "Welcome, Finwhirl! 0123456789", 3, 20, 0xFFFFFF);
    finwhirl::app::draw_text(face, front, "Welcome, Finwhirl! 0123456789", 3, 20, 0xFFFFFF);
    // The backing layer is the face grown by one pixel every way: it covers
    // each face pixel and its eight neighbours, and nothing farther.
    size_t face_pixels = 0;
    for (uint32_t y = 1; y + 1 < front.height; ++y) {
        for (uint32_t x = 1; x + 1 < front.width; ++x) {
            bool near_face = false;
            for (uint32_t ny = y - 1; ny <= y + 1; ++ny)
                for (uint32_t nx = x - 1; nx <= x + 1; ++nx) near_face = near_face || at(front, nx, ny).a != 0;
            face_pixels += at(front, x, y).a != 0;
            EXPECT_EQ(at(behind, x, y).a != 0, near_face) << x << ", " << y;
        }
    }
    EXPECT_GT(face_pixels, 100u);
}

TEST(LoadFontSet, TheMenusAndTheSetReadTheirSharedFilesOnce) {
    FontDir d("set_shared");
    gendata::write_fonts(d.dir);
    finwhirl::app::FontFiles files(d.dir);
    const finwhirl::app::MenuFonts menus = finwhirl::app::load_menu_fonts(files);
    ASSERT_TRUE(menus.title_font && menus.body_font && menus.button_font);
    // Gone from the folder once the menus have them: the set still gets the
    // three outline fonts of its dialogs, and nothing that was not read.
    for (const char* name : {"data/JungleFever15outline.txt", "data/JungleFever10outline.txt",
                             "data/JungleFever12outline.txt", "data/Pix118.txt"}) {
        fs::remove(d.dir / name);
    }
    const finwhirl::app::FontSet set = finwhirl::app::load_font_set(files);
    ASSERT_TRUE(set.dialog_fonts.has_value());
    EXPECT_EQ((*set.dialog_fonts)[0].layer.ascent, 15);
    EXPECT_TRUE(set.label_font.has_value());
    EXPECT_FALSE(set.small_font.has_value());
}

}  // namespace
