#pragma once
// The pets that live outside the fish lists: DEVUZU (0), VARA (1), RIVEV (5),
// VEROV (7) and VAROZOD (14). Every other pet swims as a Creature.

#include <array>
#include <cstdint>
#include <optional>

#include "finwhirl/pixel.hpp"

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

// Puts a pet on the board: at `place`, or at a random place when none is
// given; `transforming` marks a pet made by a transformation.
void spawn_pet(Board& board, PetId id, std::optional<IPoint> place, bool transforming);

}  // namespace finwhirl
