#include "finwhirl/starcatcher.hpp"

namespace finwhirl {

StarcatcherRec starcatcher_new(vexo::MersenneTwister& rng) {
    static constexpr double kSpeeds[3] = {2.7, 2.5, 2.6};
    const auto a = static_cast<int32_t>(vexo::mt_next_below(rng, 520));
    vexo::mt_next_below(rng, 5);
    const uint32_t i = vexo::mt_next_below(rng, 3);
    const auto hunger = static_cast<int32_t>(vexo::mt_next_below(rng, 200));
    const auto wander = static_cast<int32_t>(vexo::mt_next_below(rng, 10));
    StarcatcherRec s;
    s.x = 20.0 + a;
    s.y = 65.0;
    s.speed = kSpeeds[i];
    s.hunger = 900 + hunger;
    s.wander = wander;
    s.box_x = 20 + a;
    s.box_y = 65;
    return s;
}

}  // namespace finwhirl
