#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "vexo/image.hpp"

namespace {

using vexo::blit_blend;
using vexo::copy_alpha;
using vexo::crop_image;
using vexo::draw_image_box;
using vexo::kWhite;
using vexo::new_pixel_image;
using vexo::Pixel;
using vexo::PixelImage;
using vexo::Rect;
using vexo::resample_area;
using vexo::tile_image;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

Pixel& at(PixelImage& img, uint32_t x, uint32_t y) { return img.pixels[y * img.width + x]; }
Pixel at(const PixelImage& img, uint32_t x, uint32_t y) { return img.pixels[y * img.width + x]; }

PixelImage filled(uint32_t w, uint32_t h, Pixel p) {
    PixelImage img = new_pixel_image(w, h);
    for (Pixel& q : img.pixels) q = p;
    return img;
}

// An opaque image whose every pixel names its own place: red = column,
// green = row, blue = 1 (so that no pixel equals the blank destination).
PixelImage coords(uint32_t w, uint32_t h) {
    PixelImage img = new_pixel_image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) at(img, x, y) = Pixel{uint8_t(x), uint8_t(y), 1, 255};
    return img;
}

}  // namespace

namespace vexo {
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.x << "," << r.y << "," << r.width << "," << r.height << "}";
}
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}
}  // namespace vexo

namespace {

TEST(PixelImage, NewImageIsTransparentBlackAndBytesAreRgbaInPixelOrder) {
    PixelImage img = new_pixel_image(3, 2);
    EXPECT_EQ(img.pixels.size(), 6u);
    for (const Pixel& p : img.pixels) EXPECT_EQ(p, Pixel{});
    at(img, 2, 1) = Pixel{1, 2, 3, 4};
    auto bytes = vexo::pixel_bytes(img);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[21], 2);
    EXPECT_EQ(bytes[22], 3);
    EXPECT_EQ(bytes[23], 4);
    EXPECT_EQ(bytes.data(), reinterpret_cast<const uint8_t*>(img.pixels.data()));  // a view, no copy
}

// One source pixel blended over one destination pixel.
TEST(BlitBlend, PixelArithmeticTruncatesEveryDivision) {
    struct Case {
        Pixel src, dst;
        uint32_t colour;
        Pixel want;
    };
    const Case cases[] = {
        // Alpha 0 leaves the destination alone, alpha included.
        {{9, 9, 9, 0}, {10, 20, 30, 40}, kWhite, {10, 20, 30, 40}},
        // Opaque: the multiplied colour replaces the destination.
        {{200, 100, 50, 255}, {1, 2, 3, 4}, 0x0000FFu, {200, 0, 0, 255}},
        {{200, 100, 50, 255}, {1, 2, 3, 4}, kWhite, {200, 100, 50, 255}},
        // The top byte of the multiplier is ignored; 0xFFFFFF is white too.
        {{200, 100, 50, 255}, {}, 0x00FFFFFFu, {200, 100, 50, 255}},
        {{200, 100, 50, 255}, {}, 0xAB0000FFu, {200, 0, 0, 255}},
        // Red, green and blue multiplier bytes: 100 * 0x80 / 255 = 50.2 -> 50,
        // 100 * 0x40 / 255 = 25.1 -> 25.
        {{100, 100, 100, 255}, {}, 0x40FF80u, {50, 100, 25}},
        // Half-transparent white over transparent black and opaque black.
        {{255, 255, 255, 128}, {0, 0, 0, 0}, kWhite, {128, 128, 128, 128}},
        {{255, 255, 255, 128}, {0, 0, 0, 255}, kWhite, {128, 128, 128, 255}},
        // 200 * 200 / 255 = 156.9 -> 156; (156 * 100 + 200 * 155) / 255 = 182.7
        // -> 182 (rounding either division gives 183); alpha 100 + 30.4.
        {{200, 200, 200, 100}, {200, 200, 200, 50}, 0xC8C8C8u, {182, 182, 182, 130}},
        // Alpha 90 + 120 * 165 / 255 = 167.6 -> 167 (rounding gives 168).
        {{150, 150, 150, 90}, {77, 77, 77, 120}, 0xAAAAAAu, {85, 85, 85, 167}},
        // Channels stay apart: each uses its own multiplier byte.
        {{255, 128, 10, 200}, {0, 100, 255, 255}, 0x7F3FFFu, {200, 45, 58, 255}},
        // Alpha 1 barely moves an opaque destination.
        {{255, 255, 255, 1}, {0, 0, 0, 255}, kWhite, {1, 1, 1, 255}},
        // Alpha 254 over opaque white: (c * 254 + 255) / 255.
        {{0, 0, 0, 254}, {255, 255, 255, 255}, kWhite, {1, 1, 1, 255}},
    };
    for (const Case& c : cases) {
        // Fill in the opaque cases' alpha where the table leaves it 0.
        Pixel want = c.want;
        if (c.src.a == 255) want.a = 255;
        PixelImage src = filled(1, 1, c.src);
        PixelImage dst = filled(1, 1, c.dst);
        blit_blend(dst, src, {0, 0, 1, 1}, 0, 0, c.colour, {0, 0, 1, 1});
        EXPECT_EQ(dst.pixels[0], want) << "src " << c.src << " dst " << c.dst << " colour " << std::hex
                                       << c.colour;
    }
}

