// Composes a busy board frame with compose_frame and, as peers, the same
// draw list with pixman (premultiplied OVER / ADD, nearest filter) in two
// set-ups: the strong one of a user who caches what can be cached, and the
// weak one of a first port. All sides are timed in the same interleaved
// rounds; the program prints each side's time per frame and the ratios.
//
// Before timing it checks that the strong set-up samples every scaled item
// exactly as the compositor does, and prints how many pixels of the two
// frames differ and by how much.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <time.h>

#include "finwhirl_app/render/render.hpp"

namespace {

using finwhirl::app::BitmapItem;
using finwhirl::app::DrawEntry;
using finwhirl::app::DrawKind;
using finwhirl::app::DrawList;
using finwhirl::app::ImageBank;
using finwhirl::app::ManifestGrid;
using finwhirl::app::SpriteItem;
using finwhirl::app::SpriteSheet;
using finwhirl::app::SpriteSheets;
using finwhirl::app::SpriteSize;
using finwhirl::app::Tint;
using vexo::Pixel;
using vexo::PixelImage;

// ---------------------------------------------------------------------------
// The scene

uint8_t clamp_byte(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }

// An opaque background with a vertical gradient and some texture.
PixelImage background() {
    PixelImage img = vexo::new_pixel_image(640, 480);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            img.pixels[y * 640 + x] = Pixel{uint8_t(20 + (x * 7 + y) % 40), uint8_t(60 + y / 4),
                                            uint8_t(120 + y / 5), 255};
    return img;
}

// A strip of cells, each holding an ellipse: opaque inside, a soft rim, clear
// outside; colours vary per cell.
PixelImage creature_strip(uint32_t cell, uint32_t columns, uint32_t rows, double fill, uint32_t seed) {
    PixelImage img = vexo::new_pixel_image(cell * columns, cell * rows);
    std::mt19937 rng(seed);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const double rx = cell * fill / 2, ry = cell * fill / 2.8;
            const uint8_t cr = uint8_t(rng()), cg = uint8_t(rng()), cb = uint8_t(rng());
            for (uint32_t y = 0; y < cell; ++y) {
                for (uint32_t x = 0; x < cell; ++x) {
                    const double dx = (x + 0.5 - cell / 2.0) / rx, dy = (y + 0.5 - cell / 2.0) / ry;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    const double a = d < 0.85 ? 1.0 : d > 1.0 ? 0.0 : (1.0 - d) / 0.15;
                    img.pixels[(r * cell + y) * img.width + c * cell + x] =
                        Pixel{clamp_byte(cr + 40 * dx), cg, clamp_byte(cb - 30 * dy), clamp_byte(a * 255)};
                }
            }
        }
    }
    return img;
}

// A translucent band (waves, lighting).
PixelImage band(uint32_t w, uint32_t h, uint8_t alpha) {
    PixelImage img = vexo::new_pixel_image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            img.pixels[y * w + x] =
                Pixel{200, 230, 255, uint8_t(alpha * (0.5 + 0.5 * std::sin(x * 0.05 + y * 0.3)))};
    return img;
}

// A text-like canvas: clear, with opaque glyph strokes and anti-aliased edges.
PixelImage text_canvas(uint32_t w, uint32_t h, uint32_t seed) {
    PixelImage img = vexo::new_pixel_image(w, h);
    std::mt19937 rng(seed);
    for (uint32_t y = 2; y + 2 < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = rng() % 8;
            if (((x / 3) % 3 != 0) && v < 3)
                img.pixels[y * w + x] = Pixel{255, 240, 120, uint8_t(v == 0 ? 128 : 255)};
        }
    return img;
}

// A dialog-like canvas: an opaque panel with a soft border.
PixelImage panel_canvas(uint32_t w, uint32_t h) {
    PixelImage img = vexo::new_pixel_image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t edge = std::min({x, y, w - 1 - x, h - 1 - y});
            img.pixels[y * w + x] = Pixel{uint8_t(90 + y % 50), 70, 40, uint8_t(edge >= 4 ? 255 : 60 * edge)};
        }
    return img;
}

struct Scene {
    SpriteSheets sheets;
    DrawList list;
};

