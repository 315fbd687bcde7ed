#pragma once
// Small aliens, fish and pellets for the tests of the aliens and projectiles.

#include <cstdint>

#include "finwhirl/alien.hpp"

namespace finwhirl::testing {

// An alien of `kind` that has finished arriving, at (x, y), able to bite.
inline Alien ready_alien(int32_t kind, double x, double y) {
    Alien a;
    a.kind = kind;
    a.drag = alien_speed(kind);
    a.health = a.max_health = alien_health(kind);
    a.x = x;
    a.y = y;
    a.vx = 0.0;
    a.arrival = 0;
    a.bite_cooldown = 0;
    refresh_box(a);
    return a;
}

inline Creature fish_at(int32_t x, int32_t y, uint8_t kind = 0, int32_t stage = 0) {
    Creature c;
    c.x = x;
    c.y = y;
    c.box_x = x;
    c.box_y = y;
    c.kind = kind;
    c.stage = stage;
    return c;
}

inline FoodPellet pellet_at(int32_t x, int32_t y, int32_t quality = 0) {
    FoodPellet p;
    p.x = x;
    p.y = y;
    p.box_x = x;
    p.box_y = y;
    p.quality = quality;
    return p;
}

}  // namespace finwhirl::testing
