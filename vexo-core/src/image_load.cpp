// Image files into PixelImages: the readers of PNG (libpng), JPEG
// (libjpeg-turbo) and GIF (giflib, first frame only), and the merging of
// mask pictures into the alpha channel.
//
// libpng and libjpeg report errors by longjmp. Each routine that sets a jump
// point works only on a plain record of C data (no C++ object with a
// destructor lives in a frame that a longjmp can skip), and every buffer a
// decoder writes into is allocated by the caller outside those frames, after
// the image's size has been checked against the memory limit.
#include "vexo/image.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "debug_quote.hpp"
#include "vexo/file_open.hpp"
#include "vexo/resources.hpp"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace vexo {

namespace fs = std::filesystem;

namespace {

using ByteSpan = std::span<const uint8_t>;
using DecodeResult = Result<PixelImage, ImageDecodeSource>;

ImageDecodeSource format_error(std::string message) {
    return {ImageDecodeSource::Kind::Format, std::move(message)};
}

ImageDecodeSource limit_error(uint64_t width, uint64_t height) {
    return {ImageDecodeSource::Kind::Limit,
            "image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels exceeds the memory limit of " + std::to_string(kImageMemoryLimit) + " bytes"};
}

bool over_limit(uint64_t width, uint64_t height) {
    return width * height * 4 > kImageMemoryLimit;  // both below 2^32: no overflow
}

ImageError decode_error(const fs::path& path, ImageDecodeSource source) {
    ImageError e;
    e.kind = ImageError::Kind::Decode;
    e.path = path;
    e.source = std::move(source);
    return e;
}

// ---- whole-file read ------------------------------------------------------

// No image within the memory limit comes from a larger file; a file that
// grows without end stops there instead of filling the memory.
Result<std::vector<uint8_t>, ImageDecodeSource> read_whole_file(const fs::path& path) {
    auto bytes = read_regular_file(path, kImageFileLimit);
    if (!bytes) return err(ImageDecodeSource{ImageDecodeSource::Kind::Io, file_read_error_text(bytes.error())});
    return std::move(bytes).value();
}

// ---- GIF: first frame through giflib's record interface -------------------

struct GifInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int gif_read(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(std::max(wanted, 0)), in->size - in->pos);
    if (n > 0) std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

ImageDecodeSource gif_error(int code) {
    const char* text = GifErrorString(code);
    return format_error(std::string("GIF: ") + (text ? text : "error " + std::to_string(code)));
}

DecodeResult decode_gif(ByteSpan bytes) {
    GifInput input{bytes.data(), bytes.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, gif_read, &error));
    if (!gif) return err(gif_error(error));
    GifFileType* g = gif.get();

    const uint64_t screen_w = static_cast<uint32_t>(std::max(g->SWidth, 0));
    const uint64_t screen_h = static_cast<uint32_t>(std::max(g->SHeight, 0));
    const uint64_t canvas_bytes = screen_w * screen_h * 4;
    if (canvas_bytes > kImageMemoryLimit) return err(limit_error(screen_w, screen_h));
    PixelImage image = new_pixel_image(static_cast<uint32_t>(screen_w), static_cast<uint32_t>(screen_h));

    int transparent = -1;  // from the graphic control extension before the frame
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR) return err(gif_error(g->Error));
        if (type == TERMINATE_RECORD_TYPE) return image;  // no frame: all transparent
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(g, &code, &block) == GIF_ERROR) return err(gif_error(g->Error));
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                transparent = (block[1] & 0x01) ? block[4] : -1;
            }
            while (block) {
                if (DGifGetExtensionNext(g, &block) == GIF_ERROR) return err(gif_error(g->Error));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return err(format_error("GIF: unexpected record"));
        break;
    }

    if (DGifGetImageDesc(g) == GIF_ERROR) return err(gif_error(g->Error));
    const GifImageDesc& desc = g->Image;
    const uint64_t frame_w = static_cast<uint32_t>(std::max(desc.Width, 0));
    const uint64_t frame_h = static_cast<uint32_t>(std::max(desc.Height, 0));
    if (canvas_bytes + frame_w * frame_h > kImageMemoryLimit) return err(limit_error(frame_w, frame_h));
    if (frame_w == 0 || frame_h == 0) return image;

    std::vector<uint8_t> indices(frame_w * frame_h);
    auto read_row = [&](uint64_t row) {
        return DGifGetLine(g, indices.data() + row * frame_w, static_cast<int>(frame_w)) != GIF_ERROR;
    };
    if (desc.Interlace) {
        // Rows arrive in four passes: every 8th from 0, every 8th from 4,
        // every 4th from 2, every 2nd from 1.
        static constexpr uint64_t kStart[4] = {0, 4, 2, 1};
        static constexpr uint64_t kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (uint64_t row = kStart[pass]; row < frame_h; row += kStep[pass]) {
                if (!read_row(row)) return err(gif_error(g->Error));
            }
        }
    } else {
        for (uint64_t row = 0; row < frame_h; ++row) {
            if (!read_row(row)) return err(gif_error(g->Error));
        }
    }

    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : g->SColorMap;
    const uint64_t palette_entries = map ? static_cast<uint64_t>(std::max(map->ColorCount, 0)) : 0;
    const uint64_t left = static_cast<uint32_t>(std::max(desc.Left, 0));
    const uint64_t top = static_cast<uint32_t>(std::max(desc.Top, 0));
    for (uint64_t fy = 0; fy < frame_h; ++fy) {
        const uint64_t y = top + fy;
        if (y >= screen_h) break;
        for (uint64_t fx = 0; fx < frame_w; ++fx) {
            const uint64_t x = left + fx;
            if (x >= screen_w) break;
            const uint8_t index = indices[fy * frame_w + fx];
            Pixel& p = image.pixels[y * screen_w + x];
            if (index == transparent) {
                p = Pixel{0, 0, 0, 0};
            } else if (index >= palette_entries) {
                p = Pixel{0, 0, 0, 255};
            } else {
                const GifColorType& c = map->Colors[index];
                p = Pixel{c.Red, c.Green, c.Blue, 255};
            }
        }
    }
    return image;
}