Scene busy_board() {
    ImageBank bank;
    bank.image_map["IMAGE_AQUARIUM1"] = background();
    bank.image_map["IMAGE_SMALLSWIM"] = creature_strip(80, 10, 3, 0.9, 1);
    bank.image_map["IMAGE_SMALLTURN"] = creature_strip(80, 10, 3, 0.9, 2);
    bank.image_map["IMAGE_HUNGRYSWIM"] = creature_strip(80, 10, 3, 0.9, 3);
    bank.image_map["IMAGE_FOOD"] = creature_strip(40, 10, 1, 0.6, 4);
    bank.image_map["IMAGE_MONEY"] = creature_strip(72, 10, 1, 0.8, 5);
    bank.image_map["IMAGE_EXPLOSION"] = creature_strip(100, 10, 1, 1.0, 6);
    bank.image_map["IMAGE_SHADOW"] = creature_strip(60, 1, 1, 1.0, 7);
    bank.image_map["IMAGE_BALLS"] = creature_strip(50, 4, 1, 0.9, 8);
    bank.image_map["IMAGE_WAVE"] = band(640, 60, 200);
    bank.image_map["IMAGE_TANKLIGHTING"] = band(640, 120, 90);
    bank.image_map["IMAGE_MENUBAR"] = panel_canvas(640, 70);
    bank.image_map["IMAGE_ZOVAD"] = creature_strip(160, 4, 1, 0.9, 9);
    auto grids = [](std::string_view id) -> std::optional<ManifestGrid> {
        if (id == "IMAGE_BALLS") return ManifestGrid{4, 1};
        if (id == "IMAGE_ZOVAD") return ManifestGrid{4, 1};
        return std::nullopt;
    };
    std::ostringstream warnings;  // most ids are absent here
    Scene scene;
    scene.sheets = finwhirl::app::build_sprite_sheets(bank, grids, warnings);

    DrawList& l = scene.list;
    auto push = [&](std::string_view id, int32_t col, int32_t row, int32_t x, int32_t y, float z) -> SpriteItem& {
        SpriteItem s;
        s.image_id = id;
        s.column = col;
        s.row = row;
        s.x = x;
        s.y = y;
        s.z = z;
        l.sprites.push_back(s);
        return l.sprites.back();
    };
    push("IMAGE_AQUARIUM1", 0, 0, 0, 0, 0.0f);
    push("IMAGE_WAVE", 0, 0, 0, 60, 0.01f);
    push("IMAGE_TANKLIGHTING", 0, 0, 0, 80, 0.02f).additive = true;
    push("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f);

    std::mt19937 rng(42);
    auto below = [&](uint32_t n) { return int32_t(rng() % n); };
    // 120 fish: plain, turning (mirrored), hungry (tinted), some fading.
    for (int i = 0; i < 120; ++i) {
        const int kind = below(4);
        const char* id = kind == 0 ? "IMAGE_SMALLTURN" : kind == 1 ? "IMAGE_HUNGRYSWIM" : "IMAGE_SMALLSWIM";
        SpriteItem& s = push(id, below(10), below(3), below(700) - 40, below(440) + 20, 0.6f + 0.001f * i);
        s.mirror = below(2) == 0;
        if (kind == 1) s.tint = Tint{255, 200, 160};
        if (below(8) == 0) s.alpha = uint8_t(60 + below(190));
    }
    // Their shadows, translucent and squashed.
    for (int i = 0; i < 30; ++i) {
        SpriteItem& s = push("IMAGE_SHADOW", 0, 0, below(620), 440 + below(30), 0.5f);
        s.size = SpriteSize{40 + below(40), 12};
        s.alpha = 128;
    }
    // Food and coins.
    for (int i = 0; i < 25; ++i) push("IMAGE_FOOD", below(10), 0, below(620), below(440), 1.0f + 0.001f * i);
    for (int i = 0; i < 12; ++i) push("IMAGE_MONEY", below(10), 0, below(600), below(420), 1.5f + 0.001f * i);
    // Scaled pets and a large alien.
    for (int i = 0; i < 6; ++i) {
        SpriteItem& s = push("IMAGE_BALLS", below(4), 0, below(560), below(400), 2.0f);
        const int32_t side = 30 + below(70);
        s.size = SpriteSize{side, side};
        s.mirror = i % 2 == 0;
    }
    push("IMAGE_ZOVAD", 1, 0, 200, 150, 3.0f).mirror = true;
    // Additive explosions, scaled.
    for (int i = 0; i < 5; ++i) {
        SpriteItem& s = push("IMAGE_EXPLOSION", below(10), 0, below(560), below(400), 3.2f);
        s.additive = true;
        s.size = SpriteSize{70 + below(60), 70 + below(60)};
        s.alpha = uint8_t(150 + below(100));
    }

    // A dozen canvases: shop-bar texts, the money display, a dialog.
    auto canvas = [&](PixelImage img, float x, float y, float z, Tint tint = {}) {
        BitmapItem b;
        b.canvas = std::make_shared<const PixelImage>(std::move(img));
        b.x = x;
        b.y = y;
        b.z = z;
        b.tint = tint;
        l.bitmaps.push_back(b);
    };
    for (int i = 0; i < 7; ++i) canvas(text_canvas(60, 16, uint32_t(i)), 20.0f + 70 * i, 48.0f, 0.1f);
    canvas(text_canvas(120, 24, 50), 500.0f, 40.0f, 0.2f, Tint{255, 255, 0});
    canvas(text_canvas(400, 20, 51), 120.0f, 455.5f, 11.7f);
    canvas(panel_canvas(320, 200), 160.0f, 140.0f, 12.0f);
    canvas(text_canvas(260, 30, 52), 190.0f, 170.0f, 12.1f);
    canvas(text_canvas(100, 30, 53), 270.0f, 290.0f, 12.1f, Tint{200, 255, 200});
    return scene;
}

// ---------------------------------------------------------------------------
// The same list for pixman: premultiplied a8b8g8r8 pixels

uint32_t premultiplied(Pixel p) {
    const uint32_t r = (p.r * p.a + 127) / 255, g = (p.g * p.a + 127) / 255, b = (p.b * p.a + 127) / 255;
    return r | (g << 8) | (b << 16) | (uint32_t(p.a) << 24);  // a8b8g8r8 on little-endian
}

struct PixmanBuffer {
    std::vector<uint32_t> bits;
    uint32_t width = 0, height = 0;
};

PixmanBuffer premultiply(const PixelImage& img) {
    PixmanBuffer b{std::vector<uint32_t>(img.pixels.size()), img.width, img.height};
    for (size_t i = 0; i < img.pixels.size(); ++i) b.bits[i] = premultiplied(img.pixels[i]);
    return b;
}

uint16_t wide(uint8_t v) { return uint16_t(v * 257); }

int32_t round_position(float v) { return int32_t(std::round(v)); }

// The draw list in the compositor's order: ascending z, ties in collected
// order.
std::vector<DrawEntry> draw_order(const DrawList& list) {
    std::vector<DrawEntry> order = finwhirl::app::collect_draw_items(list.sprites, list.bitmaps);
    std::stable_sort(order.begin(), order.end(), [](const DrawEntry& a, const DrawEntry& b) {
        auto key = [](float z) {
            const uint32_t bits = std::bit_cast<uint32_t>(z);
            return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
        };
        return key(a.z) < key(b.z);
    });
    return order;
}

// The pixman images made while preparing, released at the end.
class PixmanImages {
public:
    PixmanImages() = default;
    PixmanImages(const PixmanImages&) = delete;
    PixmanImages& operator=(const PixmanImages&) = delete;
    ~PixmanImages() {
        for (auto* img : images_) pixman_image_unref(img);
    }
    pixman_image_t* keep(pixman_image_t* img) {
        images_.push_back(img);
        return img;
    }
    // A solid mask of one opacity, made once per value.
    pixman_image_t* alpha_mask(uint8_t a) {
        auto& m = alpha_masks_[a];
        if (!m) {
            const pixman_color_t c{0, 0, 0, wide(a)};
            m = keep(pixman_image_create_solid_fill(&c));
        }
        return m;
    }

private:
    std::vector<pixman_image_t*> images_;
    std::map<uint8_t, pixman_image_t*> alpha_masks_;
};

// A set-up's premultiplied pixels, its images, its items in drawing order
// and its frame.
template <class Item>
struct PixmanScene {
    std::vector<std::unique_ptr<PixmanBuffer>> buffers;
    PixmanImages images;
    std::vector<Item> items;
    std::vector<uint32_t> frame_bits = std::vector<uint32_t>(640 * 480);
    pixman_image_t* frame =
        images.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, 640, 480, frame_bits.data(), 640 * 4));
    std::map<const PixelImage*, PixmanBuffer*> premultiplied;

    // An image premultiplied whole, once.
    PixmanBuffer* premultiplied_of(const PixelImage& img) {
        auto& b = premultiplied[&img];
        if (!b) {
            buffers.push_back(std::make_unique<PixmanBuffer>(premultiply(img)));
            b = buffers.back().get();
        }
        return b;
    }
};

