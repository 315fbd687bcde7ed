/*
 * Encodes pixel images as PNG, JPEG and GIF bytes in memory, with control over details such as bit
 * depth, interlacing, ink colours and palettes. Each encoder drives its C library through the same
 * steps: set up the header, feed the rows, finish, then release the library's objects. PNG and GIF
 * output reaches the result through a callback that appends to a Bytes object, while JPEG output
 * is copied from a buffer that libjpeg allocates. write_image_corpus puts small samples from the
 * three encoders into a folder.
 */
#include "gendata/images.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace gendata {

using vexo::Pixel;
using vexo::PixelImage;

// Takes over the pixel vector, which must hold width times height entries in row order; otherwise
// it throws. The product is computed as size_t so that large sides do not wrap in 32 bits.
vexo::PixelImage make_image(uint32_t width, uint32_t height, std::vector<vexo::Pixel> pixels) {
    if (pixels.size() != static_cast<size_t>(width) * height) {
        throw std::runtime_error("make_image: wrong pixel count");
    }
    PixelImage img;
    img.width = width;
    img.height = height;
    img.pixels = std::move(pixels);
    return img;
}

// Colours depend on the position alone, which makes a misplaced pixel visible: (8, 6) gives 81,
// 62, 51. The casts wrap, so red at x = 26 is 261 - 256 = 5.
vexo::PixelImage gradient_image(uint32_t width, uint32_t height) {
    std::vector<Pixel> px;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            px.push_back(Pixel{static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 2),
                               static_cast<uint8_t>(x * y + 3), 255});
        }
    }
    return make_image(width, height, std::move(px));
}

// ---- PNG ----

namespace {

// libpng calls this for each chunk of output. The io pointer is the Bytes object handed to
// png_set_write_fn, which must outlive the write struct.
void png_write_bytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// The bytes are already in the vector after each write, so a flush has nothing left to do.
void png_flush_nothing(png_structp) {}

}  // namespace

