#pragma once
// The pets that live outside the fish lists: DEVUZU (0), VARA (1), RIVEV (5),
// VEROV (7) and VAROZOD (14). Every other pet swims as a Creature.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "finwhirl/alien.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/pixel.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

struct Board;

// Pet number 0 to 23, the same in the simulation and the application.
using PetId = uint32_t;

// The PetId of swimming-pet creature kinds 3 to 20 (entry kind - 3).
inline constexpr std::array<uint8_t, 18> KIND_TO_PET_ID{3,  6,  4,  8,  9,  10, 11, 12, 13,
                                                        15, 17, 18, 16, 19, 20, 21, 22, 23};

// The PetId of a swimming-pet creature kind; kind 2 and any kind outside 3
// to 20 is DUROR (2).
constexpr PetId kind_to_pet_id(int32_t kind) {
    return kind >= 3 && kind <= 20 ? KIND_TO_PET_ID[static_cast<size_t>(kind - 3)] : 2;
}

struct Pet {
    double x = 0.0;  // top-left corner of the 80 x 80 box
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double facing = 1.0;  // the last nonzero vx
    double cruise = 0.0;  // the sideways speed it eases toward
    double speed = 2.0;   // divisor of the velocity
    int32_t pet_id = 0;
    int32_t wander = 0;
    int32_t steer_timer = 40;
    int32_t wander_timer = 0;
    int32_t turn = 0;
    int32_t anim = 0;
    int32_t cell = 0;
    int32_t settle = 0;  // climbs to 20
    int32_t charge = 0;  // recharge countdown of a transformed pet
    int32_t action = 0;  // VARA's pearl cycle, DEVUZU's hiding, VAROZOD's kick
    int32_t rest = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    int32_t floor = 410;  // where the shadow lies
    uint8_t transforming = 0;
    uint8_t pearl_taken = 0;

    bool operator==(const Pet&) const = default;
};

inline constexpr SoundId NO_SOUND = 255;

// A bite on an alien: its index in the board's aliens and the health it loses.
struct AlienHit {
    uint64_t alien = 0;
    double damage = 0.0;

    bool operator==(const AlienHit&) const = default;
};

// A kick that flings a fish upward: its index over the guppies and then the
// carnivores, and its new vy.
struct FishKick {
    uint64_t fish = 0;
    double vy = 0.0;

    bool operator==(const FishKick&) const = default;
};

// What one pet step asks the board to do.
struct PetResult {
    std::optional<uint64_t> coin;  // index into coins of the coin picked up
    std::vector<AlienHit> hits;
    std::vector<FishKick> kicks;
    SoundId sound = NO_SOUND;
    std::optional<IPoint> pearl;  // where a new pearl lies

    bool operator==(const PetResult&) const = default;
};

// Puts a pet on the board: at `place`, or at a random place when none is
// given; `transforming` marks a pet made by a transformation. PetIds 0, 1, 5,
// 7 and 14 join `pets`, the others up to 23 `swimming_pets`; any other id
// adds nothing but still makes its draws.
void spawn_pet(Board& board, PetId id, std::optional<IPoint> place, bool transforming);

// The timers, wandering choice (a new one of `choices` now and then), charge
// and settling, the bounds 10..`right` and 95..`floor`, and the turn-back
// choices at the side walls, shared by the walking and swimming pets.
void pet_bounds(Pet& pet, vexo::MersenneTwister& rng, int32_t right, int32_t floor,
                uint32_t choices);

// One tick of a pet by its PetId. `fish` holds the box corners of every
// guppy and then every carnivore (VAROZOD reads them; the others get none).
// The pet changes in place; what it asks of the board goes into `result`.
void pet_step(Pet& pet, bool aliens_present, const std::vector<Alien>& aliens,
              const std::vector<Coin>& coins, const std::vector<IPoint>& fish,
              vexo::MersenneTwister& rng, PetResult& result);

// Steps the pet at `index` of the board's pets and carries out its result:
// kicks, bites, the coin it picked up, its sound and its pearl.
void step_pet(Board& board, size_t index);

}  // namespace finwhirl