// ---- The weak set-up -------------------------------------------------------
//
// What a first port to pixman does: the sheets premultiplied once, but every
// tinted item tinted again in each frame through a component-alpha solid
// mask, mirrored cells drawn through a negative scale, every image declared
// with alpha, and pixman's own sampling of pixel centres.

struct WeakItem {
    pixman_image_t* src = nullptr;    // the cell or canvas
    pixman_image_t* mask = nullptr;   // solid item alpha, or null
    pixman_image_t* tint = nullptr;   // component-alpha solid tint, or null
    pixman_image_t* tinted = nullptr; // scratch of the source's size
    pixman_op_t op = PIXMAN_OP_OVER;
    bool transformed = false;
    pixman_transform_t transform{};
    int32_t x = 0, y = 0, w = 0, h = 0;
};

using WeakScene = PixmanScene<WeakItem>;

void prepare_weak(const Scene& scene, WeakScene& ps) {
    auto tint_of = [&](WeakItem& it, Tint t, int32_t w, int32_t h) {
        if (t == Tint{}) return;
        const pixman_color_t c{wide(t.r), wide(t.g), wide(t.b), 0xFFFF};
        it.tint = ps.images.keep(pixman_image_create_solid_fill(&c));
        pixman_image_set_component_alpha(it.tint, 1);
        it.tinted = ps.images.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, nullptr, 0));
    };

    for (const DrawEntry& e : draw_order(scene.list)) {
        WeakItem it;
        if (e.kind == DrawKind::sprite) {
            const SpriteItem& s = scene.list.sprites[e.index];
            const SpriteSheet* sheet = scene.sheets.find(s.image_id);
            if (!sheet) continue;
            PixmanBuffer* b = ps.premultiplied_of(*sheet->sheet_image);
            const int32_t cw = sheet->cell_width, ch = sheet->cell_height;
            uint32_t* cell = b->bits.data() + size_t(s.row) * ch * b->width + size_t(s.column) * cw;
            it.src = ps.images.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, cw, ch, cell, int(b->width * 4)));
            it.w = s.size ? s.size->width : cw;
            it.h = s.size ? s.size->height : ch;
            it.x = s.x;
            it.y = s.y;
            it.op = s.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
            if (s.alpha != 255) it.mask = ps.images.alpha_mask(s.alpha);
            if (s.mirror || it.w != cw || it.h != ch) {
                it.transformed = true;
                pixman_transform_init_identity(&it.transform);
                const double sx = double(cw) / it.w, sy = double(ch) / it.h;
                it.transform.matrix[0][0] = pixman_double_to_fixed(s.mirror ? -sx : sx);
                it.transform.matrix[0][2] = s.mirror ? pixman_int_to_fixed(cw) : 0;
                it.transform.matrix[1][1] = pixman_double_to_fixed(sy);
                pixman_image_set_filter(it.src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            }
            tint_of(it, s.tint, cw, ch);
        } else {
            const BitmapItem& bm = scene.list.bitmaps[e.index];
            PixmanBuffer* b = ps.premultiplied_of(*bm.canvas);
            it.src = ps.images.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, int(b->width), int(b->height),
                                                             b->bits.data(), int(b->width * 4)));
            it.w = int32_t(b->width);
            it.h = int32_t(b->height);
            it.x = round_position(bm.x);
            it.y = round_position(bm.y);
            tint_of(it, bm.tint, it.w, it.h);
        }
        ps.items.push_back(it);
    }
}