// options.bits counts only for Gray and Palette; the other kinds fix their own depth. Palette
// throws when the image has more distinct colours than the depth can index.
Bytes encode_png(const vexo::PixelImage& image, PngOptions options) {
    const uint32_t w = image.width, h = image.height;
    int color = PNG_COLOR_TYPE_RGBA;
    int depth = 8;
    size_t bytes_per_pixel = 4;
    std::vector<png_color> palette;
    std::vector<png_byte> trans;
    std::vector<Pixel> colours;  // palette entries with their alpha

    switch (options.kind) {
        case PngKind::Rgba8: break;
        case PngKind::Rgb8: color = PNG_COLOR_TYPE_RGB; bytes_per_pixel = 3; break;
        case PngKind::Gray:
            color = PNG_COLOR_TYPE_GRAY;
            depth = options.bits;
            bytes_per_pixel = depth == 16 ? 2 : 1;
            break;
        case PngKind::GrayAlpha8: color = PNG_COLOR_TYPE_GRAY_ALPHA; bytes_per_pixel = 2; break;
        case PngKind::Palette:
            color = PNG_COLOR_TYPE_PALETTE;
            depth = options.bits;
            bytes_per_pixel = 1;
            // Entries are numbered by first appearance, and the row loop below finds the same
            // number again by searching this list.
            for (const Pixel& p : image.pixels) {
                if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
            }
            // A depth of 4 allows 16 entries, a depth of 2 allows 4.
            if (colours.size() > (1u << depth)) throw std::runtime_error("encode_png: too many colours");
            // A PNG may list fewer alphas than colours, and the rest count as opaque. Alphas 255,
            // 0, 255 therefore shrink to 255, 0, and a fully opaque palette ends with no list at
            // all.
            for (const Pixel& c : colours) {
                palette.push_back(png_color{c.r, c.g, c.b});
                trans.push_back(c.a);
            }
            while (!trans.empty() && trans.back() == 255) trans.pop_back();
            break;
        case PngKind::Rgba16: depth = 16; bytes_per_pixel = 8; break;
    }

    // One row of samples per image row, low bit depths one byte per pixel
    // (packed by libpng).
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(w * bytes_per_pixel));
    for (uint32_t y = 0; y < h; ++y) {
        png_byte* out = rows[y].data();
        for (uint32_t x = 0; x < w; ++x) {
            const Pixel& p = image.pixels[static_cast<size_t>(y) * w + x];
            switch (options.kind) {
                case PngKind::Rgba8: *out++ = p.r; *out++ = p.g; *out++ = p.b; *out++ = p.a; break;
                case PngKind::Rgb8: *out++ = p.r; *out++ = p.g; *out++ = p.b; break;
                // Only red is read, so the picture should already be grey. Low depths keep the top
                // bits: at 2 bits, 200 >> 6 is 3. At 16 bits the byte is written twice.
                case PngKind::Gray:
                    if (depth == 16) {
                        *out++ = p.r;
                        *out++ = p.r;
                    } else {
                        *out++ = static_cast<png_byte>(p.r >> (8 - depth));
                    }
                    break;
                case PngKind::GrayAlpha8: *out++ = p.r; *out++ = p.a; break;
                case PngKind::Palette:
                    *out++ = static_cast<png_byte>(std::find(colours.begin(), colours.end(), p) - colours.begin());
                    break;
                case PngKind::Rgba16:
                    for (uint8_t v : {p.r, p.g, p.b, p.a}) {
                        *out++ = v;  // v * 257 has v in both bytes
                        *out++ = v;
                    }
                    break;
            }
        }
    }

    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, png_write_bytes, png_flush_nothing);
    png_set_IHDR(png, info, w, h, depth, color,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before the transparency that refers to it, and both before
    // png_write_info, which writes these chunks out.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trans.empty()) png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
    png_write_info(png, info);
    // The rows hold one byte per sample; this makes libpng pack them, two pixels to a byte at
    // depth 4. Without it the rows would be read as packed already.
    if (depth < 8) png_set_packing(png);
    // The pointers refer to the buffers in rows, which must stay unchanged until the image is
    // written. png_write_image runs the interlace passes itself, so whole rows are enough in
    // either mode.
    std::vector<png_bytep> row_ptrs;
    for (auto& r : rows) row_ptrs.push_back(r.data());
    png_write_image(png, row_ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG ----

Bytes encode_jpeg(const vexo::PixelImage& image, JpegOptions options) {
    // Grayscale takes precedence over ink when the input layout is chosen, and alpha is not stored
    // in any mode.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and enlarges this buffer, but its ownership stays here: it is copied and
    // then freed at the end.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    const bool ink = options.ink != JpegInk::None;
    cinfo.input_components = options.grayscale ? 1 : ink ? 4 : 3;
    cinfo.in_color_space = options.grayscale ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set first, and every setting
    // below must come after or it would be overwritten.
    jpeg_set_defaults(&cinfo);
    if (options.ink == JpegInk::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // Choosing a CMYK or YCCK colour space switches the Adobe marker on, so it can be turned off
    // only after that choice.
    if (options.plain_cmyk) cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // The default for colour files stores chroma at half size in both directions. Factors of 1
    // keep each component at full resolution, so neighbouring pixels do not share colour.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(image.width) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline is advanced by jpeg_write_scanlines, which is also what ends this loop.
        const Pixel* src = image.pixels.data() + static_cast<size_t>(cinfo.next_scanline) * image.width;
        for (uint32_t x = 0; x < image.width; ++x) {
            if (options.grayscale) {
                row[x] = src[x].r;
            } else if (ink) {
                // Inverted samples: C' = 255 - C = 255 * R / max, K' = 255 - K = max.
                const Pixel p = src[x];
                // For (200, 100, 50) max is 200 and the samples are 255, 128, 64 and 200; adding
                // max / 2 rounds to nearest. Black has max 0 and skips the division. plain_cmyk
                // stores 255 minus each sample.
                const int max = std::max({p.r, p.g, p.b});
                const auto share = [&](int v) { return max == 0 ? 0 : (255 * v + max / 2) / max; };
                const int samples[4] = {share(p.r), share(p.g), share(p.b), max};
                for (int c = 0; c < 4; ++c) {
                    row[4 * x + c] = static_cast<JSAMPLE>(options.plain_cmyk ? 255 - samples[c] : samples[c]);
                }
            } else {
                row[3 * x] = src[x].r;
                row[3 * x + 1] = src[x].g;
                row[3 * x + 2] = src[x].b;
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    // Finishing flushes the last data and sets buffer and size to their final values, so the copy
    // must come after it. jpeg_destroy_compress does not release the buffer.
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// ---- GIF ----

namespace {

// giflib takes any return value other than n as a failed write. UserData is the pointer given to
// EGifOpen.
int gif_write_bytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A giflib colour map of the palette padded to a power of two; null for an
// empty palette. Freed by the caller with GifFreeMapObject.
ColorMapObject* make_map(const std::vector<Rgb>& palette) {
    if (palette.empty()) return nullptr;
    // Five colours need a map of 8, the last three black. Starting at 2 covers a palette of one
    // colour, as GIF has no smaller table.
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i) colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    return GifMakeMapObject(size, colours.data());
}

// Turns a giflib error status into an exception that names the step and giflib's own reason.
void check(int status, GifFileType* gif, const char* what) {
    if (status == GIF_ERROR) {
        throw std::runtime_error(std::string("encode_gif: ") + what + ": " + GifErrorString(gif->Error));
    }
}

}  // namespace

Bytes encode_gif(const GifRecipe& content) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gif_write_bytes, &error);
    if (!gif) throw std::runtime_error("encode_gif: EGifOpen failed");
    // The version goes out with the screen descriptor, so it is chosen before that. The extension
    // used for transparency belongs to GIF89.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = make_map(content.global_palette);
    // giflib keeps its own copy of the map, so ours can be freed straight after the call; a null
    // map means no global table.
    check(EGifPutScreenDesc(gif, content.width, content.height, 8, 0, global), gif, "screen");
    GifFreeMapObject(global);

    for (const GifFrame& f : content.frames) {
        if (f.indices.size() != static_cast<size_t>(f.width) * f.height) {
            throw std::runtime_error("encode_gif: wrong index count");
        }
        // A negative index means no transparency. The extension applies to the image that follows
        // it, so it is written before the frame's descriptor.
        if (f.transparent >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            size_t n = EGifGCBToExtension(&gcb, ext);
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), gif, "extension");
        }
        ColorMapObject* local = make_map(f.local_palette);
        check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local), gif, "frame");
        GifFreeMapObject(local);

        std::vector<int> order;  // rows in the order they are stored
        if (f.interlaced) {
            // Four passes fill the rows from coarse to fine: a height of 7 gives 0, 4, 2, 6, 1, 3,
            // 5. EGifPutLine stores lines in the order it gets them, so the reordering has to
            // happen here.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = start[pass]; y < f.height; y += step[pass]) order.push_back(y);
            }
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        for (int y : order) {
            // EGifPutLine wants a writable line, so each row is copied out of the const recipe.
            std::vector<GifPixelType> line(f.indices.begin() + static_cast<size_t>(y) * f.width,
                                           f.indices.begin() + static_cast<size_t>(y + 1) * f.width);
            check(EGifPutLine(gif, line.data(), f.width), gif, "line");
        }
    }
    // Closing writes the trailer and frees the handle, so out is complete only now and a failure
    // is reported through error instead of gif.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) throw std::runtime_error("encode_gif: close failed");
    return out;
}

