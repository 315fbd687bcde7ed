#pragma once
// The creature record shared by the fish (guppies, kind 0; carnivores, kind 1)
// and the swimming pets (kinds 2 to 20), with its construction, the idle
// swimming patterns and the turning animation; the life of the fish: hunger,
// eating, growth, coins and death, and the fish passes of the tick.

#include <cstdint>
#include <optional>
#include <vector>

#include "finwhirl/items.hpp"
#include "finwhirl/pixel.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

struct Board;

// A saved pose of a swimming pet.
struct Pose {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    int32_t box_x = 0;
    int32_t box_y = 0;

    bool operator==(const Pose&) const = default;
};

// ZIRAZI's glove: a punch in progress.
struct Glove {
    uint8_t direction = 0;  // 0 left, 1 right
    int32_t glove_x = 0;    // where the glove is drawn
    int32_t glove_y = 0;
    int32_t glove_time = 0;   // ticks left of the punch, 30 at its start
    int32_t glove_latch = 0;  // ticks before the punch sound may come again

    bool operator==(const Glove&) const = default;
};

// Idle swimming pattern of a swimming pet that does not swim idly (a glide).
inline constexpr int32_t SWIM_GLIDE = 123;

struct Creature {
    std::optional<Pose> snapshot;  // swimming pets
    uint8_t targeted = 0;          // a missile is aimed at this creature
    int32_t target_serial = 0;     // that missile's serial
    double x = 0.0;                // top-left corner of the 80 x 80 box
    double y = 0.0;
    double vx = 0.0;
    double vy = -0.5;
    double speed = 2.0;  // divisor of the velocity
    double facing = 1.0;  // the last nonzero vx
    double push = 0.0;    // sideways push speed
    std::optional<Glove> pet_state;  // swimming pets (ZIRAZI)
    int32_t turn_dir = 1;            // direction of the cruising patterns
    int32_t y_max = 370;
    int32_t x_min = 10;
    int32_t x_max = 540;
    int32_t y_min = 95;
    int32_t hunger = 0;
    int32_t stage = 0;  // 0 small, 1 medium, 2 large, 3 star, 4 crowned, 5 carnivore
    int32_t growth = 0;
    int32_t growth_step = 0;
    int32_t hungry_line = 300;
    int32_t starve_mark = -1;
    int32_t hunger_hold = -1;  // hunger falls only while this is -1
    int32_t swim_mode = 0;
    int32_t swim_timer = 40;
    int32_t mode_timer = 0;
    int32_t pace = 0;        // 0..5
    int32_t swim_cycle = 0;  // 0..19
    int32_t cell = 0;        // animation cell 0..9
    int32_t turn = 0;        // turning countdown, 20 or -20 toward 0
    int32_t mouth = 0;
    int32_t grow_flash = 0;
    int32_t pose_hold = 0;      // swimming pets: above 100 holds cell 4
    int32_t pet_countdown = 0;  // swimming pets
    int32_t near_food = 0;
    int32_t gulp = 0;
    int32_t sink_time = 0;  // drop-in: vy is damped while it runs
    int32_t push_time = 0;
    int32_t pet_late_countdown = 0;  // swimming pets; lowered while positive
    int32_t coin_timer = 0;
    int32_t coin_interval = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    // Swimming pets only.
    int32_t charge = 0;       // recharge countdown of a transformed pet
    int32_t glow = 0;         // 0..20 while transforming
    int32_t act_anim = 0;     // action animation countdown
    int32_t meals = 0;        // pellets eaten (ZOZIZODE)
    int32_t alert = 0;        // alert level 0..10 (ROZEZIZ)
    int32_t punch_count = 0;  // punches since the last rest (ZIRAZI)
    int32_t press_count = 0;  // presses since the last discharge (ZUZ)
    int32_t tired = 0;        // rest countdown (ZIRAZI); mode 0 sinks while it runs
    int32_t target_blink = 0;  // 0..19 while targeted
    uint8_t gulp_up = 0;
    uint8_t tutorial = 1;  // the fish lives by the tutorial rules
    uint8_t dead = 0;
    uint8_t eaten = 0;
    uint8_t active = 0;
    uint8_t transforming = 0;
    uint8_t revert_due = 0;
    uint8_t kind = 0;  // 0 guppy, 1 carnivore, 2..20 swimming pets
    // Identity of a guppy added during a tick for the late fish pass (see
    // add_late_guppy); 0 for a fish that was never noted.
    uint64_t serial = 0;

    bool operator==(const Creature&) const = default;
};

// A new creature at (x, y). Six draws on `rng`, in this order: next (an even
// value faces it left), below(3) speed, below(200) hunger, below(3) growth
// step, below(10) swimming pattern, below(200) coin interval.
Creature creature_new(int32_t x, int32_t y, vexo::MersenneTwister& rng);

// One tick of the idle swimming pattern. The callers advance swim_timer and
// mode_timer. Only the glide draws: `first` for its next pattern, `second`
// for keeping the direction while inside the margins.
void swim_step(Creature& c, vexo::MersenneTwister& first, vexo::MersenneTwister& second);

// Turning and the animation cell; no draws.
void turn_step(Creature& c);

// What the calls of fish_step in one pass share: the board they draw on and
// sound through, the flags taken once for the pass, and what the pass carries
// out after the last fish.
struct FishContext {
    // Inputs.
    const std::vector<Creature>* prey = nullptr;  // the guppies, for carnivores; none for guppies
    Board* board = nullptr;  // food, coins, generators, sounds, hint line, particles
    bool attractor_on = false;
    int32_t attractor_x = 0;
    int32_t attractor_y = 0;
    std::optional<IPoint> hideout;  // box corner of the first kind-10 swimming pet
    bool beginner = false;
    bool potion_warning = false;  // tank 2 below level 3
    bool singing = false;
    // Outputs.
    std::vector<int32_t> reached_stages;  // for reveal_shop_items, in order
    std::vector<Corpse> corpses;
    std::vector<uint64_t> swallowed;  // guppy indices bitten by carnivores
    std::vector<Creature> new_pets;   // fish turned into swimming pets
    bool ate = false;
};

// A context for a pass over the board's fish, with the inputs taken now.
FishContext fish_context(Board& board);

// Marks a fish dead, leaves its corpse in the context and sounds its death.
void kill_creature(Creature& fish, FishContext& ctx);

// One tick of a guppy or carnivore. `frozen`: the board is stopped;
// `under_attack`: aliens are about; `food_guarded`: the first alien guards
// the food (kind 4).
void fish_step(Creature& fish, bool frozen, bool under_attack, bool food_guarded,
               FishContext& ctx);

// Appends a guppy made during the tick before the late fish pass (a revival
// or a birth) with a fresh serial, and returns that serial. The late pass
// steps each guppy noted by its serial once, if it is still there.
uint64_t add_late_guppy(Board& board, Creature fish);

// The carnivore-lost hints on tank 1 level 3, as one escalation.
void carnivore_lost_hints(Board& board);

}  // namespace finwhirl