void compose_weak(WeakScene& ps) {
    std::fill(ps.frame_bits.begin(), ps.frame_bits.end(), 0xFF000000u);
    for (WeakItem& it : ps.items) {
        pixman_image_t* src = it.src;
        if (it.tint) {
            const int32_t w = pixman_image_get_width(it.tinted), h = pixman_image_get_height(it.tinted);
            pixman_image_set_transform(it.src, nullptr);
            pixman_image_composite32(PIXMAN_OP_SRC, it.src, it.tint, it.tinted, 0, 0, 0, 0, 0, 0, w, h);
            src = it.tinted;
            if (it.transformed) pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
        pixman_image_set_transform(src, it.transformed ? &it.transform : nullptr);
        pixman_image_composite32(it.op, src, it.mask, ps.frame, 0, 0, 0, 0, it.x, it.y, it.w, it.h);
    }
}

// ---- The strong set-up -----------------------------------------------------
//
// What a pixman user who caches does: the sheets and canvases premultiplied
// once; every tinted or mirrored cell cut out once, already tinted and
// mirrored, so that no frame tints and no transform mirrors; plain cells
// drawn straight from their premultiplied sheet; cells and canvases whose
// every pixel is opaque declared x8b8g8r8, so that pixman takes its copying
// paths (the frame stays a8b8g8r8: declared x8b8g8r8 it composed more slowly
// on the machine measured); a scaled item given its own image header with a
// positive scale set once. Only the item opacity (a solid mask) and the
// blending remain for each frame.
//
// pixman samples a scaled image at the centre of each drawn pixel and takes
// the source pixel that the centre falls in (a centre on an edge goes to the
// left or upper pixel). The compositor takes source column k * cell / drawn,
// truncated, for drawn column k: the translation moves pixman's centres onto
// k * cell / drawn plus half a drawn pixel's share of a source pixel, which
// lands in the same source pixel while the fixed-point error of the scale,
// at most drawn * 2^-17, stays below that share, 1 / (2 * drawn): for drawn
// sizes below 256. check_sampling counts any drawn pixel that misses.

struct StrongItem {
    pixman_image_t* src = nullptr;
    pixman_image_t* mask = nullptr;  // solid item alpha, or null
    pixman_op_t op = PIXMAN_OP_OVER;
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t cell_w = 0, cell_h = 0;
    bool scaled = false;
    pixman_transform_t transform{};
};

using StrongScene = PixmanScene<StrongItem>;

// The scale of `drawn` pixels from `cell` source pixels, with the compositor's
// sampling (see above), in pixman's 16.16 fixed point.
struct AxisScale {
    pixman_fixed_t scale = 0, offset = 0;
};
AxisScale axis_scale(int32_t cell, int32_t drawn) {
    const pixman_fixed_t scale = pixman_double_to_fixed(double(cell) / drawn);
    return {scale, -scale / 2 + pixman_fixed_t(pixman_fixed_1 / (2 * drawn))};
}

pixman_transform_t sampling_transform(int32_t cell_w, int32_t cell_h, int32_t w, int32_t h) {
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    const AxisScale sx = axis_scale(cell_w, w), sy = axis_scale(cell_h, h);
    t.matrix[0][0] = sx.scale;
    t.matrix[0][2] = sx.offset;
    t.matrix[1][1] = sy.scale;
    t.matrix[1][2] = sy.offset;
    return t;
}

// A cell cut out of its sheet, tinted (as the compositor tints: each colour
// times the tint / 255, truncated), mirrored, then premultiplied.
PixmanBuffer prepared_cell(const PixelImage& sheet, uint32_t left, uint32_t top, uint32_t w, uint32_t h,
                           bool mirror, Tint tint) {
    PixmanBuffer b{std::vector<uint32_t>(size_t(w) * h), w, h};
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            Pixel p = sheet.pixels[size_t(top + y) * sheet.width + left + (mirror ? w - 1 - x : x)];
            p.r = uint8_t(p.r * tint.r / 255);
            p.g = uint8_t(p.g * tint.g / 255);
            p.b = uint8_t(p.b * tint.b / 255);
            b.bits[size_t(y) * w + x] = premultiplied(p);
        }
    }
    return b;
}