// ---- PNG through libpng ---------------------------------------------------

// Everything the libpng callbacks and jump points touch: plain data only.
struct PngSession {
    png_structp png;
    png_infop info;
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[256];
};

void png_on_error(png_structp png, png_const_charp text) {
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", text ? text : "error");
    png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

void png_on_read(png_structp png, png_bytep out, size_t wanted) {
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    if (wanted > s->size - s->pos) png_error(png, "unexpected end of data");
    std::memcpy(out, s->data + s->pos, wanted);
    s->pos += wanted;
}

// Reads the header and sets up the conversion of every PNG kind to 8-bit
// RGBA. On failure the message is in s->message.
bool png_read_header(PngSession* s, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, png_on_read);
    png_read_info(s->png, s->info);
    int depth = 0, color = 0;
    png_get_IHDR(s->png, s->info, width, height, &depth, &color, nullptr, nullptr, nullptr);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s->png);
    if (depth == 16) png_set_scale_16(s->png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s->png);
    png_set_add_alpha(s->png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != static_cast<size_t>(*width) * 4) {
        std::snprintf(s->message, sizeof s->message, "unexpected row layout");
        return false;
    }
    return true;
}

bool png_read_pixels(PngSession* s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_read_image(s->png, rows);
    return true;
}

DecodeResult decode_png_session(PngSession& s) {
    auto fail = [&] { return format_error(std::string("PNG: ") + s.message); };
    if (!s.info) return err(format_error("PNG: out of memory"));
    png_uint_32 width = 0, height = 0;
    if (!png_read_header(&s, &width, &height)) return err(fail());
    if (over_limit(width, height)) return err(limit_error(width, height));
    PixelImage image = new_pixel_image(width, height);
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(image.pixels.data() + y * width);
    }
    if (!png_read_pixels(&s, rows.data())) return err(fail());
    return image;
}

DecodeResult decode_png(ByteSpan bytes) {
    PngSession s{};
    s.data = bytes.data();
    s.size = bytes.size();
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, png_on_error, png_on_warning);
    if (!s.png) return err(format_error("PNG: out of memory"));
    s.info = png_create_info_struct(s.png);
    DecodeResult result = decode_png_session(s);
    png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    return result;
}

// ---- JPEG through libjpeg-turbo -------------------------------------------

// More scans than any real progressive file has; a bound on crafted input.
constexpr int kMaxJpegScans = 500;

struct JpegSession {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool ink;           // four channels of print ink (CMYK or YCCK), read as CMYK
    bool inverted_ink;  // samples stored as 255 - ink, as under an Adobe marker
};

[[noreturn]] void jpeg_on_error(j_common_ptr c) {
    auto* s = static_cast<JpegSession*>(c->client_data);
    (*c->err->format_message)(c, s->message);
    std::longjmp(s->jump, 1);
}

void jpeg_on_message(j_common_ptr, int) {}  // corrupt-data warnings are not errors

void jpeg_on_progress(j_common_ptr c) {
    auto* s = static_cast<JpegSession*>(c->client_data);
    if (s->cinfo.input_scan_number > kMaxJpegScans) {
        std::snprintf(s->message, sizeof s->message, "too many scans");
        std::longjmp(s->jump, 1);
    }
}