TEST(BlitBlend, BlendsEachPixelOfAWideSpanOnItsOwn) {
    // A row mixing skipped, opaque and partial pixels, so that a span loop
    // that carries state from one pixel to the next shows.
    PixelImage src = new_pixel_image(6, 1);
    src.pixels = {{10, 20, 30, 255}, {0, 0, 0, 0}, {255, 255, 255, 128},
                  {40, 50, 60, 255}, {0, 0, 0, 0}, {255, 0, 0, 51}};
    PixelImage dst = filled(8, 1, Pixel{100, 100, 100, 255});
    blit_blend(dst, src, {0, 0, 6, 1}, 1, 0, kWhite, {0, 0, 8, 1});
    const std::vector<Pixel> want = {{100, 100, 100, 255}, {10, 20, 30, 255},    {100, 100, 100, 255},
                                     {177, 177, 177, 255}, {40, 50, 60, 255},    {100, 100, 100, 255},
                                     {131, 80, 80, 255},   {100, 100, 100, 255}};
    EXPECT_EQ(dst.pixels, want);
}

// The pixels that a blit must touch, worked out pixel by pixel with the
// plain bounds tests, in 64 bits.
PixelImage reference_blit(PixelImage dst, const PixelImage& src, Rect r, int32_t x, int32_t y, Rect clip) {
    const int64_t left = std::max<int64_t>(clip.x, 0);
    const int64_t right = std::min<int64_t>(int64_t{clip.x} + clip.width, dst.width);
    const int64_t top = std::max<int64_t>(clip.y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{clip.y} + clip.height, dst.height);
    for (int64_t i = 0; i < r.height && i < 64; ++i) {
        for (int64_t j = 0; j < r.width && j < 64; ++j) {
            const int64_t sx = r.x + j, sy = r.y + i, dx = x + j, dy = y + i;
            if (sx < 0 || sx >= src.width || sy < 0 || sy >= src.height) continue;
            if (dx < left || dx >= right || dy < top || dy >= bottom) continue;
            dst.pixels[dy * dst.width + dx] = src.pixels[sy * src.width + sx];
        }
    }
    return dst;
}

