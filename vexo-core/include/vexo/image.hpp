#pragma once
// PixelImage, the one RGBA image type, its drawing operations, and its
// loading from the game data. Colours are stored straight (not
// premultiplied); blending is integer arithmetic on bytes in which every
// division by 255 truncates.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexo/resources.hpp"
#include "vexo/result.hpp"

namespace vexo {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};
static_assert(sizeof(Pixel) == 4);

struct PixelImage {
    std::vector<Pixel> pixels;  // row-major, width * height entries
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const PixelImage&) const = default;
};

// An integer rectangle covering columns x .. x+width-1 and rows
// y .. y+height-1; a width or height below 1 makes it empty.
struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The white colour multiplier: leaves colours unchanged.
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;

PixelImage new_pixel_image(uint32_t width, uint32_t height);
std::span<const uint8_t> pixel_bytes(const PixelImage& image);

// Blends the source rectangle over the destination with its top-left pixel at
// (x, y), multiplying the colours by the colour's low three bytes (red lowest)
// and keeping to the clip and to both images. Source pixels of alpha 0 leave
// the destination untouched.
void blit_blend(PixelImage& dst, const PixelImage& src, Rect src_rect, int32_t x, int32_t y,
                uint32_t colour, Rect clip);

// Nine-slice drawing of the whole source into the target: corners once,
// edges and centre repeated (never stretched) and cut at the target. An empty
// source draws nothing.
void draw_image_box(PixelImage& dst, const PixelImage& src, Rect target);

// Area-averaging scale of the whole source into the region (x, y, width,
// height) of the destination, overwriting it; colours come out scaled by
// alpha / 256. Any part of the region outside the destination is not written.
void resample_area(const PixelImage& src, PixelImage& dst, uint32_t x, uint32_t y, uint32_t width,
                   uint32_t height);

// The part of the source at (x, y), cut to the source's edges (a width or
// height of 0 when it lies outside).
PixelImage crop_image(const PixelImage& src, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// A width x height image repeating the source from its top-left corner; an
// empty source gives a transparent image.
PixelImage tile_image(const PixelImage& src, uint32_t width, uint32_t height);

// The image with the alpha bytes of the mask, pixels paired by storage index
// up to the smaller pixel count.
PixelImage copy_alpha(PixelImage image, const PixelImage& mask);

// ---- Loading images from the game data ----
// JPEG, PNG or GIF files, each optionally with a separate mask picture whose
// blue channel is the alpha.

// The underlying cause of a Decode error.
struct ImageDecodeSource {
    enum class Kind : uint8_t {
        Io,      // the file could not be read
        Format,  // the bytes are not an image the decoders accept
        Limit,   // the image is larger than the decoders' memory limit
    };
    Kind kind = Kind::Io;
    std::string message;

    bool operator==(const ImageDecodeSource&) const = default;
};

struct ImageError {
    enum class Kind : uint8_t { NotFound, Decode, MaskSize };
    Kind kind = Kind::NotFound;
    std::string name;             // NotFound: the image name
    std::filesystem::path path;   // Decode: the file
    ImageDecodeSource source;     // Decode: why
    std::string image;            // MaskSize: the image name of the entry
    std::string mask;             // MaskSize: the alphaimage or alphagrid name

    bool operator==(const ImageError&) const = default;
};

// The decoders' memory limit in bytes: a GIF's canvas and first frame
// together, and a PNG's or JPEG's RGBA pixels, must stay within it.
inline constexpr uint64_t kImageMemoryLimit = 50'000'000;
// The largest image file read: larger files fail with Decode (Io, "File too large").
inline constexpr uint64_t kImageFileLimit = 4 * kImageMemoryLimit;

// The extensions with which an image name is looked for, in this order.
inline constexpr std::string_view kImageExtensions[] = {"jpg", "png", "gif"};

// "failed to load image: {}", "{path}: {message}" or
// "alpha image size mismatch between {} and {}".
std::string image_error_text(const ImageError& e);
// NotFound("..."), Decode { path: "...", source: Format("...") } or
// MaskSize { image: "...", mask: "..." }.
std::string image_error_debug(const ImageError& e);

// Reads and decodes one file. A file named *.gif (in any case) gives its
// first frame on its logical screen; anything else is recognised from its
// bytes (PNG, JPEG, GIF).
Result<PixelImage, ImageError> decode_image_file(const std::filesystem::path& path);

// The image name (a path under the game-data folder without extension, "/"
// between components) as a colour file with its mask file merged: each of
// them found ignoring case with the extensions "jpg", "png", "gif"; the mask
// named "<folder>/_<file>" or else "<name>_". The mask's blue becomes the
// alpha when both have one size; a mask alone gives white with that alpha;
// NotFound when neither file exists. The files are found through `lookup`
// when one is given.
Result<PixelImage, ImageError> load_image_with_mask(const std::filesystem::path& data_dir,
                                                    std::string_view name,
                                                    PathLookup* lookup = nullptr);

// A manifest image: load_image_with_mask on its path, then the blue of its
// alphaimage as alpha, then its alphagrid's blue repeated over each of the
// cols x rows cells (pixels past the last whole cell keep their alpha).
// MaskSize when the alpha image is not the image's size or the grid not one
// cell's. The files are found through `lookup` when one is given.
Result<PixelImage, ImageError> load_resource_image(const std::filesystem::path& data_dir,
                                                   const ManifestResource::Image& entry,
                                                   PathLookup* lookup = nullptr);

}  // namespace vexo