bool jpeg_read_header_into(JpegSession* s, const uint8_t* data, size_t size) {
    if (setjmp(s->jump)) return false;
    jpeg_create_decompress(&s->cinfo);
    s->progress.progress_monitor = jpeg_on_progress;
    s->cinfo.progress = &s->progress;
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s->cinfo, TRUE);
    // libjpeg-turbo turns no ink into RGB: it gives CMYK (YCCK undone), and
    // ink_to_rgb does the rest.
    s->ink = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
    s->inverted_ink = s->cinfo.saw_Adobe_marker;
    s->cinfo.out_color_space = s->ink ? JCS_CMYK : JCS_EXT_RGBA;
    return true;
}

bool jpeg_read_pixels(JpegSession* s, JSAMPROW* rows) {
    if (setjmp(s->jump)) return false;
    jpeg_start_decompress(&s->cinfo);
    if (s->cinfo.output_components != 4) {
        std::snprintf(s->message, sizeof s->message, "unexpected output layout");
        return false;
    }
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        jpeg_read_scanlines(&s->cinfo, rows + s->cinfo.output_scanline, 1);
    }
    return true;
}

// The CMYK samples that the decoder left in each pixel's four bytes become
// opaque RGB. With inverted samples (C' = 255 - C, as Photoshop writes them
// under its Adobe marker) R = C' * K' / 255, and so on for G and B; plain
// ink is inverted first. The division rounds to the nearest.
void ink_to_rgb(PixelImage& image, bool inverted) {
    // What a channel lets through: 255 - ink.
    const auto light = [inverted](uint8_t sample) -> uint32_t { return inverted ? sample : 255u - sample; };
    for (Pixel& p : image.pixels) {
        const uint32_t k = light(p.a);
        const auto times_k = [k](uint32_t v) { return static_cast<uint8_t>((v * k + 127) / 255); };
        p = Pixel{times_k(light(p.r)), times_k(light(p.g)), times_k(light(p.b)), 255};
    }
}

DecodeResult decode_jpeg(ByteSpan bytes) {
    auto s = std::make_unique<JpegSession>();  // zeroed: destroying it is safe at any point
    s->cinfo.err = jpeg_std_error(&s->jerr);
    s->jerr.error_exit = jpeg_on_error;
    s->jerr.emit_message = jpeg_on_message;
    s->cinfo.client_data = s.get();

    auto finish = [&](DecodeResult r) {
        jpeg_destroy_decompress(&s->cinfo);
        return r;
    };
    auto fail = [&] { return format_error(std::string("JPEG: ") + s->message); };

    if (!jpeg_read_header_into(s.get(), bytes.data(), bytes.size())) return finish(err(fail()));
    const uint32_t width = s->cinfo.image_width;
    const uint32_t height = s->cinfo.image_height;
    if (over_limit(width, height)) return finish(err(limit_error(width, height)));
    PixelImage image = new_pixel_image(width, height);
    std::vector<JSAMPROW> rows(height);
    for (size_t y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<JSAMPROW>(image.pixels.data() + y * width);
    }
    if (!jpeg_read_pixels(s.get(), rows.data())) return finish(err(fail()));
    if (s->cinfo.output_width != width || s->cinfo.output_height != height) {
        return finish(err(format_error("JPEG: unexpected output size")));
    }
    if (s->ink) ink_to_rgb(image, s->inverted_ink);
    return finish(std::move(image));
}

// ---- format recognition ---------------------------------------------------

bool starts_with(ByteSpan bytes, std::initializer_list<uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

DecodeResult decode_by_content(ByteSpan bytes) {
    if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return decode_png(bytes);
    if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return decode_jpeg(bytes);
    if (starts_with(bytes, {'G', 'I', 'F', '8'})) return decode_gif(bytes);
    return err(format_error("unrecognised image format"));
}

std::string source_debug(const ImageDecodeSource& s) {
    const char* kind = s.kind == ImageDecodeSource::Kind::Io       ? "Io"
                       : s.kind == ImageDecodeSource::Kind::Format ? "Format"
                                                                   : "Limit";
    return std::string(kind) + "(" + debug_quote(s.message) + ")";
}

// ---- colour and mask files ----

// The two mask names of an image name, in the order they are tried.
std::pair<std::string, std::string> mask_names(std::string_view name) {
    const size_t slash = name.rfind('/');
    const size_t file_start = slash == std::string_view::npos ? 0 : slash + 1;
    std::string first(name.substr(0, file_start));  // the folder with its "/", or nothing
    first.push_back('_');
    first.append(name.substr(file_start));
    std::string second(name);
    second.push_back('_');
    return {std::move(first), std::move(second)};
}

// Every pixel of the image takes the blue of the mask pixel at the same
// place as its alpha; both have one size.
void take_blue_as_alpha(PixelImage& image, const PixelImage& mask) {
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i].a = mask.pixels[i].b;
}

ImageError mask_size_error(std::string image, std::string mask) {
    ImageError e;
    e.kind = ImageError::Kind::MaskSize;
    e.image = std::move(image);
    e.mask = std::move(mask);
    return e;
}

}  // namespace