TEST(BlitBlend, DrawsOnlyWhatLiesInsideSourceClipAndDestination) {
    struct Case {
        Rect rect;
        int32_t x, y;
        Rect clip;
    };
    const Rect all{0, 0, 100, 100};
    const Case cases[] = {
        {{0, 0, 5, 4}, 1, 1, all},              // the whole source, inside
        {{2, 1, 10, 10}, 0, 0, all},            // past the source's right and bottom edges
        {{-2, -1, 4, 3}, 3, 2, all},            // before the source's left and top edges
        {{0, 0, 5, 4}, -3, -2, all},            // negative destination position
        {{0, 0, 5, 4}, 4, 3, all},              // past the destination's far edges
        {{0, 0, 5, 4}, 1, 1, {2, 2, 2, 1}},     // a small clip
        {{0, 0, 5, 4}, 0, 0, {-5, -5, 8, 7}},   // a clip partly before the origin
        {{0, 0, 5, 4}, 0, 0, {3, 0, -2, 9}},    // a clip of negative width
        {{0, 0, 5, 4}, 0, 0, {0, 0, 0, 9}},     // a clip of zero width
        {{1, 1, 0, 3}, 0, 0, all},              // an empty source rectangle
        {{1, 1, 3, -1}, 0, 0, all},
        // Extreme values: no sum may wrap around.
        {{0, 0, 5, 4}, 0, 0, {kMax, kMax, kMax, kMax}},
        {{0, 0, 5, 4}, 0, 0, {kMin, kMin, kMax, kMax}},  // ends at -1: nothing
        {{0, 0, 5, 4}, 1, 0, {-10, kMin, kMax, kMax}},
        {{0, 0, kMax, kMax}, kMax, kMax, all},
        {{0, 0, kMax, kMax}, kMin, kMin, all},
        {{kMin, kMin, kMax, kMax}, 0, 0, all},
        {{kMax, 0, kMax, 4}, kMin, 0, all},
        {{-3, 0, kMax, 2}, kMin + 10, 1, all},
        {{kMin + 2, 0, kMax, 2}, 0, 0, all},
    };
    const PixelImage src = coords(5, 4);
    for (const Case& c : cases) {
        PixelImage dst = new_pixel_image(7, 6);
        const PixelImage want = reference_blit(dst, src, c.rect, c.x, c.y, c.clip);
        blit_blend(dst, src, c.rect, c.x, c.y, kWhite, c.clip);
        EXPECT_EQ(dst, want) << "rect " << c.rect << " at " << c.x << "," << c.y << " clip " << c.clip;
    }
}

TEST(BlitBlend, PartialSourceRectangleKeepsItsPixelsInPlace) {
    // The rectangle reaches two columns past the source's right edge and
    // starts one column left of it: the inside columns land where they would
    // have been had the source been larger.
    const PixelImage src = coords(3, 1);
    PixelImage dst = new_pixel_image(8, 1);
    blit_blend(dst, src, {-1, 0, 6, 1}, 2, 0, kWhite, {-50, -50, 500, 500});
    EXPECT_EQ(at(dst, 2, 0), Pixel{});
    EXPECT_EQ(at(dst, 3, 0), (Pixel{0, 0, 1, 255}));
    EXPECT_EQ(at(dst, 5, 0), (Pixel{2, 0, 1, 255}));
    EXPECT_EQ(at(dst, 6, 0), Pixel{});
}

// Which source pixel a nine-slice draw puts at offset d along one axis of a
// target of length len, for a source of length s (corners drawn last win).
int64_t box_source(int64_t d, int64_t len, int64_t s) {
    const int64_t t = s / 3, m = s - 2 * t;
    if (d >= len - t) return d - (len - t) + (s - t);  // far corner
    if (d < t) return d;                               // near corner
    return t + (d - t) % m;                            // repeated middle
}

TEST(DrawImageBox, RepeatsEdgesAndCentreAndCutsTheLastTile) {
    struct Case {
        uint32_t sw, sh;
        Rect target;
        uint32_t dw, dh;
    };
    const Case cases[] = {
        {30, 30, {0, 0, 95, 50}, 100, 60},   // corners 10, edges tiled at 10, 20, ... 80
        {31, 31, {3, 2, 70, 45}, 80, 50},    // corners 10, middle 11
        {30, 30, {-7, -4, 60, 40}, 50, 30},  // target starts before the destination
        {30, 30, {-15, -13, 60, 40}, 50, 30},  // the first visible tiles are cut on the left and top
        {30, 30, {5, 5, 20, 20}, 40, 40},    // exactly two corners: no edges, no centre
        {30, 12, {0, 0, 21, 9}, 30, 12},     // rows narrower than two corners
        {30, 30, {2, 2, 6, 25}, 12, 30},     // narrower than one corner
        {2, 2, {1, 1, 9, 7}, 12, 10},        // corners of 0: all middle
        {4, 5, {0, 0, 13, 17}, 13, 17},
        {30, 30, {-2147483000, 0, kMax, 20}, 700, 30},  // ends at x = 647
        {31, 31, {-2147483005, -2147483003, kMax, kMax}, 60, 50},
    };
    for (const Case& c : cases) {
        const PixelImage src = coords(c.sw, c.sh);
        PixelImage dst = new_pixel_image(c.dw, c.dh);
        draw_image_box(dst, src, c.target);
        for (uint32_t dy = 0; dy < c.dh; ++dy) {
            for (uint32_t dx = 0; dx < c.dw; ++dx) {
                const int64_t ox = int64_t{dx} - c.target.x, oy = int64_t{dy} - c.target.y;
                Pixel want{};
                if (ox >= 0 && ox < c.target.width && oy >= 0 && oy < c.target.height) {
                    want = Pixel{uint8_t(box_source(ox, c.target.width, c.sw)),
                                 uint8_t(box_source(oy, c.target.height, c.sh)), 1, 255};
                }
                ASSERT_EQ(at(dst, dx, dy), want)
                    << "source " << c.sw << "x" << c.sh << " target " << c.target << " at " << dx << "," << dy;
            }
        }
    }
}

