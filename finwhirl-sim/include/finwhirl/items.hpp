#pragma once
// The small things of the tank that several modules share: food pellets,
// coins (also pearls, floating texts and rising drops), corpses, death
// animations and particles. Plain values: copyable and comparable. Fields
// that every maker sets the same way start at that value, the others at 0.

#include <cstdint>
#include <optional>
#include <string_view>

#include "finwhirl/pixel.hpp"

namespace finwhirl {

// A sound resource number 0 to 47; the application maps it to a name.
using SoundId = uint8_t;

// One falling food pellet (or the star potion, quality 3).
struct FoodPellet {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;  // sideways speed, used only while drift is not 0
    double vy = 0.0;  // extra vertical speed while drift is not 0
    int32_t anim = 0;
    int32_t anim_frames = 0;  // 3 or 4
    int32_t linger = 0;       // ticks left on the floor; 0 while falling
    int32_t quality = 0;      // 0..2 food quality, 3 star potion
    int32_t drift = 0;        // 0 none, 1 thrown left, 2 thrown right
    int32_t origin = 0;       // 0 ordinary food, 2 collectable by a click
    int32_t edible_delay = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    uint8_t collected = 0;
    uint8_t rises = 0;  // first rises to y 120
    uint8_t risen = 0;

    bool operator==(const FoodPellet&) const = default;
};

// One coin or other valuable; the same record carries VARA's pearls (kind
// 15), floating texts and rising drops (kind 16).
struct Coin {
    std::optional<std::string_view> text;  // a fixed text; none for coins and pearls
    double x = 0.0;
    double y = 0.0;
    double factor = 0.0;
    int32_t anim = 0;
    int32_t age = 0;
    int32_t frame = 0;
    int32_t vanish = 0;
    int32_t click_mark = 0;
    int32_t click_x = 0;
    int32_t click_y = 0;
    int32_t kind = 0;
    int32_t count = 0;
    int32_t multiplier = 1;
    int32_t variant = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    uint8_t collected = 0;
    uint8_t risen = 0;

    bool operator==(const Coin&) const = default;
};

// A notice rising over the tank: a kind-16 coin with a text.
using FloatingText = Coin;
// A drop rising from a singing pet: a kind-16 coin without a text.
using RisingDrop = Coin;

// What a dead fish or starcatcher leaves behind.
struct Corpse {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double mass = 0.0;  // divisor of the speeds
    double alpha = 1.0;
    int32_t kind = 0;  // the fish's stage 0..4, 5 carnivore, 8 starcatcher
    int32_t frame = 0;
    int32_t revive = 100;  // 100: no revival; from 10 down to 0 while reviving
    int32_t life = 125;
    int32_t box_x = 0;
    int32_t box_y = 0;
    uint8_t facing_right = 0;

    bool operator==(const Corpse&) const = default;
};

// The dying animation of a defeated alien.
struct DeathAnim {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double alpha = 1.0;
    int32_t countdown = 125;
    int32_t box_x = 0;
    int32_t box_y = 0;
    int32_t kind = 0;  // alien kind
    int32_t look = 0;  // the alien's animation cell when defeated
    uint8_t facing_right = 0;

    bool operator==(const DeathAnim&) const = default;
};

// A bubble, blast bubble, smoke puff or shot mark.
struct Particle {
    int32_t kind = 0;  // 0 shot mark, 1 swallow bubble, 3..5 blast, 6..7 smoke
    int32_t delay = 0;
    int32_t counter = 0;
    int32_t frame = 0;
    int32_t life = 0;
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const Particle&) const = default;
};

}  // namespace finwhirl
