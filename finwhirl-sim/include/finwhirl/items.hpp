#pragma once
// The small things of the tank that several modules share: food pellets,
// coins (also pearls, floating texts and rising drops), corpses, death
// animations and particles. Plain values: copyable and comparable. Fields
// that every maker sets the same way start at that value, the others at 0.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "finwhirl/pixel.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

struct Board;
struct Creature;
struct StarcatcherRec;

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

// The particle list never grows past this many by the makers that check it.
inline constexpr size_t PARTICLE_LIMIT = 20;

// ---- Food and coins ----

enum class FoodOutcome : uint8_t {
    Keep = 0,
    Remove = 1,
    Bank = 2,   // a collected pellet reached the money display; worth 1
    Burst = 3,  // the star potion bursts
};

struct CoinOutcome {
    enum Code : uint8_t { Keep = 0, Remove = 1, Bank = 2, Explode = 3 };
    Code code = Keep;
    int64_t amount = 0;  // Bank: the money to add

    bool operator==(const CoinOutcome&) const = default;
};

// One tick of a pellet: it falls (or is thrown, or rises first), lies on the
// floor, or flies to the money display once collected. No draws.
FoodOutcome food_step(FoodPellet& pellet);

// One tick of a coin, pearl, text or drop. `patient` (the beginner board)
// lengthens the floor wait; `slow` (a kind-8 swimming pet is about) slows
// falling, the animation and lengthens the wait more. No draws.
CoinOutcome coin_step(Coin& coin, bool patient, bool slow);

// The first live fish whose inner box strictly holds (px, py), counted over
// `guppies` and then `carnivores` (an index past the guppies names the
// carnivore at index minus their count).
std::optional<uint64_t> coin_hits_fish(double px, double py, const std::vector<Creature>& guppies,
                                       const std::vector<Creature>& carnivores);

// money + amount, saturating at MONEY_MAX; money may lie below 0 while
// collected coins are still flying, and stays so when the amount is short.
int32_t add_money(int32_t money, int64_t amount);

// ---- Corpses, death animations, particles ----

// A revived corpse, handed from step_corpses to the revival pass.
struct RevivalRequest {
    int32_t box_x = 0;
    int32_t box_y = 0;
    int32_t kind = 0;
    uint8_t facing_right = 0;

    bool operator==(const RevivalRequest&) const = default;
};

// The corpse a dying fish leaves, kicked upward.
Corpse fish_corpse(const Creature& fish);

// The corpse a dying starcatcher leaves (kind 8).
Corpse starcatcher_corpse(const StarcatcherRec& starcatcher);

// One tick of a corpse; returns whether it stays.
bool corpse_step(Corpse& corpse);

// Steps every corpse, keeps those that stay, and returns the revivals of the
// ones that left while reviving.
std::vector<RevivalRequest> step_corpses(std::vector<Corpse>& corpses);

// Steps the death animations from `start` to the end of the board's list.
void step_death_anims(Board& board, size_t start);

// One tick of every particle.
void step_particles(std::vector<Particle>& particles);

// Adds a particle of `kind` at (x, y) while fewer than PARTICLE_LIMIT exist;
// its life is 50 + below(200) on `rng`. With the list full nothing is drawn.
void spawn_bubble(std::vector<Particle>& particles, vexo::MersenneTwister& rng, int32_t x,
                  int32_t y, int32_t kind);

// An explosion at (x, y): the explode sound and two to four blast bubbles.
void burst_particles(Board& board, int32_t x, int32_t y);

}  // namespace finwhirl
