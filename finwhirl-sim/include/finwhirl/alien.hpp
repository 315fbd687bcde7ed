#pragma once
// Aliens, their arrival effects and the projectiles of an attack (the
// missiles aliens fire at fish and the strikes pets throw at aliens).

#include <array>
#include <cstdint>
#include <optional>

#include "finwhirl/pixel.hpp"

namespace finwhirl {

// Health and drag of the alien kinds 1 to 5 (entry kind - 1); any other kind
// takes kind 1's values.
inline constexpr std::array<double, 5> ALIEN_HEALTH{50.0, 60.0, 130.0, 100.0, 150.0};
inline constexpr std::array<double, 5> ALIEN_SPEED{2.0, 1.6, 1.2, 1.6, 1.2};

constexpr double alien_health(int32_t kind) {
    return kind >= 2 && kind <= 5 ? ALIEN_HEALTH[static_cast<size_t>(kind - 1)] : ALIEN_HEALTH[0];
}

constexpr double alien_speed(int32_t kind) {
    return kind >= 2 && kind <= 5 ? ALIEN_SPEED[static_cast<size_t>(kind - 1)] : ALIEN_SPEED[0];
}

// One alien; it moves in a 160 x 160 box whose top-left corner is (x, y).
struct Alien {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double wander_vx = 0.0;  // velocity that wandering eases toward
    double wander_vy = 0.0;
    double drag = 2.0;  // divisor of the velocity
    double facing = 1.0;
    double health = 50.0;
    double max_health = 50.0;
    int32_t kind = 1;
    int32_t arrival = 15;  // materialising while above 0
    int32_t bite_cooldown = 100;
    int32_t swim_cycle = 0;
    int32_t turn = 0;  // -9..9
    int32_t frame = 1;
    int32_t wander_dir = 0;  // 0 left, 1 right, 2 up, 3 down
    int32_t wander_clock = 20;
    int32_t hit_cooldown = 0;
    int32_t shot_clock = 0;  // kind 5: ticks since the last volley
    int32_t shot_threshold = 75;
    int32_t shot_pose = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;

    bool operator==(const Alien&) const = default;
};

// A click at (x, y) with the weapon level as damage: 2 when it misses (or the
// alien cannot be hit now), 1 when the hit defeats the alien, 0 for a hit that
// does not. The caller removes a defeated alien.
int32_t alien_hit_test(Alien& alien, int32_t x, int32_t y, int32_t damage);

// The effect drawn while an alien materialises.
struct WarpIn {
    int32_t countdown = 36;
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const WarpIn&) const = default;
};

inline constexpr int32_t PROJECTILE_MISSILE = 0;
inline constexpr int32_t PROJECTILE_STRIKE = 2;

// A missile (kind 0) homing on a fish, or a strike (kind 2) homing on an alien.
struct Projectile {
    std::optional<uint64_t> target;  // strike: index into aliens; none once it hit
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double drag = 0.8;  // divisor of the velocity
    int32_t launch = 15;
    int32_t spin = 0;
    int32_t frame = 1;
    int32_t kind = PROJECTILE_MISSILE;
    int32_t variant = 0;  // look, 0..3
    int32_t serial = 0;   // missile: marks its fish
    int32_t age = 0;      // missile: counts up once a pet caught it
    int32_t age_limit = 10;
    int32_t box_x = 0;
    int32_t box_y = 0;
    uint8_t spent = 0;  // strike: it hit and flies off

    bool operator==(const Projectile&) const = default;
};

}  // namespace finwhirl