std::string image_error_text(const ImageError& e) {
    switch (e.kind) {
        case ImageError::Kind::NotFound:
            return "failed to load image: " + e.name;
        case ImageError::Kind::Decode:
            return e.path.string() + ": " + e.source.message;
        case ImageError::Kind::MaskSize:
            return "alpha image size mismatch between " + e.image + " and " + e.mask;
    }
    return {};
}

std::string image_error_debug(const ImageError& e) {
    switch (e.kind) {
        case ImageError::Kind::NotFound:
            return "NotFound(" + debug_quote(e.name) + ")";
        case ImageError::Kind::Decode:
            return "Decode { path: " + debug_quote(e.path.string()) + ", source: " + source_debug(e.source) + " }";
        case ImageError::Kind::MaskSize:
            return "MaskSize { image: " + debug_quote(e.image) + ", mask: " + debug_quote(e.mask) + " }";
    }
    return {};
}

Result<PixelImage, ImageError> decode_image_file(const fs::path& path) {
    std::string ext = path.extension().string();  // ".gif", or empty
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;

    auto bytes = read_whole_file(path);
    if (!bytes) return err(decode_error(path, bytes.error()));
    DecodeResult r = ext == "gif" ? decode_gif(*bytes) : decode_by_content(*bytes);
    if (!r) return err(decode_error(path, r.error()));
    return std::move(r).value();
}

Result<PixelImage, ImageError> load_image_with_mask(const fs::path& data_dir, std::string_view name,
                                                    PathLookup* lookup) {
    std::optional<PixelImage> colour;
    if (auto file = resolve_first_candidate(data_dir, name, kImageExtensions, lookup)) {
        auto r = decode_image_file(*file);
        if (!r) return err(r.error());
        colour = std::move(r).value();
    }

    const auto [first_mask, second_mask] = mask_names(name);
    auto mask_file = resolve_first_candidate(data_dir, first_mask, kImageExtensions, lookup);
    if (!mask_file) mask_file = resolve_first_candidate(data_dir, second_mask, kImageExtensions, lookup);
    std::optional<PixelImage> mask;
    if (mask_file) {
        auto r = decode_image_file(*mask_file);
        if (!r) return err(r.error());
        mask = std::move(r).value();
    }

    if (colour && mask) {
        // A mask of another size is ignored.
        if (colour->width == mask->width && colour->height == mask->height) take_blue_as_alpha(*colour, *mask);
        return std::move(*colour);
    }
    if (colour) return std::move(*colour);
    if (mask) {
        for (Pixel& p : mask->pixels) p = Pixel{255, 255, 255, p.b};
        return std::move(*mask);
    }
    ImageError e;
    e.kind = ImageError::Kind::NotFound;
    e.name = std::string(name);
    return err(std::move(e));
}

Result<PixelImage, ImageError> load_resource_image(const fs::path& data_dir,
                                                   const ManifestResource::Image& entry,
                                                   PathLookup* lookup) {
    auto loaded = load_image_with_mask(data_dir, entry.path, lookup);
    if (!loaded) return err(loaded.error());
    PixelImage image = std::move(loaded).value();

    if (entry.alphaimage) {
        auto mask = load_image_with_mask(data_dir, *entry.alphaimage, lookup);
        if (!mask) return err(mask.error());
        if (mask->width != image.width || mask->height != image.height) {
            return err(mask_size_error(entry.path, *entry.alphaimage));
        }
        take_blue_as_alpha(image, *mask);
    }

    if (entry.alphagrid) {
        auto grid = load_image_with_mask(data_dir, *entry.alphagrid, lookup);
        if (!grid) return err(grid.error());
        const uint32_t cols = static_cast<uint32_t>(std::max(entry.cols, 1));
        const uint32_t rows = static_cast<uint32_t>(std::max(entry.rows, 1));
        const uint32_t cell_w = image.width / cols;
        const uint32_t cell_h = image.height / rows;
        if (grid->width != cell_w || grid->height != cell_h) {
            return err(mask_size_error(entry.path, *entry.alphagrid));
        }
        // Cells of no pixels (more columns or rows than the image has, with
        // an empty grid) change nothing: walking them could take ages.
        if (cell_w == 0 || cell_h == 0) return image;
        for (uint64_t r = 0; r < rows; ++r) {
            for (uint64_t c = 0; c < cols; ++c) {
                for (uint64_t y = 0; y < cell_h; ++y) {
                    const uint64_t row_start = (r * cell_h + y) * image.width + c * cell_w;
                    for (uint64_t x = 0; x < cell_w; ++x) {
                        image.pixels[row_start + x].a = grid->pixels[y * cell_w + x].b;
                    }
                }
            }
        }
    }
    return image;
}

}  // namespace vexo
