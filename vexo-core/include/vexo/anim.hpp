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

// Frame timing built from AnimParams and a frame count. One cycle has count
// entries; entry i lasts delays[i] ticks (or framedelay when delays is empty)
// and shows frame sequence[i] (or frame i when sequence is empty).
struct Animation {
    std::vector<int32_t> delays;    // empty, or count entries of at least 1
    std::vector<int32_t> sequence;  // empty, or count frame indices
    int32_t framedelay = 1;         // at least 1
    int32_t count = 1;              // entries per cycle, at least 1
    int32_t total = 1;              // ticks per cycle, at least 1
    AnimType anim = AnimType::none;

    bool operator==(const Animation&) const = default;
};

// Builds the timing of a strip of frame_count frames. Only pingpong differs
// here: without a frame map it plays 0 .. n-1 and back down to 1.
Animation build_animation(const AnimParams& params, int32_t frame_count);

// The frame to show at time t (ticks, 0 or more). Every kind repeats with
// the cycle length except once, which stays on its last frame.
int32_t animation_frame_at(const Animation& anim, int32_t t);

}  // namespace vexo
