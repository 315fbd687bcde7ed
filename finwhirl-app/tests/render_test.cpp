/*
 * Checks the sprite-sheet builder and the frame compositor. The sheet tests hand an image bank and
 * a grid lookup to build_sprite_sheets and compare cell geometry, kept images and warnings. The
 * compositor tests state each scene twice, as a draw list and as direct edits to a black 640 x 480
 * frame, and demand exact pixel equality from the default, general and baseline-kernel paths. A
 * last test swaps the hand-made frames for random scenes and takes the general path as the
 * reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "finwhirl_app/render/render.hpp"
#include "render/render_detail.hpp"

namespace {

using finwhirl::app::BitmapItem;
using finwhirl::app::build_sprite_sheets;
using finwhirl::app::compose_frame;
using finwhirl::app::compose_frame_into;
using finwhirl::app::DrawList;
using finwhirl::app::ImageBank;
using finwhirl::app::ManifestGrid;
using finwhirl::app::SHEET_IDS;
using finwhirl::app::SpriteItem;
using finwhirl::app::SpriteSheet;
using finwhirl::app::SpriteSheets;
using finwhirl::app::SpriteSize;
using finwhirl::app::Tint;
using finwhirl::app::detail::compose_frame_general;
using finwhirl::app::detail::compose_frame_using;
using finwhirl::app::detail::RowKernels;
using vexo::Pixel;
using vexo::PixelImage;

PixelImage filled(uint32_t w, uint32_t h, Pixel p) {
    PixelImage img = vexo::new_pixel_image(w, h);
    std::fill(img.pixels.begin(), img.pixels.end(), p);
    return img;
}

// ---------------------------------------------------------------------------
// Sprite sheets

struct GridCase {
    // Both the key of the image in the bank and the one id for which the test's grid lookup
    // returns the manifest value.
    const char* id;
    uint32_t width, height;
    // An empty value stands for a lookup that knows no grid for this id.
    std::optional<ManifestGrid> manifest;
    // Expected geometry. A cell side may be 0 when the image is smaller than its grid.
    int32_t cell_w, cell_h;
    uint32_t columns, rows;
};

TEST(BuildSpriteSheets, CutsEachImageByItsRule) {
    // Divisions drop the remainder: 805 / 10 gives cells 80 wide with 5 columns of pixels unused,
    // and a strip 250 high holds 250 / 80 = 3 rows. IMAGE_MONEY differs from the other strips: its
    // cell is 72 wide but 60 high, since a square cell would give 60 / 72 = 0 rows.
    const GridCase cases[] = {
        // Strips: ten columns of square cells, the manifest ignored.
        {"IMAGE_FOOD", 400, 160, ManifestGrid{3, 3}, 40, 40, 10, 4},
        {"IMAGE_MONEY", 720, 60, std::nullopt, 72, 60, 10, 1},
        {"IMAGE_SMALLSWIM", 800, 250, std::nullopt, 80, 80, 10, 3},
        {"IMAGE_HUNGRYEAT", 805, 80, std::nullopt, 80, 80, 10, 1},
        // Strips too small for a cell get no rows instead of a division by 0.
        {"IMAGE_SMALLDIE", 9, 40, std::nullopt, 0, 0, 10, 0},
        {"IMAGE_SMALLTURN", 100, 0, std::nullopt, 10, 0, 10, 0},
        // Fixed grids replace the manifest's.
        {"IMAGE_CHOMP", 500, 100, ManifestGrid{2, 2}, 100, 100, 5, 1},
        {"IMAGE_WARPGLOW", 171, 30, std::nullopt, 10, 30, 17, 1},
        {"IMAGE_SMOKEMISSILE", 400, 20, ManifestGrid{4, 1}, 20, 20, 20, 1},
        {"IMAGE_EXPLOSIONTINY", 1000, 100, std::nullopt, 100, 100, 10, 1},
        {"IMAGE_CHOMP", 3, 3, std::nullopt, 0, 3, 5, 1},
        // The manifest's grid; truncating divisions.
        {"IMAGE_SHADOW", 301, 101, ManifestGrid{3, 2}, 100, 50, 3, 2},
        {"IMAGE_SCL_VARA", 300, 60, ManifestGrid{5, 1}, 60, 60, 5, 1},
        {"IMAGE_PEARL", 30, 20, std::nullopt, 30, 20, 1, 1},
        {"IMAGE_PEARL", 30, 20, ManifestGrid{0, 0}, 30, 20, 1, 1},
        {"IMAGE_PEARL", 30, 20, ManifestGrid{-3, 2}, 30, 10, 1, 2},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ImageBank bank;
        PixelImage image = filled(c.width, c.height, Pixel{1, 2, 3, 4});
        // One odd pixel at the end lets the later image comparison notice wrong contents as well
        // as a wrong size. The guard is needed because back() on an empty vector is undefined.
        if (!image.pixels.empty()) image.pixels.back() = Pixel{9, 9, 9, 9};
        bank.image_map[c.id] = image;
        std::vector<std::string> asked;
        // The comparison is by text, since one side is a string_view. Other ids get no grid, so a
        // manifest value can affect only the sheet under test.
        auto grids = [&](std::string_view id) -> std::optional<ManifestGrid> {
            asked.emplace_back(id);
            return id == c.id ? c.manifest : std::nullopt;
        };
        std::ostringstream warnings;
        SpriteSheets sheets = build_sprite_sheets(bank, grids, warnings);
        const SpriteSheet* sheet = sheets.find(c.id);
        // The lines below dereference the pointer, so a null must end the test here. That also
        // leaves the remaining cases unrun.
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->cell_width, c.cell_w);
        EXPECT_EQ(sheet->cell_height, c.cell_h);
        EXPECT_EQ(sheet->grid_columns, c.columns);
        EXPECT_EQ(sheet->grid_rows, c.rows);
        // The sheet owns a copy: dropping the bank leaves it intact.
        bank.image_map.clear();
        ASSERT_TRUE(sheet->sheet_image);
        EXPECT_EQ(*sheet->sheet_image, image);
        // The bank held a single image, so the other table ids must not produce empty sheets.
        EXPECT_EQ(sheets.sheets.size(), 1u);
    }
}

TEST(BuildSpriteSheets, WarnsOfMissingImagesInTableOrderAndIgnoresOtherIds) {
    ImageBank bank;
    for (std::string_view id : SHEET_IDS) {
        if (id != "IMAGE_PEARL" && id != "IMAGE_ZZZ") bank.image_map[std::string(id)] = filled(20, 10, {});
    }
    // An image whose id is outside the table yields neither a sheet nor a warning.
    bank.image_map["IMAGE_DIALOG"] = filled(20, 10, {});
    bank.icon_map["IMAGE_ZZZ"] = filled(40, 40, {});  // icons are not sheets
    std::ostringstream warnings;
    // No grid lookup is supplied here, which the builder has to accept.
    SpriteSheets sheets = build_sprite_sheets(bank, nullptr, warnings);
    // IMAGE_ZZZ comes before IMAGE_PEARL, so alphabetical order would fail this check.
    EXPECT_EQ(warnings.str(), "warning: missing IMAGE_ZZZ\nwarning: missing IMAGE_PEARL\n");
    // This is the table's size less the two ids left out above, so it has to change whenever the
    // table grows or shrinks.
    EXPECT_EQ(sheets.sheets.size(), 72u);
    EXPECT_EQ(sheets.find("IMAGE_DIALOG"), nullptr);
    EXPECT_EQ(sheets.find("IMAGE_ZZZ"), nullptr);
    EXPECT_NE(sheets.find("IMAGE_TANKMASK1"), nullptr);
    EXPECT_EQ(sheets.find("image_tankmask1"), nullptr);  // exact text
}

// ---------------------------------------------------------------------------
// Compositor

constexpr Pixel kBlack{0, 0, 0, 255};

// The compositor's starting state: opaque black at full frame size. Expected frames are edits of
// this, so pixels a case does not mention must stay black.
PixelImage blank() { return filled(640, 480, kBlack); }

// There is no bounds check, so callers must keep x in 0..639 and y in 0..479. An x of -1 on row 2
// would wrap and change the last pixel of row 1.
void put(PixelImage& f, int x, int y, Pixel p) { f.pixels[size_t(y) * 640 + size_t(x)] = p; }

// The cell size and grid are stored as given, without a check against the image. Several fixtures
// rely on this to describe cells the image cannot fill.
SpriteSheet sheet_of(PixelImage img, int32_t cw, int32_t ch, uint32_t cols, uint32_t rows) {
    return SpriteSheet{std::make_shared<const PixelImage>(std::move(img)), cw, ch, cols, rows};
}

// Pixel (x, y) of the "GRID" image: every source pixel tells where it came from.
Pixel grid_px(int x, int y) { return Pixel{uint8_t(10 + 20 * x), uint8_t(50 + 100 * y), 7, 255}; }

// GRID holds two 4 x 2 cells side by side. Its red value gives the source column and its green
// value the row: cell column 1 starts at source x 4, where red is 10 + 20 * 4 = 90.
SpriteSheets fixture_sheets() {
    SpriteSheets s;
    PixelImage grid = vexo::new_pixel_image(8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) grid.pixels[size_t(y * 8 + x)] = grid_px(x, y);
    s.sheets["GRID"] = sheet_of(grid, 4, 2, 2, 1);
    // The grid claims a second cell that reaches past the image's right edge.
    PixelImage edge = grid;
    // Width and pixel count must change together: 6 x 2 needs 12 pixels, while the two claimed
    // cells would span 8 columns.
    edge.width = 6;
    edge.pixels.clear();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) edge.pixels.push_back(grid_px(x, y));
    s.sheets["EDGE"] = sheet_of(edge, 4, 2, 2, 1);
    // The one-pixel sheets isolate the colour arithmetic: fully opaque, one step below opaque, and
    // about half transparent.
    s.sheets["WHITE"] = sheet_of(filled(1, 1, {255, 255, 255, 255}), 1, 1, 1, 1);
    s.sheets["FAINT"] = sheet_of(filled(1, 1, {200, 100, 50, 254}), 1, 1, 1, 1);
    s.sheets["HALF"] = sheet_of(filled(1, 1, {200, 100, 50, 128}), 1, 1, 1, 1);
    s.sheets["ZEROCELL"] = sheet_of(filled(3, 3, {255, 255, 255, 255}), 0, 3, 1, 1);
    return s;
}

// Fields not set here keep the defaults of SpriteItem. The cases count on those meaning cell (0,
// 0) at its own size, unmirrored, untinted and at full alpha.
SpriteItem sprite(std::string_view id, int32_t x, int32_t y, float z = 0) {
    SpriteItem s;
    s.image_id = id;
    s.x = x;
    s.y = y;
    s.z = z;
    return s;
}

// The position stays a float, unlike a sprite's, because rounding it is the compositor's job and
// has a case of its own.
BitmapItem bitmap(PixelImage canvas, float x, float y, float z = 0) {
    BitmapItem b;
    b.canvas = std::make_shared<const PixelImage>(std::move(canvas));
    b.x = x;
    b.y = y;
    b.z = z;
    return b;
}

// A 3 x 1 canvas whose pixels tell their column: (1, 0, 0), (2, 0, 0), (3, 0, 0).
PixelImage numbered_canvas() {
    PixelImage c = vexo::new_pixel_image(3, 1);
    for (int i = 0; i < 3; ++i) c.pixels[size_t(i)] = Pixel{uint8_t(i + 1), 0, 0, 255};
    return c;
}

// One scene in two independent forms. The expected side is worked out by hand and never calls the
// compositor, so an error in the blending code cannot hide itself.
struct ComposeCase {
    const char* name;
    std::function<void(DrawList&)> items;
    std::function<void(PixelImage&)> expected;  // changes to the black frame
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

const ComposeCase kComposeCases[] = {
    {"empty list", [](DrawList&) {}, [](PixelImage&) {}},
    {"cell at its own size",
     [](DrawList& l) {
         auto s = sprite("GRID", 10, 20);
         s.column = 1;
         l.sprites.push_back(s);
     },
     [](PixelImage& f) {
         for (int r = 0; r < 2; ++r)
             for (int k = 0; k < 4; ++k) put(f, 10 + k, 20 + r, grid_px(4 + k, r));
     }},
    {"items that draw nothing",
     [](DrawList& l) {
         l.sprites.push_back(sprite("NOSUCH", 0, 0));
         auto s = sprite("GRID", 0, 0);
         // The grid is 2 columns by 1 row, so columns -1 and 2 and rows -1 and 1 lie just outside
         // it. With kMin, multiplying by the cell width before checking the range would overflow.
         for (auto [c, r] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 1}, {kMin, 0}}) {
             s.column = c;
             s.row = r;
             l.sprites.push_back(s);
         }
         s.column = s.row = 0;
         // Zero or less on either axis draws nothing; a negative width is not a request to mirror.
         for (auto size : {SpriteSize{0, 10}, SpriteSize{10, 0}, SpriteSize{-4, 2}}) {
             s.size = size;
             l.sprites.push_back(s);
         }
         // A sheet without whole cells, even when sized and mirrored.
         auto z = sprite("ZEROCELL", 0, 0);
         // With a size given, source column k * 0 / 4 is 0, which the image does have. The empty
         // cell itself must therefore be refused, as a bounds check on the source would let it
         // through.
         z.size = SpriteSize{4, 3};
         z.mirror = true;
         l.sprites.push_back(z);
         l.bitmaps.push_back(BitmapItem{});  // no canvas
     },
     [](PixelImage&) {}},
    {"4-wide cell drawn 6 wide, 2 high drawn 5 high",
     [](DrawList& l) {
         auto s = sprite("GRID", 0, 0);
         s.size = SpriteSize{6, 5};
         l.sprites.push_back(s);
     },
     [](PixelImage& f) {
         // Source column is k * 4 / 6 and source row r * 2 / 5, both truncated: k = 4 gives 16 / 6
         // = 2 and r = 3 gives 6 / 5 = 1.
         const int cols[] = {0, 0, 1, 2, 2, 3};
         const int rows[] = {0, 0, 0, 1, 1};
         for (int r = 0; r < 5; ++r)
             for (int k = 0; k < 6; ++k) put(f, k, r, grid_px(cols[k], rows[r]));
     }},
    {"4-wide cell drawn 8 wide and mirrored; 2 wide",
     [](DrawList& l) {
         auto s = sprite("GRID", 0, 0);
         s.column = 1;
         s.size = SpriteSize{8, 1};
         s.mirror = true;
         l.sprites.push_back(s);
         s.size = SpriteSize{2, 1};
         s.mirror = false;
         s.y = 1;
         l.sprites.push_back(s);
     },
     [](PixelImage& f) {
         // Unmirrored, k * 4 / 8 gives 0, 0, 1, 1, 2, 2, 3, 3; mirroring reverses the order inside
         // the cell, not inside the sheet. The 2-wide sprite takes k * 4 / 2, that is cell columns
         // 0 and 2.
         const int cols[] = {3, 3, 2, 2, 1, 1, 0, 0};
         for (int k = 0; k < 8; ++k) put(f, k, 0, grid_px(4 + cols[k], 0));
         put(f, 0, 1, grid_px(4, 0));
         put(f, 1, 1, grid_px(6, 0));
     }},
    {"cell reaching past the image's right edge",
     [](DrawList& l) {
         auto s = sprite("EDGE", 0, 0);
         s.column = 1;
         l.sprites.push_back(s);
         s.mirror = true;
         s.y = 2;
         l.sprites.push_back(s);
     },
     [](PixelImage& f) {
         // The cell claims source columns 4 to 7, but the image ends at 5. The absent columns
         // leave the frame alone: they are on the right when drawn plainly, and on the left once
         // mirrored.
         for (int r = 0; r < 2; ++r) {
             put(f, 0, r, grid_px(4, r));
             put(f, 1, r, grid_px(5, r));
             put(f, 2, 2 + r, grid_px(5, r));
             put(f, 3, 2 + r, grid_px(4, r));
         }
     }},
    {"item alpha times pixel alpha below 255 skips the pixel",
     [](DrawList& l) {
         auto s = sprite("FAINT", 0, 0);
         // Here a = 254 * 1 / 255 = 0 and the pixel is left as it was. Alpha 2 does reach the
         // blend.
         s.alpha = 1;
         l.sprites.push_back(s);
         s.alpha = 2;
         s.x = 1;
         l.sprites.push_back(s);
     },
     // a = 254 * 2 / 255 = 1: (200 * 1 + 0 * 254) / 255 = 0, etc.
     [](PixelImage& f) { put(f, 1, 0, kBlack); }},
    {"blend truncates every division",
     [](DrawList& l) {
         l.sprites.push_back(sprite("WHITE", 0, 0));
         auto s = sprite("HALF", 0, 0, 1);
         s.alpha = 200;  // a = 128 * 200 / 255 = 100
         // The tint is applied and truncated before blending: 200 * 128 / 255 = 100, 100 * 255 /
         // 255 = 100 and 50 * 3 / 255 = 0.
         s.tint = Tint{128, 255, 3};  // (100, 100, 0)
         l.sprites.push_back(s);
     },
     // (100*100 + 255*155) / 255 = 194; (100*100 + 255*155) / 255 = 194; (0 + 255*155) / 255 = 155
     [](PixelImage& f) { put(f, 0, 0, Pixel{194, 194, 155, 255}); }},
    {"additive saturates at 255",
     [](DrawList& l) {
         l.sprites.push_back(sprite("WHITE", 0, 0));
         auto red = sprite("WHITE", 1, 0);
         red.tint = Tint{100, 0, 0};
         l.sprites.push_back(red);
         // Over the red pixel the sum is 100 + 255 = 355, which must stop at 255; eight-bit
         // wrapping would leave 99.
         auto add = sprite("WHITE", 0, 0, 1);
         add.additive = true;
         l.sprites.push_back(add);
         add.x = 1;
         l.sprites.push_back(add);
         auto half = sprite("HALF", 2, 0, 1);  // 200*128/255 = 100, 100*128/255 = 50, 50*128/255 = 25
         half.additive = true;
         l.sprites.push_back(half);
     },
     [](PixelImage& f) {
         put(f, 0, 0, Pixel{255, 255, 255, 255});
         put(f, 1, 0, Pixel{255, 255, 255, 255});
         put(f, 2, 0, Pixel{100, 50, 25, 255});
     }},
    {"tint multiplies the colour",
     [](DrawList& l) {
         auto s = sprite("WHITE", 5, 5);
         s.tint = Tint{255, 0, 0};
         l.sprites.push_back(s);
     },
     [](PixelImage& f) { put(f, 5, 5, Pixel{255, 0, 0, 255}); }},
    {"equal z: push order within a kind, sprites under bitmaps",
     [](DrawList& l) {
         // Pushed before any sprite and still on top at x 1: with equal z, the kind decides before
         // push order does. At x 0 the two sprites tie, and the later one wins.
         l.bitmaps.push_back(bitmap(filled(1, 1, {0, 0, 9, 255}), 1, 0, 2));
         auto a = sprite("WHITE", 0, 0, 2);
         a.tint = Tint{1, 0, 0};
         auto b = a;
         b.tint = Tint{2, 0, 0};
         l.sprites.push_back(a);
         l.sprites.push_back(b);
         b.x = 1;
         l.sprites.push_back(b);
     },
     [](PixelImage& f) {
         put(f, 0, 0, Pixel{2, 0, 0, 255});
         put(f, 1, 0, Pixel{0, 0, 9, 255});
     }},
    {"total order of floats: -NaN, -inf, -0, +0, +inf, NaN",
     [](DrawList& l) {
         // Pushed in reverse; each draws over column 0 and tells itself by red.
         const float zs[] = {kNaN, kInf, 0.0f, -0.0f, -kInf, -kNaN};
         // Column 0 keeps the sprite drawn last. The positive NaN has i = 0 and is pushed first,
         // so plain push order would leave red 6 there instead of 1. The copies at 1 + i do not
         // overlap and show that no z value drops its item.
         for (int i = 0; i < 6; ++i) {
             auto s = sprite("WHITE", 0, 0, zs[i]);
             s.tint = Tint{uint8_t(i + 1), 0, 0};
             l.sprites.push_back(s);
             s.x = 1 + i;  // the position of each z in the order shows at column 1 + i
             l.sprites.push_back(s);
         }
         // An ordinary float comparison treats both zeros as equal, and the bitmap would then win
         // at x 1 too. The white pixel expected there requires -0 to sort below +0.
         l.bitmaps.push_back(bitmap(filled(1, 1, {0, 99, 0, 255}), 0, 1, 0.0f));
         l.sprites.push_back(sprite("WHITE", 0, 1, -0.0f));
         l.bitmaps.push_back(bitmap(filled(1, 1, {0, 77, 0, 255}), 1, 1, -0.0f));
         l.sprites.push_back(sprite("WHITE", 1, 1, 0.0f));
     },
     [](PixelImage& f) {
         put(f, 0, 0, Pixel{1, 0, 0, 255});  // the positive NaN is drawn last
         for (int i = 0; i < 6; ++i) put(f, 1 + i, 0, Pixel{uint8_t(i + 1), 0, 0, 255});
         put(f, 0, 1, Pixel{0, 99, 0, 255});       // +0 bitmap over -0 sprite
         put(f, 1, 1, Pixel{255, 255, 255, 255});  // +0 sprite over -0 bitmap
     }},
    {"bitmap positions round halves away from zero",
     [](DrawList& l) {
         // 10.5 goes to 11, -0.5 to -1, -2.5 to -3 and 4.5 to 5. Rounding halves to even would
         // give 10, 0, -2 and 4.
         l.bitmaps.push_back(bitmap(numbered_canvas(), 10.5f, 0));
         l.bitmaps.push_back(bitmap(numbered_canvas(), 10.49f, 1));
         l.bitmaps.push_back(bitmap(numbered_canvas(), -0.5f, 2));
         l.bitmaps.push_back(bitmap(numbered_canvas(), -0.49f, 3));
         l.bitmaps.push_back(bitmap(numbered_canvas(), -2.5f, 4.5f));
         // A NaN position counts as 0, so this canvas appears at the left edge.
         l.bitmaps.push_back(bitmap(numbered_canvas(), kNaN, 7));
         l.bitmaps.push_back(bitmap(numbered_canvas(), 637.5f, 8));
         // Both 3e9 and -3e9 exceed the range of int32_t, as does the infinity below. They must
         // end up off screen instead of wrapping back onto it. The last bitmap rounds to y 480,
         // one past the bottom row.
         l.bitmaps.push_back(bitmap(numbered_canvas(), 3e9f, 9));
         l.bitmaps.push_back(bitmap(numbered_canvas(), -3e9f, 10));
         l.bitmaps.push_back(bitmap(numbered_canvas(), -kInf, 11));
         l.bitmaps.push_back(bitmap(numbered_canvas(), 0, 479.5f));
     },
     [](PixelImage& f) {
         // Clips like the compositor, since put would write into a neighbouring row. A canvas at x
         // -1 shows its pixels 2 and 3 in columns 0 and 1, and one at x -3 shows nothing.
         auto row = [&](int x, int y) {
             for (int i = 0; i < 3; ++i)
                 if (x + i >= 0 && x + i < 640) put(f, x + i, y, Pixel{uint8_t(i + 1), 0, 0, 255});
         };
         row(11, 0);
         row(10, 1);
         row(-1, 2);
         row(0, 3);
         row(-3, 5);
         row(0, 7);
         row(638, 8);
     }},
    {"bitmap tint and alpha",
     [](DrawList& l) {
         l.sprites.push_back(sprite("WHITE", 0, 0));
         PixelImage c = vexo::new_pixel_image(3, 1);
         c.pixels[0] = Pixel{200, 100, 50, 128};
         c.pixels[1] = Pixel{200, 100, 50, 0};
         c.pixels[2] = Pixel{255, 255, 255, 255};
         auto b = bitmap(c, 0, 0);
         // Pixel 0 is tinted to (100, 100, 0) and then blended over white. Pixel 1 has alpha 0 and
         // leaves the frame black, and the opaque white pixel 2 becomes the tint itself.
         b.tint = Tint{128, 255, 0};
         l.bitmaps.push_back(b);
     },
     // (100*128 + 255*127) / 255 = 177; (100*128 + 255*127)/255 = 177; (0 + 255*127)/255 = 127
     [](PixelImage& f) {
         put(f, 0, 0, Pixel{177, 177, 127, 255});
         put(f, 2, 0, Pixel{128, 255, 0, 255});
     }},
    {"items partly outside the screen",
     [](DrawList& l) {
         // Clipping on the left and top has to advance the source as well: the first visible pixel
         // is cell column 2, row 1.
         l.sprites.push_back(sprite("GRID", -2, -1));
         auto s = sprite("GRID", 637, 479);
         // Mirrored, the three visible columns are 3, 2 and 1; clipping before mirroring would
         // pick the wrong ones.
         s.mirror = true;
         l.sprites.push_back(s);
     },
     [](PixelImage& f) {
         put(f, 0, 0, grid_px(2, 1));
         put(f, 1, 0, grid_px(3, 1));
         for (int k = 0; k < 3; ++k) put(f, 637 + k, 479, grid_px(3 - k, 0));
     }},
    {"huge positions and sizes",
     [](DrawList& l) {
         // The right edge kMax + kMax does not fit in int32_t. From kMin the item ends at kMin +
         // kMax = -1, just short of the screen. Neither draws anything.
         auto s = sprite("GRID", kMax, kMax);
         s.size = SpriteSize{kMax, kMax};
         l.sprites.push_back(s);
         s.x = s.y = kMin;
         l.sprites.push_back(s);
         // Columns 0..639 are the drawn columns 2147483000.. of a cell 4 wide
         // drawn kMax wide: all take cell column 3 (k * 4 / kMax).
         s.x = -2147483000;
         s.y = 0;
         // Screen column 0 is k = 2147483000, and k * 4 = 8589932000 needs 64 bits; divided by
         // kMax it truncates to 3. At column 639, k is still below kMax, so the sprite covers the
         // whole width.
         s.size = SpriteSize{kMax, 2};
         l.sprites.push_back(s);
     },
     [](PixelImage& f) {
         for (int x = 0; x < 640; ++x)
             for (int y = 0; y < 2; ++y) put(f, x, y, grid_px(3, y));
     }},
};

TEST(ComposeFrame, DrawsEachCaseByteForByte) {
    const SpriteSheets sheets = fixture_sheets();
    for (const ComposeCase& c : kComposeCases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        c.items(list);
        PixelImage expected = blank();
        c.expected(expected);
        const PixelImage fast = compose_frame(list, sheets);
        // The size is settled first, because the loop below indexes both images by the same i.
        ASSERT_EQ(fast.width, 640u);
        ASSERT_EQ(fast.height, 480u);
        ASSERT_EQ(fast.pixels.size(), expected.pixels.size());
        for (size_t i = 0; i < expected.pixels.size(); ++i) {
            const Pixel a = fast.pixels[i], e = expected.pixels[i];
            // Stops at the first wrong pixel and reports its coordinates, so a bad frame does not
            // print up to 307200 failures.
            ASSERT_EQ(a, e) << "at x " << i % 640 << ", y " << i / 640 << ": got (" << int(a.r) << ", "
                            << int(a.g) << ", " << int(a.b) << ", " << int(a.a) << "), want ("
                            << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ", " << int(e.a)
                            << ")";
        }
        // The other two paths are compared as whole images, against the same hand-made frame and
        // not against the fast result.
        EXPECT_EQ(compose_frame_general(list, sheets), expected);
        EXPECT_EQ(compose_frame_using(list, sheets, RowKernels::baseline), expected);
    }
}

// Random sheets and items: both sets of row kernels and the fast path must
// give the pixel-by-pixel frame exactly, and the frame stays opaque; so does
// one image composed in again and again, whatever it held first.
TEST(ComposeFrame, FastPathsMatchTheGeneralPathOnRandomItems) {
    // Starts with the wrong size and a translucent fill, so the first round must resize it. Later
    // rounds find the previous frame in it, and any pixel not reset would show.
    PixelImage reused = filled(3, 5, Pixel{9, 8, 7, 6});
    // The fixed seed repeats the same scenes on each run of a build, so the round number in a
    // failure message leads back to its input.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1; n must not be 0.
    auto below = [&](uint32_t n) { return uint32_t(rng() % n); };
    auto byte = [&]() -> uint8_t {
        switch (below(4)) {  // favour the values that take shortcuts
            case 0: return 0;
            case 1: return 255;
            default: return uint8_t(below(256));
        }
    };
    const char* const ids[] = {"S0", "S1", "S2", "S3", "S4"};
    for (int round = 0; round < 60; ++round) {
        SpriteSheets sheets;
        for (const char* id : ids) {
            const uint32_t w = 1 + below(90), h = 1 + below(70);
            PixelImage img = vexo::new_pixel_image(w, h);
            for (Pixel& p : img.pixels) p = Pixel{uint8_t(below(256)), uint8_t(below(256)), uint8_t(below(256)), byte()};
            // Grids are sometimes inconsistent with the image, as a hand-made sheet may be.
            const uint32_t cols = 1 + below(4), rows = 1 + below(3);
            // The cells normally fit the image. When w is below cols, as in 3 / 4, the cell width
            // is 0 and the sheet has nothing to draw.
            int32_t cw = int32_t(w / cols), ch = int32_t(h / rows);
            // Adding up to 4 pixels can push the last cells past the image's edge, as EDGE does.
            if (below(6) == 0) cw += int32_t(below(5));
            if (below(6) == 0) ch += int32_t(below(5));
            sheets.sheets[id] = sheet_of(std::move(img), cw, ch, cols, rows);
        }
        DrawList list;
        const int n_sprites = int(below(40));
        for (int i = 0; i < n_sprites; ++i) {
            SpriteItem s;
            s.image_id = ids[below(5)];
            // Columns run from -1 to 4 and rows from 0 to 3 against grids of at most 4 x 3, so
            // some items name cells that do not exist.
            s.column = int32_t(below(5)) - (below(10) == 0 ? 1 : 0);
            s.row = int32_t(below(4));
            // With x in -80..719 and y in -80..559, sprites cross all four screen edges or miss
            // the screen entirely.
            s.x = int32_t(below(800)) - 80;
            s.y = int32_t(below(640)) - 80;
            // Only eight depths are shared by up to 39 sprites and 5 bitmaps, so ties are frequent
            // and the paths must agree on how to break them.
            s.z = float(below(8));
            if (below(3) == 0) s.size = SpriteSize{int32_t(below(200)), int32_t(below(150))};
            s.mirror = below(3) == 0;
            s.additive = below(5) == 0;
            s.alpha = below(2) ? 255 : byte();
            if (below(3) == 0) s.tint = Tint{byte(), byte(), byte()};
            list.sprites.push_back(s);
        }
        const int n_bitmaps = int(below(6));
        for (int i = 0; i < n_bitmaps; ++i) {
            PixelImage c = vexo::new_pixel_image(1 + below(200), 1 + below(120));
            for (Pixel& p : c.pixels) p = Pixel{uint8_t(below(256)), uint8_t(below(256)), uint8_t(below(256)), byte()};
            // Quarter steps in x include exact halves, which exercises the rounding rule on both
            // sides of zero.
            BitmapItem b = bitmap(std::move(c), float(int(below(800)) - 100) + float(below(4)) * 0.25f,
                                  float(int(below(600)) - 100), float(below(8)));
            if (below(2) == 0) b.tint = Tint{byte(), byte(), byte()};
            list.bitmaps.push_back(b);
        }
        const PixelImage fast = compose_frame(list, sheets);
        const PixelImage general = compose_frame_general(list, sheets);
        ASSERT_EQ(fast, general) << "round " << round;
        ASSERT_EQ(compose_frame_using(list, sheets, RowKernels::baseline), general) << "round " << round;
        compose_frame_into(list, sheets, reused);
        ASSERT_EQ(reused, general) << "round " << round;
        // The other results already equal this frame, so checking its alpha covers them too.
        for (const Pixel& p : fast.pixels) ASSERT_EQ(p.a, 255) << "round " << round;
    }
}

}  // namespace
