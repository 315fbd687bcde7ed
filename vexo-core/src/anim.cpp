/*
 * Turns animation parameters into a timetable and answers which frame shows at a given time.
 * build_animation settles the step order, step count and cycle length once; animation_frame_at
 * only reads them, wrapping the time into the cycle, finding the step and mapping it through the
 * sequence if there is one.
 */
#include "vexo/anim.hpp"

#include <algorithm>
#include <limits>

namespace vexo {

namespace {

constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::min(v, kMax32)); }

}  // namespace

Animation build_animation(const AnimParams& params, int32_t frame_count) {
    Animation a;
    a.anim = params.anim;
    a.framedelay = std::max(params.framedelay, int32_t{1});
    a.count = std::max(frame_count, int32_t{1});

    a.sequence = params.framemap;
    if (params.anim == AnimType::pingpong && frame_count >= 2 && a.sequence.empty()) {
        // The end frames are not doubled: 4 frames give 0 1 2 3 2 1, which is 2 * 4 - 2 = 6 steps.
        a.sequence.reserve(2 * static_cast<size_t>(frame_count) - 2);
        for (int32_t f = 0; f < frame_count; ++f) a.sequence.push_back(f);
        for (int32_t f = frame_count - 2; f >= 1; --f) a.sequence.push_back(f);
    }
    if (!a.sequence.empty()) a.count = clamp32(static_cast<int64_t>(a.sequence.size()));

    a.delays = params.perframedelay;
    if (params.begindelay > 0) {
        // The zeros in the list become framedelay below, so framedelay 10, begindelay 50 and 3
        // steps give delays 50, 10, 10 and a total of 70.
        if (a.delays.empty()) a.delays.push_back(0);
        a.delays[0] = params.begindelay;
    }

    // Sums and products are taken in 64 bits and held to the 32-bit range,
    // so that absurd parameters cannot wrap the cycle length.
    if (!a.delays.empty()) {
        a.delays.resize(static_cast<size_t>(a.count), 0);
        int64_t total = 0;
        for (int32_t& d : a.delays) {
            if (d <= 0) d = a.framedelay;
            total += d;
        }
        a.total = clamp32(total);
    } else {
        a.total = clamp32(int64_t{a.framedelay} * a.count);
    }
    return a;
}

int32_t animation_frame_at(const Animation& anim, int32_t t) {
    if (anim.anim == AnimType::once && t >= anim.total) {
        return anim.sequence.empty() ? anim.count - 1 : anim.sequence.back();
    }
    const int32_t total = std::max(anim.total, int32_t{1});
    int32_t u = t % total;
    if (u < 0) u += total;  // a time before 0 counts back from the cycle's end

    int64_t entry = 0;
    if (!anim.delays.empty()) {
        int64_t rest = u;
        const int64_t last = static_cast<int64_t>(anim.delays.size()) - 1;
        // The last step is never subtracted, so entry stays inside delays. With 50, 10, 10, time
        // 55 leaves 5 after the first step, and 5 - 10 < 0 stops at entry 1.
        while (entry < last) {
            rest -= anim.delays[static_cast<size_t>(entry)];
            if (rest < 0) break;
            ++entry;
        }
    } else {
        entry = (u / std::max(anim.framedelay, int32_t{1})) % std::max(anim.count, int32_t{1});
    }

    if (!anim.sequence.empty()) {
        entry = std::min(entry, static_cast<int64_t>(anim.sequence.size()) - 1);
        return anim.sequence[static_cast<size_t>(entry)];
    }
    return static_cast<int32_t>(entry);
}

}  // namespace vexo