TEST(DrawImageBox, OverlappingCornersBlendOverEachOther) {
    // A 15-wide target with 10-wide corners: the top-right corner starts at
    // column 5 and is blended over the top-left one there.
    const PixelImage src = filled(30, 30, Pixel{255, 255, 255, 128});
    PixelImage dst = new_pixel_image(20, 30);
    draw_image_box(dst, src, {0, 0, 15, 30});
    EXPECT_EQ(at(dst, 4, 0), (Pixel{128, 128, 128, 128}));
    EXPECT_EQ(at(dst, 5, 0), (Pixel{191, 191, 191, 191}));
    EXPECT_EQ(at(dst, 9, 9), (Pixel{191, 191, 191, 191}));
    EXPECT_EQ(at(dst, 10, 0), (Pixel{128, 128, 128, 128}));
    EXPECT_EQ(at(dst, 5, 10), (Pixel{191, 191, 191, 191}));  // left and right edges overlap too
    EXPECT_EQ(at(dst, 15, 0), Pixel{});
}

TEST(DrawImageBox, EmptySourceOrTargetDrawsNothing) {
    const PixelImage marker = filled(8, 8, Pixel{7, 7, 7, 7});
    const PixelImage coloured = coords(9, 9);
    for (const PixelImage& src : {new_pixel_image(0, 0), new_pixel_image(0, 9), new_pixel_image(9, 0)}) {
        PixelImage dst = marker;
        draw_image_box(dst, src, {0, 0, 8, 8});
        EXPECT_EQ(dst, marker);
    }
    for (Rect target : {Rect{0, 0, 0, 8}, Rect{0, 0, 8, -1}, Rect{2, 2, kMin, kMin}}) {
        PixelImage dst = marker;
        draw_image_box(dst, coloured, target);
        EXPECT_EQ(dst, marker) << target;
    }
}

