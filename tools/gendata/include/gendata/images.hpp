#pragma once
// Image files with exact pixels, for the image-loading tests and the fuzz
// corpus: PNG (libpng), JPEG (libjpeg) and GIF (giflib).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "gendata/io.hpp"
#include "vexo/image.hpp"

namespace gendata {

// Builds an image from a pixel list (row-major, width * height entries).
vexo::PixelImage make_image(uint32_t width, uint32_t height, std::vector<vexo::Pixel> pixels);
// An image whose every pixel differs from its neighbours: r = 10 * x + 1,
// g = 10 * y + 2, b = x * y + 3 (all modulo 256), a = 255.
vexo::PixelImage gradient_image(uint32_t width, uint32_t height);

enum class PngKind {
    Rgba8,       // as given
    Rgb8,        // alpha dropped
    Gray,        // the red channel, at `bits` per pixel (1, 2, 4, 8 or 16)
    GrayAlpha8,  // the red channel and alpha
    Palette,     // the distinct colours in order of first use, alpha in tRNS;
                 // `bits` per index (1, 2, 4 or 8)
    Rgba16,      // every byte v stored as the 16-bit value v * 257
};

struct PngOptions {
    PngKind kind = PngKind::Rgba8;
    int bits = 8;
    bool interlaced = false;
};

Bytes encode_png(const vexo::PixelImage& image, PngOptions options = {});

// Four-channel JPEGs, as print software writes them. The colour is split
// into ink with as much black as it allows (K = 255 - max(R, G, B)) and the
// samples are stored inverted (255 - ink) under an Adobe marker, the way
// Photoshop writes them: Cmyk keeps the four channels, Ycck turns C, M and Y
// into luma and chroma. `plain_cmyk` (Cmyk only) stores the ink amounts as
// they are and writes no Adobe marker.
enum class JpegInk : uint8_t { None, Cmyk, Ycck };

struct JpegOptions {
    int quality = 100;
    bool progressive = false;
    bool grayscale = false;  // the red channel only
    JpegInk ink = JpegInk::None;
    bool plain_cmyk = false;
};

// Full-resolution colour (no chroma subsampling); alpha is dropped.
Bytes encode_jpeg(const vexo::PixelImage& image, JpegOptions options = {});

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct GifFrame {
    uint16_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width * height, row-major
    std::vector<Rgb> local_palette;  // empty: the frame has none
    bool interlaced = false;
    int transparent = -1;  // a transparent index, or -1 for none
};

struct GifRecipe {
    uint16_t width = 0, height = 0;  // the logical screen
    std::vector<Rgb> global_palette;  // empty: none (needs local palettes)
    std::vector<GifFrame> frames;
};

// Palettes are padded with black to a power of two (at least 2 entries).
Bytes encode_gif(const GifRecipe& content);

// Cuts a GIF's global colour table down to its first `entries` colours
// (0, or a power of two from 2 to its size); 0 removes the table. The image
// data is left as it is, so indices may then lie past the palette.
Bytes cut_gif_global_palette(Bytes gif, unsigned entries);

// The fuzz seed corpus "image": small PNG, JPEG and GIF files of each kind.
void write_image_corpus(const std::filesystem::path& dir);

}  // namespace gendata
