#pragma once
// PixelImage, the one RGBA image type, and its drawing operations.
// Colours are stored straight (not premultiplied); blending is integer
// arithmetic on bytes in which every division by 255 truncates.

#include <cstdint>
#include <span>
#include <vector>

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

void blit_blend(PixelImage& dst, const PixelImage& src, Rect src_rect, int32_t x, int32_t y,
                uint32_t colour, Rect clip);
void draw_image_box(PixelImage& dst, const PixelImage& src, Rect target);
void resample_area(const PixelImage& src, PixelImage& dst, uint32_t x, uint32_t y, uint32_t width,
                   uint32_t height);
PixelImage crop_image(const PixelImage& src, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
PixelImage tile_image(const PixelImage& src, uint32_t width, uint32_t height);
PixelImage copy_alpha(PixelImage image, const PixelImage& mask);

}  // namespace vexo