// Whether every pixel of a w x h rectangle of premultiplied pixels, rows
// `stride` pixels apart, is opaque.
bool opaque(const uint32_t* bits, uint32_t w, uint32_t h, uint32_t stride) {
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if ((bits[size_t(y) * stride + x] >> 24) != 255) return false;
    return true;
}

// With `cut_every_cell`, plain cells are cut out of their sheets too, so that
// each cell's rows lie one after another: a set-up stronger than the one
// asked for, which shows what the layout of the pixels alone is worth.
void prepare_strong(const Scene& scene, StrongScene& ps, bool cut_every_cell) {
    using CellKey = std::tuple<const PixelImage*, uint32_t, uint32_t, bool, uint8_t, uint8_t, uint8_t>;
    std::map<CellKey, PixmanBuffer*> cells;
    auto cell_of = [&](const PixelImage& img, uint32_t left, uint32_t top, uint32_t w, uint32_t h, bool mirror,
                       Tint tint) {
        auto& b = cells[CellKey{&img, left, top, mirror, tint.r, tint.g, tint.b}];
        if (!b) {
            ps.buffers.push_back(
                std::make_unique<PixmanBuffer>(prepared_cell(img, left, top, w, h, mirror, tint)));
            b = ps.buffers.back().get();
        }
        return b;
    };
    auto image_of = [&](uint32_t* bits, uint32_t w, uint32_t h, uint32_t stride) {
        return ps.images.keep(pixman_image_create_bits(opaque(bits, w, h, stride) ? PIXMAN_x8b8g8r8
                                                                                  : PIXMAN_a8b8g8r8,
                                                       int(w), int(h), bits, int(stride * 4)));
    };
    auto cut_image = [&](PixmanBuffer& b) { return image_of(b.bits.data(), b.width, b.height, b.width); };

    for (const DrawEntry& e : draw_order(scene.list)) {
        StrongItem it;
        if (e.kind == DrawKind::sprite) {
            const SpriteItem& s = scene.list.sprites[e.index];
            const SpriteSheet* sheet = scene.sheets.find(s.image_id);
            if (!sheet) continue;
            const PixelImage& img = *sheet->sheet_image;
            const int32_t cw = sheet->cell_width, ch = sheet->cell_height;
            const uint32_t left = uint32_t(s.column * cw), top = uint32_t(s.row * ch);
            if (cut_every_cell || s.mirror || s.tint != Tint{}) {
                it.src = cut_image(*cell_of(img, left, top, uint32_t(cw), uint32_t(ch), s.mirror, s.tint));
            } else {
                PixmanBuffer& b = *ps.premultiplied_of(img);
                it.src = image_of(b.bits.data() + size_t(top) * b.width + left, uint32_t(cw), uint32_t(ch),
                                  b.width);
            }
            it.w = s.size ? s.size->width : cw;
            it.h = s.size ? s.size->height : ch;
            it.x = s.x;
            it.y = s.y;
            it.cell_w = cw;
            it.cell_h = ch;
            it.op = s.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
            if (s.alpha != 255) it.mask = ps.images.alpha_mask(s.alpha);
            if (it.w != cw || it.h != ch) {
                it.scaled = true;
                it.transform = sampling_transform(cw, ch, it.w, it.h);
                pixman_image_set_transform(it.src, &it.transform);
                pixman_image_set_filter(it.src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            }
        } else {
            const BitmapItem& bm = scene.list.bitmaps[e.index];
            const PixelImage& c = *bm.canvas;
            it.src = cut_image(bm.tint != Tint{} ? *cell_of(c, 0, 0, c.width, c.height, false, bm.tint)
                                                 : *ps.premultiplied_of(c));
            it.w = it.cell_w = int32_t(c.width);
            it.h = it.cell_h = int32_t(c.height);
            it.x = round_position(bm.x);
            it.y = round_position(bm.y);
        }
        ps.items.push_back(it);
    }
}

void compose_strong(StrongScene& ps) {
    std::fill(ps.frame_bits.begin(), ps.frame_bits.end(), 0xFF000000u);
    for (const StrongItem& it : ps.items) {
        pixman_image_composite32(it.op, it.src, it.mask, ps.frame, 0, 0, 0, 0, it.x, it.y, it.w, it.h);
    }
}

// ---------------------------------------------------------------------------
// Equal outputs

// How many drawn pixels of the scaled items pixman samples from another
// source pixel than the compositor: each scaled item drawn with SRC from a
// cell whose pixels hold their own column and row.
struct SamplingCheck {
    size_t items = 0, pixels = 0, wrong = 0;
};

SamplingCheck check_sampling(const StrongScene& ps) {
    SamplingCheck check;
    for (const StrongItem& it : ps.items) {
        if (!it.scaled) continue;
        ++check.items;
        std::vector<uint32_t> probe(size_t(it.cell_w) * it.cell_h);
        for (int32_t y = 0; y < it.cell_h; ++y)
            for (int32_t x = 0; x < it.cell_w; ++x)
                probe[size_t(y) * it.cell_w + x] = uint32_t(x) | uint32_t(y) << 12;
        std::vector<uint32_t> drawn(size_t(it.w) * it.h);
        pixman_image_t* src =
            pixman_image_create_bits(PIXMAN_x8b8g8r8, it.cell_w, it.cell_h, probe.data(), it.cell_w * 4);
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8b8g8r8, it.w, it.h, drawn.data(), it.w * 4);
        pixman_image_set_transform(src, &it.transform);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, it.w, it.h);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        for (int64_t r = 0; r < it.h; ++r) {
            for (int64_t k = 0; k < it.w; ++k) {
                const uint32_t v = drawn[size_t(r * it.w + k)] & 0xFFFFFF;
                const uint32_t want = uint32_t(k * it.cell_w / it.w) | uint32_t(r * it.cell_h / it.h) << 12;
                check.wrong += v != want;
                ++check.pixels;
            }
        }
    }
    return check;
}

