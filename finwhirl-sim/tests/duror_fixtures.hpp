#pragma once
// Small swimming pets and tanks for the tests of the swimming pets.

#include <cstdint>
#include <vector>

#include "finwhirl/alien.hpp"
#include "finwhirl/duror.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "vexo/rand.hpp"

namespace finwhirl::testing {

// A calm swimming pet of `kind` at (x, y): gliding (no idle pattern runs,
// no chance of a new one for 20 ticks), no speed, nothing due.
inline Creature calm_pet(uint8_t kind, double x = 200.0, double y = 200.0) {
    Creature c;
    c.kind = kind;
    c.x = x;
    c.y = y;
    refresh_box(c);
    c.vx = 0.5;  // not one of the speeds that sink
    c.vy = 0.0;
    c.speed = 2.0;
    c.facing = 1.0;
    c.swim_mode = SWIM_GLIDE;
    c.swim_timer = 0;
    c.mode_timer = 0;
    c.coin_timer = 0;
    c.coin_interval = 1000;
    c.tutorial = 0;
    c.active = 1;
    return c;
}

// What a pet sees, held in lists of its own.
struct Tank {
    std::vector<Alien> aliens;
    std::vector<Creature> guppies;
    std::vector<Coin> coins;
    std::vector<FoodPellet> food;
    std::vector<Corpse> corpses;
    std::vector<uint64_t> struck;
    std::vector<ProjectileView> missiles;
    bool hungry_guppy = false;
    bool shop_unrevealed = false;
    bool zozizode_present = false;

    PetViews views() const {
        PetViews v;
        v.aliens = aliens;
        v.guppies = guppies;
        v.coins = coins;
        v.food = food;
        v.corpses = corpses;
        v.struck = struck;
        v.missiles = missiles;
        v.hungry_guppy = hungry_guppy;
        v.shop_unrevealed = shop_unrevealed;
        v.zozizode_present = zozizode_present;
        return v;
    }
};

// An alien whose centre (box + 80) is at (cx, cy).
inline Alien alien_centred(int32_t cx, int32_t cy, int32_t kind = 1) {
    Alien a;
    a.kind = kind;
    a.health = a.max_health = alien_health(kind);
    a.x = cx - 80;
    a.y = cy - 80;
    a.arrival = 0;
    refresh_box(a);
    return a;
}

// A guppy whose centre (box + 40) is at (cx, cy).
inline Creature guppy_centred(int32_t cx, int32_t cy, int32_t stage = 0) {
    Creature c;
    c.x = cx - 40;
    c.y = cy - 40;
    refresh_box(c);
    c.stage = stage;
    c.hunger = 600;
    c.speed = 2.0;
    c.swim_mode = 0;
    c.swim_timer = 0;
    c.coin_interval = 1000;
    c.tutorial = 0;
    return c;
}

inline Coin coin_at(int32_t x, int32_t y, int32_t kind = 1) {
    Coin c;
    c.x = x;
    c.y = y;
    c.box_x = x;
    c.box_y = y;
    c.kind = kind;
    c.factor = 1.5;
    return c;
}

inline FoodPellet food_at(int32_t x, int32_t y) {
    FoodPellet p;
    p.x = x;
    p.y = y;
    p.box_x = x;
    p.box_y = y;
    p.anim_frames = 3;
    return p;
}

inline Corpse corpse_at(int32_t x, int32_t y, int32_t life = 125) {
    Corpse c;
    c.x = x;
    c.y = y;
    c.box_x = x;
    c.box_y = y;
    c.mass = 1.0;
    c.life = life;
    return c;
}

// A seed whose generator gives `value` for its first below(n).
inline uint32_t seed_with_first_below(uint32_t n, uint32_t value) {
    for (uint32_t s = 1;; ++s) {
        vexo::MersenneTwister g = vexo::mt_seed(s);
        if (vexo::mt_next_below(g, n) == value) return s;
    }
}

}  // namespace finwhirl::testing