Bytes cut_gif_global_palette(Bytes gif, unsigned entries) {
    // The signature and screen descriptor fill the first 13 bytes. Byte 10 holds the flag for a
    // global table in its top bit and the table's size code in its low three bits.
    if (gif.size() < 13 || !(gif[10] & 0x80)) throw std::runtime_error("cut_gif_global_palette: no table");
    // A size code of 2 means 2 << 2 = 8 entries, or 24 bytes.
    const size_t old_size = 3u * (2u << (gif[10] & 7));
    size_t keep = 0;
    if (entries == 0) {
        // Clears the table flag, the sort flag and the size code, and keeps the three colour
        // resolution bits.
        gif[10] &= 0x70;
    } else {
        // Looks for the code of the new size: 4 entries give 1, while 3 stops at the same code,
        // does not match 4 and is refused. So is a count above the old one.
        int bits = 0;
        while ((2u << bits) < entries) ++bits;
        if ((2u << bits) != entries || 3u * entries > old_size) {
            throw std::runtime_error("cut_gif_global_palette: bad entry count");
        }
        gif[10] = static_cast<uint8_t>((gif[10] & 0xF8) | bits);
        keep = 3u * entries;
    }
    // Removes the tail of the table only. The frames stay as they were, so their pixels may now
    // use indices beyond the shorter table.
    gif.erase(gif.begin() + 13 + static_cast<std::ptrdiff_t>(keep),
              gif.begin() + 13 + static_cast<std::ptrdiff_t>(old_size));
    return gif;
}

