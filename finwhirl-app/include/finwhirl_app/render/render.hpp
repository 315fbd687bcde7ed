#pragma once
// The compositor: the draw list of a frame and the software composition of the
// 640 x 480 frame from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "finwhirl_app/render/sprite_sheets.hpp"
#include "vexo/image.hpp"

namespace finwhirl::app {

inline constexpr uint32_t FRAME_WIDTH = 640;
inline constexpr uint32_t FRAME_HEIGHT = 480;

// A colour multiplier; white leaves colours unchanged.
struct Tint {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Tint&) const = default;
};

struct SpriteSize {
    int32_t width = 0;
    int32_t height = 0;
};

// One cell of a sprite sheet, drawn at (x, y), optionally scaled to `size`.
struct SpriteItem {
    std::string_view image_id;  // a key of SpriteSheets, a text that lives as long as the program
    std::optional<SpriteSize> size;
    int32_t column = 0;
    int32_t row = 0;
    int32_t x = 0;
    int32_t y = 0;
    float z = 0.0f;
    bool mirror = false;
    bool additive = false;
    uint8_t alpha = 255;
    Tint tint;
};

// A composed canvas drawn at its own size; canvases are shared with the caches
// that made them.
struct BitmapItem {
    std::shared_ptr<const vexo::PixelImage> canvas;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Tint tint;
};

// One frame's items, each kind in push order.
struct DrawList {
    std::vector<SpriteItem> sprites;
    std::vector<BitmapItem> bitmaps;
};

enum class DrawKind : uint8_t { sprite, bitmap };

// A draw-order entry: the item's depth, its kind and its index in the list of
// its kind.
struct DrawEntry {
    float z = 0.0f;
    DrawKind kind = DrawKind::sprite;
    uint32_t index = 0;
};

// One entry per sprite item in list order, then one per bitmap item.
std::vector<DrawEntry> collect_draw_items(const std::vector<SpriteItem>& sprites,
                                          const std::vector<BitmapItem>& bitmaps);

// Composes the 640 x 480 frame: opaque black, then every item in ascending z
// (the total order of floats; ties keep their collected order). Every alpha
// byte of the result is 255.
vexo::PixelImage compose_frame(const DrawList& list, const SpriteSheets& sheets);

// The same frame composed in `frame`, whatever it held, reusing its storage.
void compose_frame_into(const DrawList& list, const SpriteSheets& sheets, vexo::PixelImage& frame);

}  // namespace finwhirl::app
