#pragma once
// The swimming pets: creatures of kinds 2 to 20 in the board's swimming_pets.
// A pet's step only reads a view of the tank and fills a PetAction; the
// swimming-pet pass of the tick carries the wishes out in a fixed order.
// Here: the view and the action, the step of every kind, the end-of-step
// rules, and the idle swimming, motion and animation that the kinds share.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "finwhirl/alien.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/pixel.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

// The production lead that a punch of ZIRAZI's glove gives a swimming pet,
// by creature kind (0: none). Fish always get 5.
inline constexpr std::array<int32_t, 21> SWEEP_COIN{0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0,
                                                     0, 0, 0, 0, 5, 0, 0, 10, 0, 0};

// The lead of a swimming pet of `kind`, or none.
constexpr std::optional<int32_t> sweep_coin(int32_t kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(SWEEP_COIN.size())) return std::nullopt;
    const int32_t lead = SWEEP_COIN[static_cast<size_t>(kind)];
    return lead != 0 ? std::optional<int32_t>(lead) : std::nullopt;
}

// What a pet sees of one projectile.
struct ProjectileView {
    uint64_t index = 0;          // in the board's projectiles
    std::optional<IPoint> fish;  // box of a missile's fish when found; none for strikes
    int32_t kind = PROJECTILE_MISSILE;
    int32_t launch = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    bool caught = false;  // a pet holds it (its age is above 0)

    bool operator==(const ProjectileView&) const = default;
};

// What a pet's step may look at; rebuilt for every pet of the pass.
struct PetViews {
    std::span<const Alien> aliens;
    std::span<const Creature> guppies;
    std::span<const Coin> coins;
    std::span<const FoodPellet> food;
    std::span<const Corpse> corpses;
    std::vector<uint64_t> struck;  // the aliens that strikes in flight aim at
    std::vector<ProjectileView> missiles;
    bool hungry_guppy = false;      // some guppy's hunger is below 300
    bool shop_unrevealed = false;   // a hidden shop item waits, after tick 200
    bool zozizode_present = false;  // a kind-17 pet is in the tank
};

// A board setting a pet may switch.
enum class PetSwitch : uint8_t { Off = 0, On = 1, Unchanged = 2 };

// An entry of a list with the height it is carried up to.
struct PetLift {
    uint64_t index = 0;
    int32_t y = 0;

    bool operator==(const PetLift&) const = default;
};

// A strike thrown from `from` at the alien at `alien`.
struct PetStrike {
    IPoint from;
    uint64_t alien = 0;

    bool operator==(const PetStrike&) const = default;
};

// The missile at `projectile` caught and held towards `at`.
struct PetCatch {
    uint64_t projectile = 0;
    IPoint at;

    bool operator==(const PetCatch&) const = default;
};

// A pellet thrown from `at` to a side (1 left, 2 right).
struct PetThrow {
    IPoint at;
    int32_t side = 1;

    bool operator==(const PetThrow&) const = default;
};

// What a pet wants done in this tick. A default value is the cleared record:
// no options, no flags, both switches unchanged.
struct PetAction {
    std::optional<uint64_t> poke;       // alien
    std::optional<uint64_t> bite;       // alien
    std::optional<uint64_t> eat_guppy;  // guppy
    std::optional<uint64_t> revive;     // corpse
    std::optional<PetLift> lift_coin;
    std::optional<PetLift> lift_pellet;
    std::optional<uint64_t> eat_pellet;  // pellet
    std::optional<PetStrike> strike;
    std::optional<PetCatch> catch_missile;
    std::optional<PetThrow> throw_food;
    std::optional<IPoint> birth;
    std::optional<IPoint> drop_coin;
    std::optional<IPoint> drop_bomb;
    std::optional<IPoint> spit_pellet;
    std::optional<IPoint> sweep;
    bool hum = false;
    bool sonar = false;
    bool revert = false;  // the pet turns back into a REVOVO
    PetSwitch song = PetSwitch::Unchanged;
    PetSwitch attract = PetSwitch::Unchanged;

    bool operator==(const PetAction&) const = default;
};

// A pet that turned into another shape and may be punched back into a REVOVO.
constexpr bool transformed_pet(const Creature& pet) {
    return pet.transforming != 0 && pet.kind != 16;
}

// The behaviour of the pet's kind: clears `action`, then fills it.
void swimming_pet_step(PetAction& action, Creature& pet, const PetViews& views,
                       vexo::MersenneTwister& rng_a);

// swimming_pet_step and the end-of-step rules: a pet due to turn back takes
// its saved pose and asks only for the revert; any other runs down its charge
// and, while transforming, builds up its glow.
void swimming_pet_tick(PetAction& action, Creature& pet, const PetViews& views,
                       vexo::MersenneTwister& rng_a);

// The countdowns, the idle swimming (with generators seeded anew, so the
// board's are not touched) and the timers with the chance of a new pattern
// on `rng_a`.
void pet_idle_swim(Creature& pet, vexo::MersenneTwister& rng_a);

// Damping, push (and the turn-back of a punched transformed pet), sinking,
// bounds and edges; no move.
void pet_motion(Creature& pet);

// pet_motion, turning, the animation cell (swim_cycle / `divisor`, the cycle
// wrapping past `cycle_limit`, two steps a tick while pace exceeds
// `pace_threshold`) and the move.
void pet_animate(Creature& pet, int32_t divisor, int32_t cycle_limit, int32_t pace_threshold);

// ZEZOR after its effects: the next interval after a birth (by `guppies`,
// the count after it), motion, no turning about in the last 220 ticks before
// a birth, turning and the move.
void pregnancy_step(Creature& pet, bool birth, size_t guppies);

// The aliens that strikes in flight aim at, in list order.
std::vector<uint64_t> struck_aliens(const std::vector<Projectile>& projectiles);

// A view of every projectile, in list order.
std::vector<ProjectileView> projectile_views(const std::vector<Projectile>& projectiles,
                                             const std::vector<Creature>& guppies,
                                             const std::vector<Creature>& carnivores);

}  // namespace finwhirl
