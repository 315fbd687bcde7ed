#pragma once
// The starcatcher: a bottom dweller bought from the shop that lives on stars.

#include <cstdint>

#include "finwhirl/pixel.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

struct StarcatcherRec {
    double x = 0.0;  // top-left corner of the 80 x 80 box
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double speed = 2.7;   // divisor of the velocity: 2.7, 2.5 or 2.6
    double cruise = 0.0;  // the sideways speed it eases toward
    int32_t hunger = 0;
    int32_t gulp = 0;
    int32_t splash = 45;  // drop-in splash countdown
    int32_t wander = 0;
    int32_t steer_timer = 40;
    int32_t wander_timer = 0;
    int32_t anim = 0;
    int32_t cell = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    int32_t floor = 410;  // line on the sand
    uint8_t gulp_up = 0;

    bool operator==(const StarcatcherRec&) const = default;
};

// A new starcatcher dropping in at the top. Five draws on `rng`: below(520)
// for x, below(5) discarded, below(3) speed, below(200) hunger, below(10)
// wandering choice.
StarcatcherRec starcatcher_new(vexo::MersenneTwister& rng);

}  // namespace finwhirl