struct FrameDifference {
    size_t differing = 0;
    int largest[3] = {0, 0, 0};      // R, G, B
    size_t by_size[4] = {0, 0, 0, 0};  // largest channel difference 1, 2, 3, more
};

FrameDifference difference(const PixelImage& ours, const std::vector<uint32_t>& theirs) {
    FrameDifference d;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        const Pixel p = ours.pixels[i];
        const uint32_t q = theirs[i];
        const int c[3] = {std::abs(int(p.r) - int(q & 255)), std::abs(int(p.g) - int((q >> 8) & 255)),
                          std::abs(int(p.b) - int((q >> 16) & 255))};
        const int worst = std::max({c[0], c[1], c[2]});
        if (worst == 0) continue;
        ++d.differing;
        for (int k = 0; k < 3; ++k) d.largest[k] = std::max(d.largest[k], c[k]);
        ++d.by_size[std::min(worst, 4) - 1];
    }
    return d;
}

const Scene& scene() {
    static const Scene s = busy_board();
    return s;
}

void compare_frames() {
    const Scene& s = scene();
    PixelImage ours;
    finwhirl::app::compose_frame_into(s.list, s.sheets, ours);
    StrongScene strong;
    prepare_strong(s, strong, false);
    compose_strong(strong);
    const SamplingCheck sampling = check_sampling(strong);
    const FrameDifference d = difference(ours, strong.frame_bits);
    const double n = double(ours.pixels.size());
    std::printf("frame: %zu sprites, %zu canvases; the strong set-up holds %zu premultiplied images "
                "(sheets, canvases, tinted or mirrored cells)\n",
                s.list.sprites.size(), s.list.bitmaps.size(), strong.buffers.size());
    std::printf("sampling: %zu of %zu pixels of the %zu scaled items taken from another source pixel "
                "by pixman\n",
                sampling.wrong, sampling.pixels, sampling.items);
    std::printf("strong set-up: %zu of %.0f pixels differ (%.2f%%); largest difference R %d, G %d, B %d; "
                "pixels whose largest channel differs by 1: %zu, 2: %zu, 3: %zu, more: %zu\n",
                d.differing, n, 100.0 * d.differing / n, d.largest[0], d.largest[1], d.largest[2], d.by_size[0],
                d.by_size[1], d.by_size[2], d.by_size[3]);
    if (sampling.wrong == 0 && d.differing > 0) {
        std::printf("  every drawn pixel takes the same source pixel, so these are rounding: pixman blends "
                    "premultiplied colours (each premultiplied with rounding) and rounds its products / 255, "
                    "the compositor blends straight colours and truncates each / 255\n");
    }
    StrongScene cut_out;
    prepare_strong(s, cut_out, true);
    compose_strong(cut_out);
    std::printf("every cell cut out: %s frame as the strong set-up\n",
                cut_out.frame_bits == strong.frame_bits ? "the same" : "NOT the same");
    WeakScene weak;
    prepare_weak(s, weak);
    compose_weak(weak);
    const FrameDifference w = difference(ours, weak.frame_bits);
    std::printf("weak set-up: %zu pixels differ (%.2f%%), largest difference R %d, G %d, B %d "
                "(its own sampling of pixel centres and its tint)\n",
                w.differing, 100.0 * w.differing / n, w.largest[0], w.largest[1], w.largest[2]);
}

