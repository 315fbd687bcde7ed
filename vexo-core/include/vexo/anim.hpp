#pragma once
// Animation timing: which frame of a strip to show at a time in ticks.

#include <cstdint>
#include <vector>

namespace vexo {

enum class AnimType : uint8_t { none = 0, once = 1, loop = 2, pingpong = 3 };

// The animation parameters of a manifest image entry, and the input of
// build_animation.
struct AnimParams {
    std::vector<int32_t> perframedelay;
    std::vector<int32_t> framemap;
    int32_t framedelay = 0;
    int32_t begindelay = 0;
    AnimType anim = AnimType::none;

    bool operator==(const AnimParams&) const = default;
};

}  // namespace vexo
