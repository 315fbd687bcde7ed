#pragma once
// The sprite items and the animations of the scenes: the board's and those
// of the screens between levels.

#include <cstdint>
#include <string_view>

#include "finwhirl_app/render/render.hpp"
#include "vexo/anim.hpp"
#include "render/text_detail.hpp"

namespace finwhirl::app::detail {

// A sprite item of the image's cell (column, row) at (x, y) and depth z.
// Cells and positions are worked out in 64 bits and held to the 32-bit
// range here, so that no record value, however far off, wraps around.
inline SpriteItem sprite(std::string_view image, int64_t column, int64_t row, int64_t x, int64_t y,
                         float z) {
    SpriteItem s;
    s.image_id = image;
    s.column = saturate_i32(column);
    s.row = saturate_i32(row);
    s.x = saturate_i32(x);
    s.y = saturate_i32(y);
    s.z = z;
    return s;
}

// An animation of `frames` frames with the same delay for each and no frame
// map.
inline vexo::Animation screen_animation(vexo::AnimType type, int32_t framedelay, int32_t begindelay,
                                        int32_t frames) {
    vexo::AnimParams params;
    params.anim = type;
    params.framedelay = framedelay;
    params.begindelay = begindelay;
    return vexo::build_animation(params, frames);
}

}  // namespace finwhirl::app::detail