// ---- fuzz corpus ----

void write_image_corpus(const std::filesystem::path& dir) {
    PixelImage img = gradient_image(9, 7);
    // The alphas wrap at 256, so pixel 7 gets 280 - 256 = 24 and the image mixes clear, partial
    // and nearly opaque pixels.
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i].a = static_cast<uint8_t>(i * 40);
    PixelImage few = img;
    // Three colours in turn, the middle one fully transparent, which fits a 4-bit palette and
    // gives it a transparency list.
    for (size_t i = 0; i < few.pixels.size(); ++i) few.pixels[i] = Pixel{static_cast<uint8_t>(i % 3 * 100), 7, 9, static_cast<uint8_t>(i % 3 == 1 ? 0 : 255)};
    write_file(dir / "rgba.png", encode_png(img));
    write_file(dir / "rgba-interlaced.png", encode_png(img, {PngKind::Rgba8, 8, true}));
    write_file(dir / "rgba16.png", encode_png(img, {PngKind::Rgba16, 16, false}));
    write_file(dir / "gray2.png", encode_png(img, {PngKind::Gray, 2, false}));
    write_file(dir / "palette.png", encode_png(few, {PngKind::Palette, 4, false}));
    write_file(dir / "baseline.jpg", encode_jpeg(img, {.quality = 80}));
    write_file(dir / "progressive.jpg", encode_jpeg(img, {.quality = 80, .progressive = true}));
    write_file(dir / "gray.jpg", encode_jpeg(img, {.quality = 80, .grayscale = true}));
    write_file(dir / "cmyk.jpg", encode_jpeg(img, {.quality = 80, .ink = JpegInk::Cmyk}));
    write_file(dir / "ycck.jpg", encode_jpeg(img, {.quality = 80, .ink = JpegInk::Ycck}));
    std::vector<uint8_t> idx;
    for (int i = 0; i < 9 * 7; ++i) idx.push_back(static_cast<uint8_t>(i % 5));
    const std::vector<Rgb> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}, {200, 100, 50}};
    // The 9 x 7 frame sits at (2, 1) on a 12 x 10 screen, which leaves a margin on each side.
    write_file(dir / "plain.gif", encode_gif({12, 10, palette, {GifFrame{2, 1, 9, 7, idx, {}, false, -1}}}));
    write_file(dir / "interlaced-transparent.gif",
               encode_gif({9, 7, palette, {GifFrame{0, 0, 9, 7, idx, {}, true, 3}}}));
    write_file(dir / "local-two-frames.gif",
               encode_gif({9, 7, {}, {GifFrame{0, 0, 9, 7, idx, palette, false, -1},
                                      GifFrame{1, 1, 2, 2, {1, 2, 3, 4}, palette, false, 0}}}));
}

}  // namespace gendata
