// Composes a busy board frame with compose_frame and, as the peer, the same
// draw list with pixman (premultiplied OVER / ADD, nearest filter), then
// prints both times per frame and their ratio.
//
// pixman rounds where the compositor truncates and samples pixel centres, so
// its frame is compared only roughly, as a check that both drew the same
// scene.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "finwhirl_app/render.hpp"
#include "times.hpp"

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
// The same list for pixman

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

// One item, prepared: pixman gets its images, masks and transforms made
// before timing, the compositor does all of its work inside the timed call.
struct PixmanItem {
    pixman_image_t* src = nullptr;    // the cell or canvas
    pixman_image_t* mask = nullptr;   // solid item alpha, or null
    pixman_image_t* tint = nullptr;   // component-alpha solid tint, or null
    pixman_image_t* tinted = nullptr; // scratch of the source's size
    pixman_op_t op = PIXMAN_OP_OVER;
    bool transformed = false;
    pixman_transform_t transform{};
    int32_t x = 0, y = 0, w = 0, h = 0;
};

struct PixmanScene {
    std::vector<std::unique_ptr<PixmanBuffer>> buffers;
    std::vector<pixman_image_t*> images;
    std::vector<PixmanItem> items;
    std::vector<uint32_t> frame_bits = std::vector<uint32_t>(640 * 480);
    pixman_image_t* frame = nullptr;

    pixman_image_t* keep(pixman_image_t* img) {
        images.push_back(img);
        return img;
    }
    ~PixmanScene() {
        for (auto* img : images) pixman_image_unref(img);
    }
};

int32_t round_position(float v) { return int32_t(std::round(v)); }

void prepare_pixman(const Scene& scene, PixmanScene& ps) {
    ps.frame = ps.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, 640, 480, ps.frame_bits.data(), 640 * 4));
    std::map<const PixelImage*, PixmanBuffer*> premul;
    auto buffer_of = [&](const PixelImage& img) {
        auto& b = premul[&img];
        if (!b) {
            ps.buffers.push_back(std::make_unique<PixmanBuffer>(premultiply(img)));
            b = ps.buffers.back().get();
        }
        return b;
    };
    std::map<uint8_t, pixman_image_t*> alpha_masks;
    auto alpha_mask = [&](uint8_t a) {
        auto& m = alpha_masks[a];
        if (!m) {
            const pixman_color_t c{0, 0, 0, wide(a)};
            m = ps.keep(pixman_image_create_solid_fill(&c));
        }
        return m;
    };
    auto tint_of = [&](PixmanItem& it, Tint t, int32_t w, int32_t h) {
        if (t == Tint{}) return;
        const pixman_color_t c{wide(t.r), wide(t.g), wide(t.b), 0xFFFF};
        it.tint = ps.keep(pixman_image_create_solid_fill(&c));
        pixman_image_set_component_alpha(it.tint, 1);
        it.tinted = ps.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, nullptr, 0));
    };

    std::vector<DrawEntry> order = finwhirl::app::collect_draw_items(scene.list.sprites, scene.list.bitmaps);
    std::stable_sort(order.begin(), order.end(), [](const DrawEntry& a, const DrawEntry& b) {
        auto key = [](float z) {
            const uint32_t bits = std::bit_cast<uint32_t>(z);
            return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
        };
        return key(a.z) < key(b.z);
    });
    for (const DrawEntry& e : order) {
        PixmanItem it;
        if (e.kind == DrawKind::sprite) {
            const SpriteItem& s = scene.list.sprites[e.index];
            const SpriteSheet* sheet = scene.sheets.find(s.image_id);
            if (!sheet) continue;
            PixmanBuffer* b = buffer_of(*sheet->sheet_image);
            const int32_t cw = sheet->cell_width, ch = sheet->cell_height;
            uint32_t* cell = b->bits.data() + size_t(s.row) * ch * b->width + size_t(s.column) * cw;
            it.src = ps.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, cw, ch, cell, int(b->width * 4)));
            it.w = s.size ? s.size->width : cw;
            it.h = s.size ? s.size->height : ch;
            it.x = s.x;
            it.y = s.y;
            it.op = s.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
            if (s.alpha != 255) it.mask = alpha_mask(s.alpha);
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
            PixmanBuffer* b = buffer_of(*bm.canvas);
            it.src = ps.keep(pixman_image_create_bits(PIXMAN_a8b8g8r8, int(b->width), int(b->height),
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

void compose_pixman(PixmanScene& ps) {
    std::fill(ps.frame_bits.begin(), ps.frame_bits.end(), 0xFF000000u);
    for (PixmanItem& it : ps.items) {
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

// ---------------------------------------------------------------------------
// Benchmarks

const Scene& scene() {
    static const Scene s = busy_board();
    return s;
}

void BM_compose_frame(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) {
        PixelImage frame = finwhirl::app::compose_frame(s.list, s.sheets);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_compose_frame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_pixman(benchmark::State& state) {
    PixmanScene ps;
    prepare_pixman(scene(), ps);
    for (auto _ : state) {
        compose_pixman(ps);
        benchmark::DoNotOptimize(ps.frame_bits.data());
    }
}
BENCHMARK(BM_pixman)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// How far the two frames are apart: the rough check.
void compare_frames() {
    const Scene& s = scene();
    const PixelImage ours = finwhirl::app::compose_frame(s.list, s.sheets);
    PixmanScene ps;
    prepare_pixman(s, ps);
    compose_pixman(ps);
    size_t close = 0, exact = 0;
    int worst = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        const uint32_t q = ps.frame_bits[i];
        const Pixel p = ours.pixels[i];
        const int d = std::max({std::abs(int(p.r) - int(q & 255)), std::abs(int(p.g) - int((q >> 8) & 255)),
                                std::abs(int(p.b) - int((q >> 16) & 255))});
        worst = std::max(worst, d);
        close += d <= 3;
        exact += d == 0;
    }
    const double n = double(ours.pixels.size());
    std::printf("frames: %zu sprites, %zu canvases; pixels equal %.1f%%, within 3 %.2f%%, largest difference %d\n",
                s.list.sprites.size(), s.list.bitmaps.size(), 100.0 * exact / n, 100.0 * close / n, worst);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    compare_frames();
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const auto ours = collector.times.find("BM_compose_frame");
    const auto peer = collector.times.find("BM_pixman");
    if (ours != collector.times.end() && peer != collector.times.end()) {
        std::printf("compose_frame %.1f us/frame, pixman %.1f us/frame (CPU time, one core), "
                    "ratio compose_frame/pixman %.3f\n",
                    ours->second.cpu, peer->second.cpu, ours->second.cpu / peer->second.cpu);
    }
    return 0;
}
