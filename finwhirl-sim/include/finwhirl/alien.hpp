#pragma once
// Aliens, their arrival effects and the projectiles of an attack (the
// missiles aliens fire at fish and the strikes pets throw at aliens).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/pixel.hpp"
#include "finwhirl/starcatcher.hpp"
#include "vexo/rand.hpp"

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

// What one alien step asks the alien pass to carry out.
struct AlienStepResult {
    std::optional<uint64_t> bite;  // index into the alien's target list
    std::optional<uint64_t> eat;   // index into food (kind 4)
    bool shoot = false;            // a kind-5 volley is due
    std::array<IPoint, 3> origins{};  // where the volley's missiles start
    bool dead = false;                // health is 0 or less after the step

    bool operator==(const AlienStepResult&) const = default;
};

// One tick of an alien: arrival, hunting (or, kind 4, food first, or, kind 5,
// wandering), movement, cooldowns, volley timing and animation. `targets` are
// the guppies, then the carnivores, then the starcatchers' stand-ins; a target
// with its `hidden` flag set is not seen. Draws on `rng` (the board's first
// generator) only when it wanders.
AlienStepResult alien_step(Alien& alien, const std::vector<const Creature*>& targets,
                           const std::vector<bool>& hidden, const std::vector<FoodPellet>& food,
                           vexo::MersenneTwister& rng);

// Eases the alien toward its wandering direction; now and then a new one.
void alien_wander(Alien& alien, vexo::MersenneTwister& rng);

// Turning, firing pose, animation cell and the swimming stroke.
void alien_animate(Alien& alien);

// Creatures that stand for the starcatchers while aliens choose a target:
// each at the starcatcher's whole-pixel position with stage 5, made from a
// generator seeded anew, so the board's generators are not touched.
std::vector<Creature> starcatcher_proxies(const std::vector<StarcatcherRec>& starcatchers);

enum class MissileOutcome : uint8_t {
    Flying = 0,
    HitFish = 3,
    Expired = 4,  // its fish is gone, or a pet held it too long
};

// One tick of a missile homing on the fish at box position `fish` (none when
// no fish carries its serial). No draws.
MissileOutcome missile_step(Projectile& missile, std::optional<IPoint> fish);

struct StrikeOutcome {
    enum Code : uint8_t { Flying = 0, Left = 1, HitAlien = 2 };
    Code code = Flying;
    int32_t damage = 0;  // HitAlien: 15
    uint64_t alien = 0;  // HitAlien: the index of the alien hit

    bool operator==(const StrikeOutcome&) const = default;
};

// One tick of a strike flying at the alien at box position `alien` (none when
// its index names no alien); `aliens_exist` tells whether any alien is in the
// tank. A strike that flies unsteered without speed can never reach the edge
// and counts as having left. No draws.
StrikeOutcome strike_step(Projectile& strike, std::optional<IPoint> alien, bool aliens_exist);

// The missile serials of the fish that are dead and still marked, guppies
// first, in list order.
std::vector<int32_t> dead_fish_serials(const std::vector<Creature>& guppies,
                                       const std::vector<Creature>& carnivores);

}  // namespace finwhirl