// ---------------------------------------------------------------------------
// Interleaved rounds
//
// The compositor meets each set-up in rounds of its own: each round composes
// a few frames with one side, then with the other, the first side changing
// from round to round, so that both meet the same load of a shared machine.
// A side's figure is the median over rounds of its CPU time per frame; the
// ratio is the median of the ratios within each round. The weak set-up runs
// in separate rounds as its premultiplied copies of whole sheets would
// otherwise crowd the other two sides out of the caches.

constexpr int kFramesPerRound = 8;
constexpr int kRounds = 150;

enum Peer { kStrong, kCutOut, kWeak, kPeers };
constexpr const char* kPeerNames[kPeers] = {"pixman, strong set-up", "pixman, every cell cut out",
                                            "pixman, weak set-up"};

// Per peer: the times per frame of each round, the compositor's and the peer's.
struct Samples {
    std::vector<double> cpu[2], wall[2];
};
Samples samples[kPeers];

double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}
double wall_us() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::micro>(now).count();
}

void BM_rounds(benchmark::State& state, Peer peer) {
    const Scene& s = scene();
    PixelImage ours;
    std::unique_ptr<StrongScene> strong;
    std::unique_ptr<WeakScene> weak;
    if (peer != kWeak) {
        strong = std::make_unique<StrongScene>();
        prepare_strong(s, *strong, peer == kCutOut);
    } else {
        weak = std::make_unique<WeakScene>();
        prepare_weak(s, *weak);
    }
    auto run = [&](int side) {
        if (side == 0) {
            finwhirl::app::compose_frame_into(s.list, s.sheets, ours);
            benchmark::DoNotOptimize(ours.pixels.data());
        } else if (strong) {
            compose_strong(*strong);
            benchmark::DoNotOptimize(strong->frame_bits.data());
        } else {
            compose_weak(*weak);
            benchmark::DoNotOptimize(weak->frame_bits.data());
        }
        benchmark::ClobberMemory();
    };
    run(0);  // warm caches and allocations
    run(1);
    Samples& out = samples[peer];
    out = {};
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const int side = (round + i) % 2;
            const double cpu0 = thread_cpu_us(), wall0 = wall_us();
            for (int f = 0; f < kFramesPerRound; ++f) run(side);
            out.cpu[side].push_back((thread_cpu_us() - cpu0) / kFramesPerRound);
            out.wall[side].push_back((wall_us() - wall0) / kFramesPerRound);
        }
        ++round;
    }
}
BENCHMARK_CAPTURE(BM_rounds, strong, kStrong)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK_CAPTURE(BM_rounds, cut_out, kCutOut)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK_CAPTURE(BM_rounds, weak, kWeak)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(q * double(v.size() - 1)))];
}

