/*
 * Writes generated PNG, JPEG and GIF files to disk, loads them back through the vexo image
 * functions and compares the pixels or the reported error with values worked out beforehand. The
 * tests climb in layers: decoding one file, then joining a colour file with the mask files found
 * beside it, then loading a manifest entry with its alpha image and grid. Fixtures are built by
 * small pixel functions, and the same functions give the expected result, so a change to one moves
 * both sides together. Tests ask for their folder under one shared name, and tables whose cases
 * must not see each other's files give each case a numbered subfolder.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gendata/images.hpp"
#include "gendata/io.hpp"
#include "test_support.hpp"
#include "vexo/image.hpp"

namespace {

namespace fs = std::filesystem;
using gendata::Bytes;
using gendata::GifFrame;
using gendata::GifRecipe;
using gendata::PngKind;
using gendata::Rgb;
using vexo::ImageDecodeSource;
using vexo::ImageError;
using vexo::Pixel;
using vexo::PixelImage;
using test_support::test_dir;

// A failed decode is recorded without ending the test, and an empty image comes back, so callers
// can go on to compare without touching the value of a failed result.
PixelImage decode_ok(const fs::path& path) {
    auto r = vexo::decode_image_file(path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : vexo::image_error_text(r.error()));
    return r.ok() ? *r : PixelImage{};
}

// The mirror of decode_ok: an unexpected success is recorded as a failure and a default error is
// returned, so that reading its fields afterwards stays valid.
ImageError decode_fails(const fs::path& path) {
    auto r = vexo::decode_image_file(path);
    EXPECT_FALSE(r.ok()) << path;
    return r.ok() ? ImageError{} : r.error();
}

// 13 x 11 pixels (odd sizes reach every interlace pass and packing
// remainder) with every pixel different and alpha running over 0 .. 255.
PixelImage rgba_sample() {
    PixelImage img = gendata::gradient_image(13, 11);
    // 37 is odd and so shares no factor with 256, which gives the 143 pixels 143 different alphas:
    // pixel 6 gets 222, pixel 7 gets 259 % 256 = 3. Pixel 0 has alpha 0, so a reader that drops
    // the colour under full transparency would show.
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i].a = static_cast<uint8_t>(i * 37 % 256);
    return img;
}

// Takes the image by value, so the caller's source stays as it was. The plain function pointer
// accepts lambdas without captures only.
PixelImage map_pixels(PixelImage img, Pixel (*f)(Pixel)) {
    for (Pixel& p : img.pixels) p = f(p);
    return img;
}

// Gray levels that a depth of `bits` holds exactly, spread over the image.
PixelImage gray_sample(int bits) {
    // 255 divides evenly by levels - 1 at each depth used: steps of 255, 85, 17 and 1 for 1, 2, 4
    // and 8 bits. A grey widened from the packed form therefore equals the sample exactly. With 2
    // bits, pixel 3 gets 21 % 4 = 1 and so the value 85.
    const int levels = bits >= 8 ? 256 : 1 << bits;
    PixelImage img = gendata::gradient_image(13, 11);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        uint8_t v = static_cast<uint8_t>((i * 7 % levels) * (255 / (levels - 1)));
        img.pixels[i] = Pixel{v, v, v, 255};
    }
    return img;
}

// Up to `colours` distinct colours with some alpha below 255.
PixelImage palette_sample(int colours) {
    PixelImage img = gendata::gradient_image(13, 11);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        // 5 shares no factor with 4 or 7, the counts in use, so neighbouring pixels differ and
        // each palette index occurs.
        int k = static_cast<int>(i * 5 % colours);
        // The channels stay within a byte for k up to 6, where they are 240, 75 and 36. Index 1 is
        // fully transparent but keeps the colour 40, 225, 1, so a lost colour under alpha 0 is
        // noticed; index 2 is half transparent.
        img.pixels[i] = Pixel{static_cast<uint8_t>(40 * k), static_cast<uint8_t>(255 - 30 * k),
                              static_cast<uint8_t>(k * k), static_cast<uint8_t>(k == 1 ? 0 : k == 2 ? 128 : 255)};
    }
    return img;
}

// Encodes one picture in each PNG layout and expects the decoder to widen it to 8-bit RGBA without
// any rounding, so the comparison is exact.
TEST(DecodePng, EveryKindBecomesExactRgba) {
    const PixelImage rgba = rgba_sample();
    // A layout without an alpha channel has to come back fully opaque, whatever alpha the source
    // had.
    const PixelImage opaque = map_pixels(rgba, [](Pixel p) { return Pixel{p.r, p.g, p.b, 255}; });
    // The expected grey is the source's red channel copied into all three colours, with the alpha
    // kept.
    const PixelImage gray_alpha = map_pixels(rgba, [](Pixel p) { return Pixel{p.r, p.r, p.r, p.a}; });
    struct Case {
        const char* name;
        PixelImage source;
        gendata::PngOptions options;
        PixelImage expected;
    };
    // Where `expected` differs from `source`, the layout cannot hold the whole pixel. The 16-bit
    // cases expect the 8-bit source back unchanged, and the 2-bit palette uses 4 colours, as many
    // as two bits can index.
    const std::vector<Case> cases = {
        {"rgba8", rgba, {PngKind::Rgba8, 8, false}, rgba},
        {"rgba8 interlaced", rgba, {PngKind::Rgba8, 8, true}, rgba},
        {"rgb8", rgba, {PngKind::Rgb8, 8, false}, opaque},
        {"rgba16", rgba, {PngKind::Rgba16, 8, false}, rgba},
        {"gray1", gray_sample(1), {PngKind::Gray, 1, false}, gray_sample(1)},
        {"gray2", gray_sample(2), {PngKind::Gray, 2, false}, gray_sample(2)},
        {"gray4 interlaced", gray_sample(4), {PngKind::Gray, 4, true}, gray_sample(4)},
        {"gray8", gray_sample(8), {PngKind::Gray, 8, false}, gray_sample(8)},
        {"gray16", gray_sample(8), {PngKind::Gray, 16, false}, gray_sample(8)},
        {"gray alpha", rgba, {PngKind::GrayAlpha8, 8, false}, gray_alpha},
        {"palette2 with tRNS", palette_sample(4), {PngKind::Palette, 2, false}, palette_sample(4)},
        {"palette8 with tRNS interlaced", palette_sample(7), {PngKind::Palette, 8, true}, palette_sample(7)},
    };
    const fs::path dir = test_dir("image_load");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "x.png";
        gendata::write_file(file, gendata::encode_png(c.source, c.options));
        EXPECT_EQ(decode_ok(file), c.expected);
    }
}

// The sizes are asserted first, because the loop indexes `want` with positions taken from `got`.
// An ASSERT here leaves only this helper, not the calling test. Alpha has no tolerance: JPEG
// stores none, so it must be exactly 255.
void expect_near(const PixelImage& got, const PixelImage& want, int tolerance) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        const Pixel& g = got.pixels[i];
        const Pixel& w = want.pixels[i];
        ASSERT_NEAR(g.r, w.r, tolerance) << "pixel " << i;
        ASSERT_NEAR(g.g, w.g, tolerance) << "pixel " << i;
        ASSERT_NEAR(g.b, w.b, tolerance) << "pixel " << i;
        ASSERT_EQ(g.a, 255) << "pixel " << i;
    }
}

// JPEG loses detail, so colours are compared within a few steps per channel instead of exactly.
TEST(DecodeJpeg, ColourGrayAndProgressiveWithinTolerance) {
    const PixelImage src = gendata::gradient_image(16, 12);
    // The greyscale file is compared with the source's red channel in all three colours.
    const PixelImage gray = map_pixels(src, [](Pixel p) { return Pixel{p.r, p.r, p.r, 255}; });
    const fs::path dir = test_dir("image_load");
    // The extension does not matter: the content decides.
    gendata::write_file(dir / "baseline.jpg", gendata::encode_jpeg(src));
    gendata::write_file(dir / "progressive.PNG", gendata::encode_jpeg(src, {.progressive = true}));
    gendata::write_file(dir / "gray", gendata::encode_jpeg(src, {.grayscale = true}));
    expect_near(decode_ok(dir / "baseline.jpg"), src, 6);
    expect_near(decode_ok(dir / "progressive.PNG"), src, 6);
    expect_near(decode_ok(dir / "gray"), gray, 3);
}

// One picture is stored in four ink encodings, and each has to lead back to the same RGB source.
// Reading inverted ink as plain ink, or the other way round, would turn the black and white pixels
// set below into each other's range and break the tolerance at once.
TEST(DecodeJpeg, CmykAndYcckBecomeRgbWithinTolerance) {
    // Colours of every kind: dark, light, grey, pure.
    PixelImage src = gendata::gradient_image(16, 12);
    src.pixels[0] = Pixel{0, 0, 0, 255};
    src.pixels[1] = Pixel{255, 255, 255, 255};
    src.pixels[2] = Pixel{255, 0, 0, 255};
    src.pixels[3] = Pixel{90, 90, 90, 255};
    struct Case {
        const char* what;
        gendata::JpegOptions options;
    };
    const std::vector<Case> cases = {
        {"CMYK, inverted under an Adobe marker", {.ink = gendata::JpegInk::Cmyk}},
        {"YCCK, inverted under an Adobe marker", {.ink = gendata::JpegInk::Ycck}},
        {"YCCK, progressive", {.progressive = true, .ink = gendata::JpegInk::Ycck}},
        {"CMYK without a marker: plain ink", {.ink = gendata::JpegInk::Cmyk, .plain_cmyk = true}},
    };
    const fs::path dir = test_dir("image_load");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gendata::write_file(dir / "ink.jpg", gendata::encode_jpeg(src, c.options));
        expect_near(decode_ok(dir / "ink.jpg"), src, 6);
    }
}

// Expected for screen pixels that no frame covers and for a frame's transparent index; the colour
// is zero as well as the alpha.
constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kBlack{0, 0, 0, 255};

// Four clearly separate colours, so a wrong index is seen as a difference of at least 30 in each
// channel.
std::vector<Rgb> test_palette() { return {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}}; }

// The opaque pixel for palette index `i`, which must be 0 to 3: pal(2) is 70, 80, 90, 255.
Pixel pal(int i) {
    Rgb c = test_palette()[i];
    return Pixel{c.r, c.g, c.b, 255};
}

// The screen size alone fixes the size of the result; a frame may cover part of it and may also
// stick out.
TEST(DecodeGif, AnOffsetFrameIsPlacedOnATransparentScreenAndCutAtItsEdge) {
    const fs::path dir = test_dir("image_load");
    // Screen 5 x 4; a 4 x 3 frame at (2, 2) reaches two columns and one row
    // past the screen.
    GifRecipe content{5, 4, test_palette(), {GifFrame{2, 2, 4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1}, {}, false, -1}}};
    gendata::write_file(dir / "a.gif", gendata::encode_gif(content));
    // The frame's first row 0 1 2 3 starts at column 2 of row 2, so index 3 would land in column 5
    // and is cut. The second row 3 2 1 0 loses its 0 in the same way, and the row of ones would be
    // row 4, below the screen. A cut that shortened the row stride would shift the second row.
    const PixelImage want = gendata::make_image(5, 4, {
        kClear, kClear, kClear, kClear, kClear,
        kClear, kClear, kClear, kClear, kClear,
        kClear, kClear, pal(0), pal(1), pal(2),
        kClear, kClear, pal(3), pal(2), pal(1),
    });
    EXPECT_EQ(decode_ok(dir / "a.gif"), want);
}

TEST(DecodeGif, PaletteChoiceTransparencyAndInterlace) {
    const std::vector<Rgb> local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {11, 12, 13}};
    // 3 x 11: rows in every interlace pass; row y holds indices y%4, (y+1)%4, (y+2)%4.
    std::vector<uint8_t> idx;
    // An interlaced GIF stores these rows in the order 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. A reader
    // that kept file order would put row 8, which starts with index 0, where row 1 with its 1
    // belongs, so the shifted pattern makes the mistake visible.
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 3; ++x) idx.push_back(static_cast<uint8_t>((y + x) % 4));
    }
    // Passing -1 for `transparent` means no transparent index, since a byte value never equals it.
    auto expected = [&](const std::vector<Rgb>& palette, int transparent) {
        std::vector<Pixel> px;
        for (uint8_t i : idx) {
            px.push_back(i == transparent ? kClear : Pixel{palette[i].r, palette[i].g, palette[i].b, 255});
        }
        return gendata::make_image(3, 11, px);
    };
    struct Case {
        const char* name;
        GifRecipe content;
        PixelImage want;
    };
    // The same indices run through each choice of palette. Where a frame has its own palette it
    // replaces the global one, and the fourth case has no global one at all. With transparent
    // index 2, row 1 holds 1 2 3 and so has a clear pixel in the middle.
    const std::vector<Case> cases = {
        {"global", {3, 11, test_palette(), {GifFrame{0, 0, 3, 11, idx, {}, false, -1}}}, expected(test_palette(), -1)},
        {"interlaced", {3, 11, test_palette(), {GifFrame{0, 0, 3, 11, idx, {}, true, -1}}}, expected(test_palette(), -1)},
        {"local wins", {3, 11, test_palette(), {GifFrame{0, 0, 3, 11, idx, local, false, -1}}}, expected(local, -1)},
        {"local only, interlaced, transparent 2", {3, 11, {}, {GifFrame{0, 0, 3, 11, idx, local, true, 2}}}, expected(local, 2)},
        {"transparent 0", {3, 11, test_palette(), {GifFrame{0, 0, 3, 11, idx, {}, false, 0}}}, expected(test_palette(), 0)},
    };
    const fs::path dir = test_dir("image_load");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gendata::write_file(dir / "x.gif", gendata::encode_gif(c.content));
        EXPECT_EQ(decode_ok(dir / "x.gif"), c.want);
    }
}

// Index 3 is both past the shortened palette and the transparent one, and it has to stay clear.
// The transparency check therefore comes before the palette range check; the other way round would
// paint it black.
TEST(DecodeGif, IndicesPastThePaletteAreOpaqueBlack) {
    const fs::path dir = test_dir("image_load");
    GifRecipe content{4, 1, test_palette(), {GifFrame{0, 0, 4, 1, {0, 1, 2, 3}, {}, false, 3}}};
    // Two colours left: indices 2 and 3 lie past them; 3 stays transparent.
    gendata::write_file(dir / "short.gif", gendata::cut_gif_global_palette(gendata::encode_gif(content), 2));
    EXPECT_EQ(decode_ok(dir / "short.gif"), gendata::make_image(4, 1, {pal(0), pal(1), kBlack, kClear}));
    // No palette at all.
    gendata::write_file(dir / "none.gif", gendata::cut_gif_global_palette(gendata::encode_gif(content), 0));
    EXPECT_EQ(decode_ok(dir / "none.gif"), gendata::make_image(4, 1, {kBlack, kBlack, kBlack, kClear}));
}

// Later frames are neither drawn nor allowed to influence the first one.
TEST(DecodeGif, OnlyTheFirstFrameCounts) {
    const fs::path dir = test_dir("image_load");
    // The first frame fills only the left pixel. Were the second frame drawn as well, the result
    // would be pal(2), pal(3) instead of pal(1) and a clear pixel.
    GifRecipe two{2, 1, test_palette(),
                {GifFrame{0, 0, 1, 1, {1}, {}, false, -1}, GifFrame{0, 0, 2, 1, {2, 3}, {}, false, -1}}};
    gendata::write_file(dir / "two.gif", gendata::encode_gif(two));
    EXPECT_EQ(decode_ok(dir / "two.gif"), gendata::make_image(2, 1, {pal(1), kClear}));
    // A transparency meant for the second frame does not touch the first.
    GifRecipe later{2, 1, test_palette(),
                  {GifFrame{0, 0, 2, 1, {1, 2}, {}, false, -1}, GifFrame{0, 0, 2, 1, {2, 3}, {}, false, 1}}};
    // If the second frame's transparent index 1 leaked into the first frame, its left pixel would
    // be clear.
    gendata::write_file(dir / "later.gif", gendata::encode_gif(later));
    EXPECT_EQ(decode_ok(dir / "later.gif"), gendata::make_image(2, 1, {pal(1), pal(2)}));
    // No frame: the screen stays transparent.
    gendata::write_file(dir / "empty.gif", gendata::encode_gif(GifRecipe{3, 2, test_palette(), {}}));
    EXPECT_EQ(decode_ok(dir / "empty.gif"), vexo::new_pixel_image(3, 2));
}

// The same two byte strings are written under different names, so a difference in the outcome can
// come only from the name.
TEST(DecodeRoad, TheExtensionGifChoosesTheGifReaderOtherwiseTheBytesDecide) {
    const fs::path dir = test_dir("image_load");
    const PixelImage src = rgba_sample();
    const Bytes png = gendata::encode_png(src);
    const Bytes gif = gendata::encode_gif(GifRecipe{2, 1, test_palette(), {GifFrame{0, 0, 2, 1, {3, 0}, {}, false, -1}}});
    const PixelImage gif_image = gendata::make_image(2, 1, {pal(3), pal(0)});
    gendata::write_file(dir / "gif.png", gif);
    // The extension is matched without regard to case.
    gendata::write_file(dir / "gif.Gif", gif);
    gendata::write_file(dir / "png.dat", png);
    gendata::write_file(dir / "png", png);
    gendata::write_file(dir / "png.GIF", png);
    // Only the last extension counts, so this name does not choose the GIF reader and the PNG
    // signature is recognised.
    gendata::write_file(dir / "png.gif.bak", png);
    EXPECT_EQ(decode_ok(dir / "gif.png"), gif_image);
    EXPECT_EQ(decode_ok(dir / "gif.Gif"), gif_image);
    EXPECT_EQ(decode_ok(dir / "png.dat"), src);
    EXPECT_EQ(decode_ok(dir / "png"), src);
    EXPECT_EQ(decode_ok(dir / "png.gif.bak"), src);
    // Valid PNG bytes fail here, because the name has already chosen the GIF reader and there is
    // no second try by content.
    const ImageError e = decode_fails(dir / "png.GIF");
    EXPECT_EQ(e.kind, ImageError::Kind::Decode);
    EXPECT_EQ(e.source.kind, ImageDecodeSource::Kind::Format);
}

// ---- bad input ----

uint32_t crc32(const uint8_t* p, size_t n) {
    // The CRC-32 that PNG chunks carry, computed bit by bit from the lowest bit: the register
    // starts with all bits set and is inverted at the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // `0u - (c & 1)` is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch. From 0xFFFFFFFF one step gives 0x7FFFFFFF ^ 0xEDB88320 =
        // 0x92477CDF.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Writes the highest byte first, the order PNG uses: 5000 is 0x1388 and becomes 00 00 13 88. The
// caller must leave four bytes from `at` on.
void put_be32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A small PNG whose header claims another size (with a valid checksum).
Bytes png_claiming(uint32_t width, uint32_t height) {
    // The header chunk follows the 8-byte signature: length at 8, type at 12, width at 16, height
    // at 20, five more bytes, then the checksum at 29. The checksum covers the type and the 13
    // data bytes, hence 17 bytes from 12, and must be computed after both sizes are in place. The
    // pixel data remains that of a 2 x 2 image.
    Bytes b = gendata::encode_png(gendata::gradient_image(2, 2));
    put_be32(b, 16, width);
    put_be32(b, 20, height);
    put_be32(b, 29, crc32(b.data() + 12, 17));
    return b;
}

// A small JPEG whose frame header claims another size.
Bytes jpeg_claiming(uint16_t width, uint16_t height) {
    Bytes b = gendata::encode_jpeg(gendata::gradient_image(8, 8));
    // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
    // frame header. Two length bytes and one precision byte follow the marker, so the height sits
    // at i + 5 and the width at i + 7, each with its high byte first. The loop bound keeps the
    // last write, at i + 8, inside the buffer.
    for (size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            return b;
        }
    }
    ADD_FAILURE() << "no frame header";
    return b;
}

// A small GIF (4-colour global table, no extensions) whose screen and first
// frame claim other sizes.
Bytes gif_claiming(uint16_t screen_w, uint16_t screen_h, uint16_t frame_w, uint16_t frame_h) {
    // The frame has no transparent index and no palette of its own, which keeps the fixed offsets
    // below valid.
    Bytes b = gendata::encode_gif(GifRecipe{2, 2, test_palette(), {GifFrame{0, 0, 2, 2, {0, 1, 2, 3}, {}, false, -1}}});
    // GIF stores 16-bit numbers with the low byte first, the reverse of PNG and JPEG.
    auto put16 = [&](size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // The screen size comes directly after the 6-byte signature.
    put16(6, screen_w);
    put16(8, screen_h);
    // A 6-byte signature and a 7-byte screen descriptor make 13, and four colours of three bytes
    // add 12, so the frame starts at byte 25.
    const size_t desc = 13 + 3 * 4;
    // 0x2C opens an image descriptor. The check notices when the encoder puts an extension in
    // front of the frame, which would send the two writes below to the wrong bytes.
    EXPECT_EQ(b[desc], 0x2C);
    // The frame's left and top positions take the four bytes after the separator, so its width
    // starts at desc + 5.
    put16(desc + 5, frame_w);
    put16(desc + 7, frame_h);
    return b;
}

// The headers claim large sizes while the files stay tiny, so a refusal has to come from the
// claimed numbers alone.
TEST(DecodeErrors, SizesPastTheMemoryLimitFailBeforeDecoding) {
    struct Case {
        const char* name;
        const char* file;
        Bytes bytes;
        // Tells the two refusals apart: Limit means the size check stopped the load, Format means
        // the size was accepted and the reader then failed on the data.
        ImageDecodeSource::Kind kind;
    };
    using K = ImageDecodeSource::Kind;
    // The limit is 50,000,000 bytes. One more row of 5000 pixels gives 50,020,000. 65536 x 65536 x
    // 4 is 2 to the power of 34, which is 0 in 32 bits and would pass as a tiny image, so the
    // product needs wider arithmetic. For GIF the canvas and the frame's index buffer count
    // together: 40,000,000 + 10,005,000 is over, while 40,000,000 + 10,000,000 is still allowed.
    const std::vector<Case> cases = {
        // 5000 x 2500 x 4 is exactly the limit: allowed, then the missing
        // pixel data fails.
        {"png at the limit", "a.png", png_claiming(5000, 2500), K::Format},
        {"png one row over", "a.png", png_claiming(5000, 2501), K::Limit},
        {"png whose byte count wraps 32 bits", "a.png", png_claiming(65536, 65536), K::Limit},
        {"jpeg over", "a.jpg", jpeg_claiming(65500, 200), K::Limit},
        {"jpeg wrapping 32 bits", "a.jpg", jpeg_claiming(65500, 65500), K::Limit},
        {"gif screen over", "a.gif", gif_claiming(5000, 2501, 2, 2), K::Limit},
        {"gif screen wrapping 32 bits", "a.gif", gif_claiming(65535, 65535, 2, 2), K::Limit},
        // Canvas 40,000,000 bytes plus a frame of 10,005,000 indices.
        {"gif canvas and frame over", "a.gif", gif_claiming(5000, 2000, 5000, 2001), K::Limit},
        {"gif canvas and frame at the limit", "a.gif", gif_claiming(5000, 2000, 5000, 2000), K::Format},
        {"gif through the content road", "a.img", gif_claiming(5000, 2501, 2, 2), K::Limit},
    };
    const fs::path dir = test_dir("image_load");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gendata::write_file(dir / c.file, c.bytes);
        const ImageError e = decode_fails(dir / c.file);
        EXPECT_EQ(e.kind, ImageError::Kind::Decode);
        EXPECT_EQ(e.path, dir / c.file);
        EXPECT_EQ(e.source.kind, c.kind) << e.source.message;
    }
}

// Damage of many kinds, from an empty file to one wrong bit, must end as a Format error that
// carries a message and the path, not as a partly decoded image.
TEST(DecodeErrors, BrokenFilesGiveDecodeWithTheirPath) {
    const Bytes png = gendata::encode_png(rgba_sample());
    const Bytes jpg = gendata::encode_jpeg(gendata::gradient_image(16, 16));
    const Bytes gif = gendata::encode_gif(GifRecipe{3, 11, test_palette(),
                                                  {GifFrame{0, 0, 3, 11, Bytes(33, 1), {}, true, -1}}});
    Bytes bad_crc = png;
    // Byte 20 is the top byte of the height, so the flip turns 11 into 16,777,227 rows, far over
    // the memory limit. The expected kind is nevertheless Format, so the header's checksum has to
    // be judged before its size.
    bad_crc[20] ^= 1;  // inside the header chunk
    struct Case {
        const char* file;
        Bytes bytes;
    };
    // The cuts fall at different depths. 8 bytes are a whole PNG signature and nothing else; 30
    // bytes off the end take the 12-byte end chunk and part of what stands before it; 10 bytes of
    // a GIF stop inside its 13-byte header.
    const std::vector<Case> cases = {
        {"empty.png", {}},
        {"junk.png", Bytes(100, 0x42)},
        {"png-signature-only.png", Bytes(png.begin(), png.begin() + 8)},
        {"png-cut-in-data.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 30)},
        {"png-bad-crc.png", bad_crc},
        {"jpeg-marker-only.jpg", Bytes(jpg.begin(), jpg.begin() + 3)},
        {"jpeg-cut-in-header.jpg", Bytes(jpg.begin(), jpg.begin() + 100)},
        {"empty.gif", {}},
        {"gif-cut-in-header.gif", Bytes(gif.begin(), gif.begin() + 10)},
        {"gif-cut-in-frame.gif", Bytes(gif.begin(), gif.begin() + static_cast<long>(gif.size()) - 8)},
        {"gif-unknown-record.gif", [&] {
             // Keeps the 13 header bytes and the 12 palette bytes, so the reader gets as far as
             // the first record. 0x99 is none of the bytes that may open one in a GIF: 0x2C, 0x21
             // or 0x3B.
             Bytes b(gif.begin(), gif.begin() + 13 + 12);
             b.push_back(0x99);
             return b;
         }()},
    };
    const fs::path dir = test_dir("image_load");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        gendata::write_file(dir / c.file, c.bytes);
        const ImageError e = decode_fails(dir / c.file);
        EXPECT_EQ(e.kind, ImageError::Kind::Decode);
        EXPECT_EQ(e.path, dir / c.file);
        EXPECT_EQ(e.source.kind, ImageDecodeSource::Kind::Format) << e.source.message;
        EXPECT_FALSE(e.source.message.empty());
    }
}

// Trouble with reading the file gives an Io source inside the Decode error, which sets it apart
// from a file that was read and found malformed.
TEST(DecodeErrors, UnreadableFilesGiveDecodeWithTheReadError) {
    const fs::path dir = test_dir("image_load");
    const ImageError missing = decode_fails(dir / "nothing.png");
    EXPECT_EQ(missing.kind, ImageError::Kind::Decode);
    EXPECT_EQ(missing.source.kind, ImageDecodeSource::Kind::Io);
    // The text is the path, a colon and the system's message for the failed open.
    EXPECT_EQ(vexo::image_error_text(missing), (dir / "nothing.png").string() + ": No such file or directory");
    fs::create_directories(dir / "folder.png");
    const ImageError folder = decode_fails(dir / "folder.png");
    EXPECT_EQ(folder.kind, ImageError::Kind::Decode);
    EXPECT_EQ(folder.source.kind, ImageDecodeSource::Kind::Io);
#ifdef _WIN32
    // The skip returns from the test at this point, after the missing file and the folder have
    // been checked.
    GTEST_SKIP() << "Windows has no endless device file to link to";
#endif
    // A device is not read: no endless bytes.
    fs::create_symlink("/dev/zero", dir / "endless.png");
    // A loader that read until the end of the file would never return from this call, so the kind
    // of file has to be looked at before its bytes.
    const ImageError endless = decode_fails(dir / "endless.png");
    EXPECT_EQ(endless.source.kind, ImageDecodeSource::Kind::Io);
    EXPECT_EQ(vexo::image_error_text(endless), (dir / "endless.png").string() + ": not a regular file");
}

// The text form is for people and prints names as they are; the debug form quotes them and escapes
// quotes and backslashes.
TEST(ImageErrorForms, TextAndDebug) {
    // Each kind uses its own fields: NotFound the name, Decode the path and source, MaskSize the
    // two names. The others keep their defaults.
    ImageError not_found;
    not_found.kind = ImageError::Kind::NotFound;
    not_found.name = "images/fish";
    ImageError decode;
    decode.kind = ImageError::Kind::Decode;
    decode.path = "data/a \"b\".png";
    decode.source = {ImageDecodeSource::Kind::Format, "PNG: bad \\ thing"};
    ImageError mask;
    mask.kind = ImageError::Kind::MaskSize;
    mask.image = "images/fish";
    mask.mask = "images/fish_grid";
    EXPECT_EQ(vexo::image_error_text(not_found), "failed to load image: images/fish");
    EXPECT_EQ(vexo::image_error_debug(not_found), "NotFound(\"images/fish\")");
    EXPECT_EQ(vexo::image_error_text(decode), "data/a \"b\".png: PNG: bad \\ thing");
    // The single backslash in the message and the quotes in the path each gain one backslash. In
    // the literal here they are escaped once more for C++, so four backslashes stand for two in
    // the output.
    EXPECT_EQ(vexo::image_error_debug(decode),
              "Decode { path: \"data/a \\\"b\\\".png\", source: Format(\"PNG: bad \\\\ thing\") }");
    EXPECT_EQ(vexo::image_error_text(mask), "alpha image size mismatch between images/fish and images/fish_grid");
    EXPECT_EQ(vexo::image_error_debug(mask), "MaskSize { image: \"images/fish\", mask: \"images/fish_grid\" }");
}

// ---- files that Debian packages install, when present ----

std::set<uint32_t> colours_of(const PixelImage& img) {
    std::set<uint32_t> out;
    // Packs a pixel into one number with red lowest and alpha highest: 10, 20, 30, 255 becomes
    // 0xFF1E140A. Alpha is made unsigned before the shift, because as a signed int a value of 128
    // or more would run into the sign bit.
    for (const Pixel& p : img.pixels) out.insert(p.r | p.g << 8 | p.b << 16 | static_cast<uint32_t>(p.a) << 24);
    return out;
}

// Runs the decoder over files made by other encoders. Their exact pixels are not known here, so
// size, alpha and number of colours are checked instead.
TEST(DecodeSystemFiles, RealFilesOfEachKind) {
    struct Case {
        const char* path;
        const char* what;
        uint32_t width, height;
    };
    const std::vector<Case> cases = {
        {"/usr/share/tcltk/tk8.6/images/tai-ku.gif", "interlaced GIF with a transparent index", 100, 100},
        {"/usr/share/doc/nodejs/thin-white-stripe.jpg", "progressive JPEG", 493, 58},
        {"/usr/share/info/gnupg-module-overview.png", "16-bit RGBA PNG", 1052, 744},
        {"/usr/share/gitweb/static/git-logo.png", "8-bit palette PNG of 8 colours", 72, 27},
    };
    // Counts the files really checked, so that a machine with none of them reports the test as
    // skipped and not as passed.
    int found = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing file depends on the machine and is not a failure, so it is only printed.
        if (!fs::exists(c.path)) {
            std::printf("skipped: %s not installed (%s)\n", c.path, c.what);
            continue;
        }
        ++found;
        const PixelImage img = decode_ok(c.path);
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.pixels.size(), static_cast<size_t>(c.width) * c.height);
        const std::set<uint32_t> colours = colours_of(img);
        bool any_clear = false, all_opaque = true;
        for (const Pixel& p : img.pixels) {
            any_clear = any_clear || p.a == 0;
            all_opaque = all_opaque && p.a == 255;
        }
        const std::string ext = fs::path(c.path).extension().string();
        if (ext == ".gif") {
            EXPECT_TRUE(any_clear);
            // A GIF palette holds at most 256 colours, and the clear pixel adds one more.
            EXPECT_LE(colours.size(), 257u);
            for (const Pixel& p : img.pixels) {
                // Partial alpha cannot come from a GIF: a pixel is either opaque or exactly the
                // clear value.
                EXPECT_TRUE(p.a == 255 || p == kClear);
            }
        } else if (ext == ".jpg") {
            EXPECT_TRUE(all_opaque);
            EXPECT_GT(colours.size(), 2u);
        } else if (std::string(c.path).find("git-logo") != std::string::npos) {
            EXPECT_TRUE(all_opaque);
            // The upper bound catches colours blended or invented by the decoder; the lower one on
            // the next line catches an image of one flat colour.
            EXPECT_LE(colours.size(), 8u);
            EXPECT_GT(colours.size(), 1u);
        } else {
            EXPECT_GT(colours.size(), 2u);
        }
    }
    if (found == 0) GTEST_SKIP() << "none of the system image files is installed";
}

}  // namespace

// ---- colour files with their masks ----

namespace masks {

// w x h pixels from a function of (x, y).
template <class F>
PixelImage image_of(uint32_t w, uint32_t h, F f) {
    // Calls `f` row by row from left to right, so (x, y) lands at index y * w + x; in a 3 x 2
    // image (1, 1) is pixel 4.
    std::vector<Pixel> px;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) px.push_back(f(x, y));
    }
    return gendata::make_image(w, h, std::move(px));
}

// The colour file has an alpha of its own, 200 to 203, so a result shows whether that alpha was
// kept or replaced by a mask.
const PixelImage kColour = image_of(3, 2, [](uint32_t x, uint32_t y) {
    return Pixel{static_cast<uint8_t>(50 + x), static_cast<uint8_t>(60 + y), 70, static_cast<uint8_t>(200 + x + y)};
});
// A mask's value lies in its blue channel: (2, 1) holds 20 + 100 = 120. Red, green and alpha are
// constants, so taking the value from the wrong channel gives a flat alpha that matches no
// expectation.
const PixelImage kMaskA = image_of(3, 2, [](uint32_t x, uint32_t y) {
    return Pixel{1, 2, static_cast<uint8_t>(10 * x + 100 * y), 255};
});
// Its blue runs from 250 down to 247, clear of the values in kMaskA, so the result tells which of
// the two masks was used.
const PixelImage kMaskB = image_of(3, 2, [](uint32_t x, uint32_t y) {
    return Pixel{9, 9, static_cast<uint8_t>(250 - x - y), 17};
});
// One column narrower than kColour, and black, so applying it by mistake would make pixels fully
// transparent.
const PixelImage kSmallMask = image_of(2, 2, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 255}; });

// Replaces the alpha, without multiplying it with the old one. Both images must have the same
// size, as the index is shared.
PixelImage with_alpha_from(PixelImage img, const PixelImage& mask) {
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i].a = mask.pixels[i].b;
    return img;
}

// Expected when a mask exists without a colour file: white everywhere, with the mask's blue as
// alpha.
PixelImage white_with_alpha_from(const PixelImage& mask) {
    PixelImage img = mask;
    for (Pixel& p : img.pixels) p = Pixel{255, 255, 255, p.b};
    return img;
}

}  // namespace masks

// Each case lays out a small resource folder and asks for a name without extension. The loader has
// to find the colour file and then a mask beside it, trying the name with a leading underscore
// before the one with a trailing underscore.
TEST(LoadImageWithMask, ColourAndMaskFilesCombine) {
    using namespace masks;
    const Bytes colour = gendata::encode_png(kColour);
    const Bytes mask_a = gendata::encode_png(kMaskA);
    const Bytes mask_b = gendata::encode_png(kMaskB);
    // Not an image in any format, so a load that picks this file fails instead of giving a wrong
    // picture.
    const Bytes junk(40, 'x');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> files;
        std::string name;
        PixelImage want;
    };
    // In the last case fish.png holds mask B's pixels and _fish.gif holds junk, so choosing either
    // one over the file with the earlier extension changes the result or fails the load. The
    // deeper folder case places another mask one level up, which must not be found. PNG bytes
    // under a JPG name are fine, since the content decides there.
    const std::vector<Case> cases = {
        {"colour with its own alpha, no mask", {{"images/fish.png", colour}}, "images/fish", kColour},
        {"first mask name", {{"images/fish.png", colour}, {"images/_fish.png", mask_a}}, "images/fish",
         with_alpha_from(kColour, kMaskA)},
        {"second mask name", {{"images/fish.png", colour}, {"images/fish_.png", mask_b}}, "images/fish",
         with_alpha_from(kColour, kMaskB)},
        {"the first mask name wins",
         {{"images/fish.png", colour}, {"images/_fish.png", mask_a}, {"images/fish_.png", mask_b}}, "images/fish",
         with_alpha_from(kColour, kMaskA)},
        {"a mask of another size is ignored",
         {{"images/fish.png", colour}, {"images/_fish.png", gendata::encode_png(kSmallMask)}}, "images/fish",
         kColour},
        {"mask alone", {{"images/fish_.png", mask_b}}, "images/fish", white_with_alpha_from(kMaskB)},
        {"name without a folder", {{"fish.png", colour}, {"_fish.png", mask_a}}, "fish",
         with_alpha_from(kColour, kMaskA)},
        {"deeper folder", {{"a/b/fish.png", colour}, {"a/b/_fish.png", mask_a}, {"a/_fish.png", mask_b}}, "a/b/fish",
         with_alpha_from(kColour, kMaskA)},
        {"names found ignoring case",
         {{"IMAGES/FISH.JPG", colour}, {"IMAGES/_Fish.PNG", mask_a}}, "images/fish", with_alpha_from(kColour, kMaskA)},
        {"jpg before png before gif",
         {{"images/fish.jpg", colour}, {"images/fish.png", mask_b}, {"images/_fish.png", mask_a},
          {"images/_fish.gif", junk}},
         "images/fish", with_alpha_from(kColour, kMaskA)},
    };
    const fs::path dir = test_dir("image_load");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, because a mask left by an earlier case would be picked up
        // by name.
        const fs::path root = dir / std::to_string(n++);
        for (const auto& [rel, bytes] : c.files) gendata::write_file(root / rel, bytes);
        auto r = vexo::load_image_with_mask(root, c.name);
        ASSERT_TRUE(r.ok()) << vexo::image_error_text(r.error());
        EXPECT_EQ(*r, c.want);
    }
}

// The two files of a pair may have different formats, and the mask is found by name with its own
// extension.
TEST(LoadImageWithMask, JpegColourWithAGifMask) {
    const fs::path dir = test_dir("image_load");
    const PixelImage colour = gendata::gradient_image(4, 3);
    // The blue values serve as alpha. Red and green stay small and differ from blue in the last
    // three entries, so a grey average would not match. Pixel 3 has index 3 and so alpha 255.
    const std::vector<Rgb> blues = {{0, 0, 0}, {5, 5, 100}, {5, 5, 200}, {9, 9, 255}};
    std::vector<uint8_t> idx = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    gendata::write_file(dir / "images/fish.jpg", gendata::encode_jpeg(colour));
    gendata::write_file(dir / "images/_fish.gif", gendata::encode_gif(GifRecipe{4, 3, blues, {GifFrame{0, 0, 4, 3, idx, {}, false, -1}}}));
    auto r = vexo::load_image_with_mask(dir, "images/fish");
    ASSERT_TRUE(r.ok()) << vexo::image_error_text(r.error());
    ASSERT_EQ(r->width, 4u);
    ASSERT_EQ(r->height, 3u);
    for (size_t i = 0; i < idx.size(); ++i) {
        EXPECT_NEAR(r->pixels[i].r, colour.pixels[i].r, 6);
        EXPECT_NEAR(r->pixels[i].g, colour.pixels[i].g, 6);
        EXPECT_NEAR(r->pixels[i].b, colour.pixels[i].b, 6);
        // The colour passed through JPEG and needs a tolerance, but GIF keeps its palette exactly,
        // so the alpha is compared exactly.
        EXPECT_EQ(r->pixels[i].a, blues[idx[i]].b);
    }
}

// A name with no file at all gives NotFound, while a file that exists but cannot be used gives
// Decode with that file's path. The loader must not fall back to another candidate in the second
// case.
TEST(LoadImageWithMask, Failures) {
    using namespace masks;
    const Bytes colour = gendata::encode_png(kColour);
    const Bytes mask = gendata::encode_png(kMaskA);
    const Bytes junk(40, 'x');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> files;
        ImageError::Kind kind;
        std::string failing_file;  // Decode: the file named in the error
        std::string pipe = {};     // a named pipe in place of this file
    };
    // "broken mask alone" writes valid PNG bytes, yet its .gif name sends them to the GIF reader,
    // where they fail. Among the "only other names" files, a longer name, an unknown extension and
    // the wrong folder each have to be passed over.
    const std::vector<Case> cases = {
        {"nothing at all", {}, ImageError::Kind::NotFound, ""},
        {"only other names", {{"images/fishy.png", colour}, {"images/fish.bmp", colour}, {"fish.png", colour}},
         ImageError::Kind::NotFound, ""},
        {"broken colour", {{"images/fish.png", junk}, {"images/_fish.png", mask}}, ImageError::Kind::Decode,
         "images/fish.png"},
        // The first mask's file exists, so the valid second one is not tried.
        {"broken first mask",
         {{"images/fish.png", colour}, {"images/_fish.png", junk}, {"images/fish_.png", mask}},
         ImageError::Kind::Decode, "images/_fish.png"},
        {"broken mask alone", {{"images/fish_.gif", colour}}, ImageError::Kind::Decode, "images/fish_.gif"},
#ifndef _WIN32  // (no named pipes in a Windows folder)
        // A pipe is a file that cannot be read, not one to wait for.
        {"colour a pipe", {{"images/_fish.png", mask}}, ImageError::Kind::Decode, "images/fish.jpg",
         "images/fish.jpg"},
        {"first mask a pipe", {{"images/fish.png", colour}, {"images/fish_.png", mask}}, ImageError::Kind::Decode,
         "images/_fish.gif", "images/_fish.gif"},
#endif
    };
    const fs::path dir = test_dir("image_load");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir / std::to_string(n++);
        // Created even for a case without files, so that the folder exists and only the image is
        // missing.
        fs::create_directories(root / "images");
        for (const auto& [rel, bytes] : c.files) gendata::write_file(root / rel, bytes);
        if (!c.pipe.empty()) gendata::make_fifo(root / c.pipe);
        // Starts empty because the result is assigned inside the lambda below and has to outlive
        // it.
        std::optional<vexo::Result<PixelImage, ImageError>> loaded;
        // The load goes through the helper in each case; where there is no pipe, the path handed
        // over is just the root.
        EXPECT_TRUE(gendata::returns_without_a_writer(
            root / c.pipe, [&] { loaded = vexo::load_image_with_mask(root, "images/fish"); }));
        const auto& r = *loaded;
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        if (c.kind == ImageError::Kind::NotFound) {
            EXPECT_EQ(r.error().name, "images/fish");
            EXPECT_EQ(vexo::image_error_text(r.error()), "failed to load image: images/fish");
        } else {
            EXPECT_EQ(r.error().path, root / c.failing_file);
        }
        // For a pipe the whole source is compared: it is refused for its kind, with the same
        // message as a device.
        if (!c.pipe.empty()) {
            EXPECT_EQ(r.error().source, (ImageDecodeSource{ImageDecodeSource::Kind::Io, "not a regular file"}));
        }
    }
}

// Runs `checks` where permission bits bind: in this process when it is not
// root's, else (root reads every folder whatever its bits) in a child
// process that has become the user "nobody". The checks report through
// EXPECT_*; the child ends with 1 after any failure.
void where_permissions_bind(const std::function<void()>& checks) {
#ifdef _WIN32
    GTEST_SKIP() << "folder permission bits are POSIX";
#else
    // Without root rights the permission bits already apply, so the checks run here and report
    // straight into the current test.
    if (::geteuid() != 0) {
        checks();
        return;
    }
    // The death test runs its statement in a child process, so giving up root there leaves the
    // parent able to clean up. The groups are dropped first and the user id last, because after
    // setuid the process may no longer change its groups. `_Exit` skips the usual flushing, hence
    // the explicit fflush before it.
    EXPECT_EXIT(
        {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                // Exit code 2 marks a failed setup apart from failed checks, which give 1; both
                // differ from the expected 0 and fail the test.
                std::fprintf(stderr, "cannot become nobody\n");
                std::_Exit(2);
            }
            checks();
            std::fflush(stdout);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// With execute but no read permission on a folder, a file can be opened by its exact name but the
// names cannot be listed. Lookup then has to try the exact spelling, and the search that ignores
// case has nothing to work on.
TEST(LoadImageWithMask, AFolderThatCanBeEnteredButNotListedGivesItsExactNames) {
    using namespace masks;
    // Under the system's temporary folder, which every user can enter.
    const fs::path root = fs::temp_directory_path() / ("vexo-unlisted-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run is removed first.
    fs::remove_all(root);
    gendata::write_file(root / "images/fish.png", gendata::encode_png(kColour));
    gendata::write_file(root / "images/fish_.png", gendata::encode_png(kMaskA));  // the second mask name
    gendata::write_file(root / "images/Shark.png", gendata::encode_png(kColour));
    // Sets the bits explicitly so that the other user can read the files whatever the umask was.
    // The iterator does not visit the root itself, which is why it gets its bits separately below.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    fs::permissions(root, fs::perms(0755));
    // Has to come after the loop above, which needs to list this folder.
    fs::permissions(root / "images", fs::perms(0111));

    where_permissions_bind([&] {
        std::error_code listing;
        // Confirms that listing really fails for this user; if it worked, the checks below would
        // prove nothing. The ASSERT leaves only the lambda, and the recorded failure still reaches
        // the test.
        fs::directory_iterator(root / "images", listing);
        ASSERT_TRUE(listing) << "the folder can be listed";
        const std::string_view extensions[] = {"jpg", "png", "gif"};
        vexo::PathLookup lookup;
        // The same checks run with no lookup and then with a shared one, since remembering a
        // listing must not change what is found.
        for (vexo::PathLookup* l : {static_cast<vexo::PathLookup*>(nullptr), &lookup}) {
            SCOPED_TRACE(l ? "with a lookup" : "alone");
            // "fish.jpg" is not there and the folder gives no other spelling:
            // the next extension's exact name is found.
            EXPECT_EQ(vexo::resolve_first_candidate(root, "images/fish", extensions, l), root / "images/fish.png");
            // Another spelling cannot be found without the listing.
            EXPECT_EQ(vexo::resolve_resource_path(root, "images/shark.png", l), std::nullopt);
            // The exact spelling works because opening a known name needs only the right to enter
            // the folder.
            EXPECT_EQ(vexo::resolve_resource_path(root, "images/Shark.png", l), root / "images/Shark.png");

            // Neither "_fish" file exists: the mask is the second name's.
            auto fish = vexo::load_image_with_mask(root, "images/fish", l);
            ASSERT_TRUE(fish.ok()) << vexo::image_error_text(fish.error());
            EXPECT_EQ(*fish, with_alpha_from(kColour, kMaskA));
            auto shark = vexo::load_image_with_mask(root, "images/shark", l);
            ASSERT_FALSE(shark.ok());
            // The file that exists as Shark.png cannot be matched, so the outcome is NotFound and
            // not a read error about the folder.
            EXPECT_EQ(vexo::image_error_debug(shark.error()), "NotFound(\"images/shark\")");
        }
        // Several names were asked for through this lookup, yet the folder was tried just once.
        EXPECT_EQ(lookup.listings(), 1u);  // the failed listing is remembered
    });

    // The owner needs read and write permission back, or remove_all could neither list nor empty
    // the folder when the test is not run as root.
    fs::permissions(root / "images", fs::perms(0755));
    fs::remove_all(root);
}

// ---- manifest image entries ----

namespace entries {

// Builds an entry for the fixed path images/fish. An empty optional means that the entry names no
// such mask, and the default of one column and one row makes the whole image a single cell.
vexo::ManifestResource::Image entry(std::optional<std::string> alphaimage, std::optional<std::string> alphagrid,
                                    int32_t cols = 1, int32_t rows = 1) {
    vexo::ManifestResource::Image e;
    e.id = "IMAGE_FISH";
    e.path = "images/fish";
    e.alphaimage = std::move(alphaimage);
    e.alphagrid = std::move(alphagrid);
    e.cols = cols;
    e.rows = rows;
    return e;
}

// Colour with alpha 7 everywhere, so that untouched pixels show.
PixelImage colour(uint32_t w, uint32_t h) {
    return masks::image_of(w, h, [](uint32_t x, uint32_t y) {
        return Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90, 7};
    });
}

// Values wrap at 256: (49, 49) gives 393 and so 137. That does no harm, because the expected alpha
// is computed by the same function that filled the file.
uint8_t grid_blue(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 5 + y * 3 + 1); }
// Starts at 100 where grid_blue starts at 1, so the two masks can be told apart in the result.
uint8_t image_blue(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x + 2 * y + 100); }

PixelImage grid(uint32_t w, uint32_t h) {
    return masks::image_of(w, h, [](uint32_t x, uint32_t y) { return Pixel{0, 0, grid_blue(x, y), 255}; });
}

// Its own alpha is 0 and its red and green are 3, so a loader that took the mask from any channel
// but blue would fail the comparison.
PixelImage alpha_image(uint32_t w, uint32_t h) {
    return masks::image_of(w, h, [](uint32_t x, uint32_t y) { return Pixel{3, 3, image_blue(x, y), 0}; });
}

}  // namespace entries

// The grid is laid over each cell in turn and replaces the alpha there; pixels outside the cells
// keep what the alpha image, or the colour file, gave them.
TEST(LoadResourceImage, AlphaGridRepeatsOverWholeCellsAfterTheAlphaImage) {
    using namespace entries;
    struct Case {
        const char* what;
        uint32_t width, height;
        bool with_alpha_image;
    };
    // 4 x 2 cells of 50 x 50; with 201 columns the last one is outside every cell.
    const std::vector<Case> cases = {
        {"grid only", 200, 100, false},
        {"grid only, a column past the cells", 201, 100, false},
        {"alpha image and grid", 201, 100, true},
    };
    const fs::path dir = test_dir("image_load");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir / std::to_string(n++);
        gendata::write_file(root / "images/fish.png", gendata::encode_png(colour(c.width, c.height)));
        gendata::write_file(root / "images/fish_grid.png", gendata::encode_png(grid(50, 50)));
        // Written in each case but used only when the entry names it. Neither fish_alpha nor
        // fish_grid fits the automatic mask names, so they are not picked up by themselves.
        gendata::write_file(root / "images/fish_alpha.png", gendata::encode_png(alpha_image(c.width, c.height)));
        auto r = vexo::load_resource_image(
            root, entry(c.with_alpha_image ? std::optional<std::string>("images/fish_alpha") : std::nullopt,
                        "images/fish_grid", 4, 2));
        ASSERT_TRUE(r.ok()) << vexo::image_error_text(r.error());
        ASSERT_EQ(r->width, c.width);
        ASSERT_EQ(r->height, c.height);
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const Pixel& p = r->pixels[y * c.width + x];
                // Cells are 201 / 4 = 50 wide in whole numbers, so four of them end at column 200.
                // Pixel (120, 70) takes grid_blue(20, 20) = 161. Pixel (200, 0) takes image_blue =
                // 300, which wraps to 44, when there is an alpha image, and otherwise keeps the
                // colour file's 7.
                const uint8_t want = x < 200 ? grid_blue(x % 50, y % 50) : c.with_alpha_image ? image_blue(x, y) : 7;
                ASSERT_EQ(p.a, want) << x << "," << y;
                ASSERT_EQ(p.r, static_cast<uint8_t>(x));
                ASSERT_EQ(p.b, 90);
            }
        }
    }
}

// An entry without masks behaves like load_image_with_mask, and a named alpha image overrides the
// alpha found that way.
TEST(LoadResourceImage, AlphaImageAloneAndNoMasks) {
    using namespace entries;
    const fs::path dir = test_dir("image_load");
    gendata::write_file(dir / "images/fish.png", gendata::encode_png(colour(5, 4)));
    gendata::write_file(dir / "images/fish_alpha.png", gendata::encode_png(alpha_image(5, 4)));
    // The entry's own colour file keeps taking its mask files.
    gendata::write_file(dir / "images/fish_.png", gendata::encode_png(grid(5, 4)));

    auto plain = vexo::load_resource_image(dir, entry(std::nullopt, std::nullopt));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, *vexo::load_image_with_mask(dir, "images/fish"));
    // Pixel 6 of a 5-wide image is (1, 1), whose alpha is 5 + 3 + 1 = 9 from fish_.png, not the
    // colour file's 7.
    EXPECT_EQ(plain->pixels[6].a, grid_blue(1, 1));

    auto masked = vexo::load_resource_image(dir, entry("images/fish_alpha", std::nullopt));
    ASSERT_TRUE(masked.ok());
    for (uint32_t y = 0; y < 4; ++y) {
        // At (1, 1) the alpha is now 103 from the alpha image; the 9 from fish_.png must be gone.
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(masked->pixels[y * 5 + x].a, image_blue(x, y));
    }
}

// A mask that the entry names must exist and fit. This is stricter than the masks found by file
// name, where one of another size is ignored.
TEST(LoadResourceImage, Failures) {
    using namespace entries;
    const fs::path dir = test_dir("image_load");
    gendata::write_file(dir / "images/fish.png", gendata::encode_png(colour(200, 100)));
    gendata::write_file(dir / "images/wide_alpha.png", gendata::encode_png(alpha_image(201, 100)));
    // A 200 x 100 image in 4 x 2 cells needs a grid of exactly 50 x 50, so this one is a column
    // short.
    gendata::write_file(dir / "images/grid49.png", gendata::encode_png(grid(49, 50)));
    // Right for 4 x 2 cells, but the case that uses it asks for 4 x 1, where a cell is 50 x 100.
    gendata::write_file(dir / "images/grid50.png", gendata::encode_png(grid(50, 50)));
    gendata::write_file(dir / "images/broken.png", Bytes(10, 1));
    struct Case {
        const char* what;
        vexo::ManifestResource::Image entry;
        ImageError want;
    };
    // The two builders fill only the fields of their kind, because the complete error is compared.
    // Masks are named as the entry names them, without an extension.
    auto mask_size = [](std::string mask) {
        ImageError e;
        e.kind = ImageError::Kind::MaskSize;
        e.image = "images/fish";
        e.mask = std::move(mask);
        return e;
    };
    auto not_found = [](std::string name) {
        ImageError e;
        e.kind = ImageError::Kind::NotFound;
        e.name = std::move(name);
        return e;
    };
    // Only the path differs from the usual entry, so the missing file is the colour image itself.
    vexo::ManifestResource::Image no_colour = entry(std::nullopt, std::nullopt);
    no_colour.path = "images/nothing";
    const std::vector<Case> cases = {
        {"alpha image of another size", entry("images/wide_alpha", std::nullopt), mask_size("images/wide_alpha")},
        {"grid narrower than a cell", entry(std::nullopt, "images/grid49", 4, 2), mask_size("images/grid49")},
        {"grid for another cell count", entry(std::nullopt, "images/grid50", 4, 1), mask_size("images/grid50")},
        // A bad alpha image stops the load before the grid is looked at.
        {"missing alpha image", entry("images/nothing", "images/grid49", 4, 2), not_found("images/nothing")},
        {"missing grid", entry(std::nullopt, "images/nothing", 4, 2), not_found("images/nothing")},
        {"missing colour", no_colour, not_found("images/nothing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = vexo::load_resource_image(dir, c.entry);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.want) << vexo::image_error_debug(r.error());
    }
    // Checked apart from the table, because a Decode error also carries the reader's own message;
    // only the kind and the path are fixed here.
    auto broken = vexo::load_resource_image(dir, entry(std::nullopt, "images/broken", 4, 2));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, ImageError::Kind::Decode);
    EXPECT_EQ(broken.error().path, dir / "images/broken.png");
}

// A cell size of zero must not lead to a walk over billions of empty cells. A loop over all of
// them would not end in any useful time, so the test would hang instead of fail.
TEST(LoadResourceImage, AnEmptyGridOverHugeCountsOfCellsEndsAtOnce) {
    using namespace entries;
    const fs::path dir = test_dir("image_load");
    gendata::write_file(dir / "images/fish.png", gendata::encode_png(colour(5, 4)));
    // The result without a grid serves as the reference, with the colour file's alpha of 7
    // throughout.
    const auto plain = vexo::load_resource_image(dir, entry(std::nullopt, std::nullopt));
    ASSERT_TRUE(plain.ok());
    // More columns or rows than pixels give cells that match a grid of no
    // width or no height; the image stays as it is.
    struct Case {
        uint16_t grid_width, grid_height;
        int32_t cols, rows;
    };
    // Whole-number division gives the cell size: 5 / 2,000,000,000 is 0 wide and 4 / 1 is 4 high,
    // which matches the 0 x 4 grid. The counts still fit in int32_t, but their product does not.
    for (const Case& c : {Case{0, 0, 2'000'000'000, 2'000'000'000}, Case{0, 4, 2'000'000'000, 1},
                          Case{5, 0, 1, 2'000'000'000}}) {
        SCOPED_TRACE(std::to_string(c.grid_width) + " x " + std::to_string(c.grid_height));
        // A GIF without frames can state a screen of zero width or height, whereas PNG does not
        // permit a zero size.
        gendata::write_file(dir / "images/grid.gif",
                            gendata::encode_gif(GifRecipe{c.grid_width, c.grid_height, test_palette(), {}}));
        auto r = vexo::load_resource_image(dir, entry(std::nullopt, "images/grid", c.cols, c.rows));
        ASSERT_TRUE(r.ok()) << vexo::image_error_text(r.error());
        EXPECT_EQ(*r, *plain);
    }
}
