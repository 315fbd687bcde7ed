#include "vexo/image.hpp"

namespace vexo {

PixelImage new_pixel_image(uint32_t width, uint32_t height) {
    PixelImage img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<size_t>(width) * height, Pixel{});
    return img;
}

std::span<const uint8_t> pixel_bytes(const PixelImage& image) {
    return {reinterpret_cast<const uint8_t*>(image.pixels.data()), image.pixels.size() * 4};
}

}  // namespace vexo
