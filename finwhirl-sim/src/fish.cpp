#include "finwhirl/fish.hpp"

#include <cmath>

namespace finwhirl {

namespace {

constexpr double kSpeeds[3] = {2.0, 1.8, 1.6};

// Eases a speed toward a target by a step: from above it falls only when it
// stays at or above the target; from below it rises and may pass it.
void ease(double& v, double target, double step) {
    if (v > target) {
        if (v - step >= target) v -= step;
    } else if (v < target) {
        v += step;
    }
}

int32_t pace_of(double vx) { return whole_pixel(std::fabs(vx)); }

void drifting(Creature& c) {
    if (c.sink_time == 0) c.vy = c.tired > 0 ? 1.0 : 0.5;
    if (c.swim_timer > 39) {
        c.swim_timer = 0;
        if (std::fabs(c.vx) > 0.5) c.vx += c.vx > 0.0 ? -0.5 : 0.5;
        c.pace = pace_of(c.vx);
    }
    c.y -= 0.25 / c.speed;
}

void rising(Creature& c, double toward) {
    if (c.sink_time == 0) c.vy = -0.5;
    if (c.swim_timer > 39) {
        c.swim_timer = 0;
        ease(c.vx, toward, 1.0);
        c.pace = pace_of(c.vx);
    }
    c.y -= 0.5 / c.speed;
}

void diving(Creature& c, double toward) {
    if (c.swim_timer >= 40) {
        c.swim_timer = 0;
        ease(c.vx, toward, 1.0);
        ease(c.vy, 3.0, 1.0);
        if (c.pace > 4) {
            c.pace -= 1;
        } else if (c.vy < 4.0) {
            c.pace += 1;
        }
    }
    if (c.y > 240.0) c.swim_mode = 0;
}

void cruising(Creature& c) {
    if (c.sink_time == 0) c.vy = c.y < 115.0 ? -0.1 : -0.5;
    if (c.swim_timer < 40) return;
    c.swim_timer = 0;
    if (c.turn_dir == -1) {
        c.vx -= c.vx > 0.0 ? 2.0 : 1.0;
        c.pace = pace_of(c.vx);
        if (c.x < 175.0) {
            c.turn_dir = 1;
            c.vx += 2.0;
        }
    } else if (c.turn_dir == 1) {
        c.vx += c.vx < 0.0 ? 2.0 : 1.0;
        c.pace = pace_of(c.vx);
        if (c.x > 250.0) {
            c.turn_dir = -1;
            c.vx -= 2.0;
        }
    }
}

void gliding(Creature& c, vexo::MersenneTwister& first, vexo::MersenneTwister& second) {
    c.pace = pace_of(c.vx);
    c.mode_timer = 0;
    if (c.swim_timer >= 31) {
        if (std::fabs(c.vx) > 2.0) c.vx *= 0.95;
        if (std::fabs(c.vy) > 2.0) c.vy *= 0.95;
    }
    if (c.swim_timer >= 51) {
        c.swim_mode = 1 + static_cast<int32_t>(vexo::mt_next_below(first, 9));
        c.swim_timer = 0;
        bool keep = false;
        const double lo = static_cast<double>(c.x_min) + 20.0;
        const double hi = static_cast<double>(c.x_max) - 20.0;
        if (c.x >= lo && c.x <= hi) keep = vexo::mt_next(second) % 3 != 0;
        if (!keep) c.vx = -c.vx;
    }
}

}  // namespace

Creature creature_new(int32_t x, int32_t y, vexo::MersenneTwister& rng) {
    Creature c;
    c.x = static_cast<double>(x);
    c.y = static_cast<double>(y);
    c.box_x = x;
    c.box_y = y;
    if ((vexo::mt_next(rng) & 1u) == 0) {
        c.vx = -0.1;
        c.facing = -1.0;
    }
    c.speed = kSpeeds[vexo::mt_next_below(rng, 3)];
    c.hunger = 400 + static_cast<int32_t>(vexo::mt_next_below(rng, 200));
    c.growth_step = 4 + static_cast<int32_t>(vexo::mt_next_below(rng, 3));
    c.swim_mode = static_cast<int32_t>(vexo::mt_next_below(rng, 10));
    c.coin_interval = 150 + static_cast<int32_t>(vexo::mt_next_below(rng, 200));
    return c;
}

void swim_step(Creature& c, vexo::MersenneTwister& first, vexo::MersenneTwister& second) {
    switch (c.swim_mode) {
        case 0: drifting(c); return;
        case 1: rising(c, 1.0); return;
        case 2: rising(c, -1.0); return;
        case 3: diving(c, -1.0); return;
        case 4: diving(c, 1.0); return;
        case SWIM_GLIDE: gliding(c, first, second); return;
        default:
            if (c.swim_mode > 4) cruising(c);
            return;
    }
}

void turn_step(Creature& c) {
    if (c.facing > 0.0 && c.vx < 0.0) {
        c.turn = 20;
    } else if (c.facing < 0.0 && c.vx > 0.0) {
        c.turn = -20;
    }
    bool turning = false;
    if (c.turn != 0) {
        c.turn += c.turn > 0 ? -1 : 1;
        if (c.mouth != 0) c.mouth -= 1;
        if (c.turn != 0) {
            c.cell = 9 - std::abs(c.turn) / 2;
            turning = true;
        }
    }
    if (!turning) {
        if (c.mouth > 0) {
            c.mouth -= 1;
            c.cell = 9 - c.mouth / 2;
        } else {
            c.swim_cycle += c.pace < 2 ? 1 : 2;
            if (c.swim_cycle >= 20) c.swim_cycle = 0;
            c.cell = c.swim_cycle / 2;
        }
    }
    if (c.grow_flash > 0) c.grow_flash -= 1;
    if (c.facing != 0.0 && c.vx != 0.0 && c.vx != c.facing) c.facing = c.vx;
    if (!turning && c.pose_hold > 100) c.cell = 4;
}

}  // namespace finwhirl