TEST(DrawImageBox, HugeTargetsCostNoMoreThanTheDestination) {
    // A 3 x 3 source tiles its 1 x 1 middle: a target of 2^31 x 2^31 pixels
    // must not visit every tile, nor overflow any coordinate.
    const PixelImage src = coords(3, 3);
    const auto start = std::chrono::steady_clock::now();
    for (Rect target : {Rect{kMin, kMin, kMax, kMax}, Rect{-1000, -1000, kMax, kMax}, Rect{0, 0, kMax, kMax},
                        Rect{kMax, kMax, kMax, kMax}, Rect{-kMax, 3, kMax, 5}}) {
        PixelImage dst = new_pixel_image(16, 16);
        draw_image_box(dst, src, target);
        for (uint32_t dy = 0; dy < 16; ++dy) {
            for (uint32_t dx = 0; dx < 16; ++dx) {
                const int64_t ox = int64_t{dx} - target.x, oy = int64_t{dy} - target.y;
                Pixel want{};
                if (ox >= 0 && ox < target.width && oy >= 0 && oy < target.height) {
                    want = Pixel{uint8_t(box_source(ox, target.width, 3)),
                                 uint8_t(box_source(oy, target.height, 3)), 1, 255};
                }
                ASSERT_EQ(at(dst, dx, dy), want) << target << " at " << dx << "," << dy;
            }
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ResampleArea, AveragesByOverlapAreaAndScalesColourByAlphaOver256) {
    // 60 x 60 into 40 x 40 (factor 1.5): destination column 0 takes source
    // columns 0 (weight 1) and 1 (weight 0.5), column 1 takes 1 (0.5) and 2 (1).
    PixelImage src = new_pixel_image(60, 60);
    const uint8_t reds[3] = {0, 90, 30};
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 60; ++x) at(src, x, y) = Pixel{reds[x % 3], 255, 0, 255};
    PixelImage dst = new_pixel_image(40, 40);
    resample_area(src, dst, 0, 0, 40, 40);
    // (0 + 0.5 * 90) / 1.5 = 30 -> 30 * 255 >> 8 = 29; (45 + 30) / 1.5 = 50 -> 49.
    EXPECT_EQ(at(dst, 0, 0), (Pixel{29, 254, 0, 255}));
    EXPECT_EQ(at(dst, 1, 7), (Pixel{49, 254, 0, 255}));
    EXPECT_EQ(at(dst, 2, 39), (Pixel{29, 254, 0, 255}));
}

TEST(ResampleArea, AveragesAlphaAndStraightColoursSeparately) {
    // An opaque red pixel beside a transparent black one, halved: alpha 127,
    // red 100 (the transparent pixel's colour counts too), then 100 * 127 >> 8.
    PixelImage src = new_pixel_image(2, 1);
    src.pixels = {{200, 0, 0, 255}, {0, 0, 0, 0}};
    PixelImage dst = new_pixel_image(1, 1);
    resample_area(src, dst, 0, 0, 1, 1);
    EXPECT_EQ(dst.pixels[0], (Pixel{49, 0, 0, 127}));
}

TEST(ResampleArea, OverwritesOnlyItsRegionAndSkipsTransparentResults) {
    const Pixel mark{1, 2, 3, 4};
    PixelImage src = filled(4, 4, Pixel{255, 255, 255, 255});
    at(src, 0, 0) = at(src, 1, 0) = at(src, 0, 1) = at(src, 1, 1) = Pixel{50, 60, 70, 0};
    PixelImage dst = filled(5, 4, mark);
    resample_area(src, dst, 2, 1, 2, 2);
    EXPECT_EQ(at(dst, 2, 1), mark);  // an average alpha of 0 writes nothing
    EXPECT_EQ(at(dst, 3, 1), (Pixel{254, 254, 254, 255}));
    EXPECT_EQ(at(dst, 2, 2), (Pixel{254, 254, 254, 255}));
    EXPECT_EQ(at(dst, 3, 2), (Pixel{254, 254, 254, 255}));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            if (x < 2 || x > 3 || y < 1 || y > 2) {
                EXPECT_EQ(at(dst, x, y), mark) << x << "," << y;
            }
}

TEST(ResampleArea, EnlargingMixesThePixelsUnderEachFootprint) {
    PixelImage src = new_pixel_image(3, 1);
    src.pixels = {{100, 0, 0, 255}, {0, 200, 0, 255}, {40, 0, 0, 255}};
    PixelImage dst = new_pixel_image(4, 1);
    resample_area(src, dst, 0, 0, 4, 1);
    // Factor 0.75: column 1 spans 0.75 .. 1.5, a quarter of source pixel 0
    // and half of pixel 1: red 25 / 0.75 = 33 -> 33 * 255 >> 8 = 32, green
    // 100 / 0.75 = 133 -> 132. Column 2 spans 1.5 .. 2.25.
    const std::vector<Pixel> want = {{99, 0, 0, 255}, {32, 132, 0, 255}, {12, 132, 0, 255}, {39, 0, 0, 255}};
    EXPECT_EQ(dst.pixels, want);
}

TEST(ResampleArea, DegenerateSizesAndRegionsPastTheDestinationWriteNothingOutside) {
    const Pixel mark{1, 2, 3, 4};
    const PixelImage src = filled(4, 4, Pixel{255, 255, 255, 255});
    PixelImage dst = filled(4, 4, mark);
    resample_area(src, dst, 0, 0, 0, 4);
    resample_area(src, dst, 0, 0, 4, 0);
    resample_area(new_pixel_image(0, 0), dst, 0, 0, 4, 4);
    resample_area(src, dst, 9, 9, 4, 4);
    EXPECT_EQ(dst, filled(4, 4, mark));
    // Reaching past the right and bottom edges: the inside part is written
    // as it would be, the rest is dropped.
    resample_area(src, dst, 3, 3, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(at(dst, 2, 3), mark);
    EXPECT_EQ(at(dst, 3, 2), mark);
    EXPECT_EQ(at(dst, 3, 3), (Pixel{254, 254, 254, 255}));
}

TEST(CropImage, CutsToTheSourceAndCopiesRows) {
    struct Case {
        uint32_t x, y, w, h;
        uint32_t want_w, want_h;
    };
    const Case cases[] = {
        {1, 1, 3, 2, 3, 2},                    // inside
        {3, 2, 10, 10, 2, 2},                  // past the right and bottom edges
        {5, 0, 2, 2, 0, 2},                    // x at the width
        {9, 1, 2, 2, 0, 2},                    // x beyond the width
        {0, 4, 2, 2, 2, 0},                    // y at the height
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0},
        {1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 4},
    };
    const PixelImage src = coords(5, 4);
    for (const Case& c : cases) {
        const PixelImage out = crop_image(src, c.x, c.y, c.w, c.h);
        ASSERT_EQ(out.width, c.want_w) << c.x << "," << c.y;
        ASSERT_EQ(out.height, c.want_h) << c.x << "," << c.y;
        ASSERT_EQ(out.pixels.size(), size_t{c.want_w} * c.want_h);
        for (uint32_t r = 0; r < out.height; ++r)
            for (uint32_t k = 0; k < out.width; ++k)
                EXPECT_EQ(at(out, k, r), at(src, c.x + k, c.y + r));
    }
}

TEST(TileImage, RepeatsTheSourceInBothDirections) {
    const PixelImage src = coords(3, 2);
    const PixelImage out = tile_image(src, 7, 5);
    ASSERT_EQ(out.width, 7u);
    ASSERT_EQ(out.height, 5u);
    for (uint32_t j = 0; j < 5; ++j)
        for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(at(out, i, j), at(src, i % 3, j % 2)) << i << "," << j;
    // Smaller than the source: a plain cut.
    EXPECT_EQ(tile_image(src, 2, 1), crop_image(src, 0, 0, 2, 1));
}

TEST(TileImage, EmptySourceGivesATransparentImage) {
    EXPECT_EQ(tile_image(new_pixel_image(0, 3), 4, 2), new_pixel_image(4, 2));
    EXPECT_EQ(tile_image(new_pixel_image(3, 0), 4, 2), new_pixel_image(4, 2));
    EXPECT_EQ(tile_image(coords(3, 3), 0, 5), new_pixel_image(0, 5));
}

TEST(CopyAlpha, PairsPixelsByStorageIndexUpToTheSmallerCount) {
    // A 3 x 2 image and a 2 x 2 mask: the mask's four pixels go to the
    // image's first four in storage order, across the row boundary.
    PixelImage img = coords(3, 2);
    PixelImage mask = new_pixel_image(2, 2);
    for (uint8_t n = 0; n < 4; ++n) mask.pixels[n] = Pixel{99, 99, 99, uint8_t(10 + n)};
    const PixelImage out = copy_alpha(img, mask);
    for (size_t n = 0; n < 6; ++n) {
        EXPECT_EQ(out.pixels[n].r, img.pixels[n].r);
        EXPECT_EQ(out.pixels[n].g, img.pixels[n].g);
        EXPECT_EQ(out.pixels[n].b, img.pixels[n].b);
        EXPECT_EQ(out.pixels[n].a, n < 4 ? 10 + n : 255) << n;
    }
    // A larger mask: only the image's own pixels are set.
    const PixelImage small = copy_alpha(coords(1, 2), mask);
    EXPECT_EQ(small.pixels.size(), 2u);
    EXPECT_EQ(small.pixels[1], (Pixel{0, 1, 1, 11}));
}

}  // namespace
