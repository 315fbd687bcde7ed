#pragma once
// The starcatcher: a bottom dweller bought from the shop that lives on stars.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "finwhirl/items.hpp"
#include "finwhirl/pixel.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

struct Board;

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

// What one starcatcher tick asks of the board.
struct StarcatcherResult {
    bool ate = false;
    size_t coin = 0;  // the star eaten, an index into coins
    IPoint drop;      // where the coin made from the star is placed
    bool died = false;

    bool operator==(const StarcatcherResult&) const = default;
};

// One tick of a starcatcher: hunger, chasing and catching the nearest star,
// wandering, the drop-in splash, sinking and the animation. `attack`: aliens
// are in the tank (hunger holds). Draws on `rng`.
StarcatcherResult starcatcher_step(StarcatcherRec& starcatcher, bool attack,
                                   const std::vector<Coin>& coins, vexo::MersenneTwister& rng);

// The hints after a starcatcher died on tank 2 level 2, as one escalation
// (34, then 35, then 36).
void starcatcher_lost_hints(Board& board);

}  // namespace finwhirl