void print_summary() {
    for (int peer = 0; peer < kPeers; ++peer) {
        const Samples& got = samples[peer];
        const size_t rounds = got.cpu[0].size();
        if (rounds == 0) continue;
        std::printf("against %s: %zu rounds of %d frames per side (CPU time of one thread; wall in brackets)\n",
                    kPeerNames[peer], rounds, kFramesPerRound);
        const char* names[2] = {"compose_frame", kPeerNames[peer]};
        for (int side = 0; side < 2; ++side) {
            std::printf("  %-26s median %7.1f us/frame, quartiles %7.1f .. %7.1f  (wall %7.1f)\n", names[side],
                        quantile(got.cpu[side], 0.5), quantile(got.cpu[side], 0.25),
                        quantile(got.cpu[side], 0.75), quantile(got.wall[side], 0.5));
        }
        std::vector<double> r(rounds);
        for (size_t i = 0; i < rounds; ++i) r[i] = got.cpu[0][i] / got.cpu[1][i];
        std::printf("ratio compose_frame / %s: %.3f (rounds: quartiles %.3f .. %.3f, min %.3f, max %.3f)\n",
                    kPeerNames[peer], quantile(r, 0.5), quantile(r, 0.25), quantile(r, 0.75), quantile(r, 0.0),
                    quantile(r, 1.0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    compare_frames();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
