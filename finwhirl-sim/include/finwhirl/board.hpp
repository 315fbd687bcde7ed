#pragma once
// The board: the whole state of one level being played, its construction,
// the two fish purchases, the player's input and the tick.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "finwhirl/alien.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/message.hpp"
#include "finwhirl/pet.hpp"
#include "finwhirl/pixel.hpp"
#include "finwhirl/shop.hpp"
#include "finwhirl/starcatcher.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

// One sound that the application is asked to play after the step.
struct SoundRequest {
    double volume = 1.0;
    SoundId sound = 0;

    bool operator==(const SoundRequest&) const = default;
};

// The music change asked for in the current step.
enum class MusicCue : uint8_t {
    AlienWarning = 0,
    AliensGone = 1,  // the aliens are gone or the attack was postponed
    AttackBegins = 2,
    None = 255,
};

// Running, or the reason why the board stands.
enum class LevelState : uint8_t {
    LastFishDied = 0,  // all fish lost on the beginner board
    GameOver = 1,
    FirstDanger = 2,  // tutorial pause before the first attack of tank 1 level 2
    BattleTip = 3,    // tutorial pause before the second attack of tank 1 level 2
    Warning = 4,      // tutorial pause before the first attack of tank 2 level 3
    OutOfMoney = 5,   // on the beginner board
    Running = 255,
};

// What a board event is.
enum class InputTag : uint8_t {
    Press = 0,       // left press on the tank, or any press while the chooser is open
    AltPress = 1,    // right press on the tank
    Release = 2,     // a release while the chooser is open
    AltRelease = 3,  // handled like Release by the open chooser, ignored otherwise
    Dismiss = 4,     // a click on the resume button or a board dialog's button
    ShopKey = 5,     // buys the shop item in the payload
    Pause = 6,       // pauses (payload 1) or resumes (payload 0) the running board
};

// One board event of a fixed step; x and y are screen pixels.
struct InputEvent {
    InputTag tag = InputTag::Press;
    uint8_t payload = 0;
    int32_t x = 0;
    int32_t y = 0;

    // Equal tags, and for the presses and releases equal points, for ShopKey
    // and Pause equal payloads; every Dismiss equals every other.
    friend bool operator==(const InputEvent& a, const InputEvent& b);
};

// Ticks before the first attack on tank 1 levels 1 to 3.
inline constexpr std::array<uint16_t, 3> FIRST_ATTACK_TICKS{3000, 1750, 3000};

inline constexpr int32_t SOUND_GUARD_SLOTS = 64;
inline constexpr int32_t PET_SLOTS = 24;

struct Board {
    ShopConfig shop_bar;
    MessageLine hint_line{.line_text = {}, .timer = 185, .hint_id = -1, .blink = false, .alert = false};
    std::vector<Creature> guppies;
    std::vector<Creature> carnivores;
    std::vector<Creature> swimming_pets;
    std::vector<FoodPellet> food;
    std::vector<Coin> coins;
    std::vector<Coin> pearls_and_texts;  // pearls (kind 15) and floating texts
    std::vector<RisingDrop> rising_drops;
    std::vector<uint64_t> revived;  // serials of the guppies revived in the current tick
    std::vector<Pet> pets;
    std::vector<Alien> aliens;
    std::vector<StarcatcherRec> starcatchers;
    std::vector<Projectile> projectiles;
    std::vector<Particle> particles;
    std::vector<DeathAnim> death_anims;
    std::vector<SoundRequest> sounds;  // requests of the current step
    std::vector<WarpIn> warp_ins;
    std::vector<Corpse> corpses;
    std::array<bool, PET_SLOTS> chooser_offered{};  // pet-transform chooser, by PetId
    int32_t chooser_selection = -1;
    uint8_t chooser_state = 2;  // 0 open, 1 open with close pressed, 2 closed
    std::array<IPoint, 2> warp_pos{};  // where the next attack's aliens appear
    int32_t last_hit_x = 0;
    int32_t last_hit_y = 0;
    vexo::MersenneTwister rng_a;
    vexo::MersenneTwister rng_b;
    std::array<int32_t, SOUND_GUARD_SLOTS> sound_guards = [] {
        std::array<int32_t, SOUND_GUARD_SLOTS> g{};
        g.fill(-1073741824);
        return g;
    }();
    int32_t attractor_on = 0;
    int32_t attractor_x = 0;
    int32_t attractor_y = 0;
    int32_t money = 200;
    int32_t food_price = 5;
    int32_t food_quantity = 1;
    int32_t food_quality = 0;
    int32_t tank = 0;
    int32_t level = 0;
    int32_t egg_pieces = 1;
    int32_t money_flash = 0;
    int32_t ticks = 0;
    int32_t state_ticks = 0;
    int32_t next_serial = 1;
    uint64_t last_fish_serial = 0;  // the serial given last by add_late_guppy
    int32_t next_alien = 0;
    int32_t attack_countdown = 3000;
    int32_t click_cooldown = 0;
    int32_t weapon = 2;
    int32_t ticks_done = 0;
    int32_t tick = 0;
    std::array<float, 3> light_offsets{};
    HintsShown hints_shown{};
    bool stopped = false;
    bool complete = false;
    std::array<bool, 3> reveal_steps{};  // the tutorial's reveal progress
    bool paused = false;
    bool fish_have_eaten = false;
    bool singing = false;
    bool beginner = false;
    bool aliens_present = false;
    bool potion_armed = false;
    bool potion_hint_given = false;
    MusicCue music_cue = MusicCue::None;
    LevelState level_state = LevelState::Running;

    bool operator==(const Board&) const = default;
};

// A new board for a tank and level with the given pets. The generators are
// copied; every draw is made on the board's copy of the first.
Board board_new(const vexo::MersenneTwister& first, const vexo::MersenneTwister& second,
                uint32_t tank, uint32_t level, const std::vector<PetId>& pets);

// Adds a guppy that drops in from the top.
void buy_small_fish(Board& board);

// Adds a carnivore that drops in from the top.
void buy_large_fish(Board& board);

// Whether `events` holds an event equal to `event`.
bool trigger_matches(const std::vector<InputEvent>& events, const InputEvent& event);

// Applies one step's events, in order, before the step's tick. Empties the
// sound requests and clears the music cue first.
void board_input(Board& board, const std::vector<InputEvent>& events);

// Advances the board by one tick.
void board_tick(Board& board);

// A left press at (x, y) on the running board.
void board_press(Board& board, int32_t x, int32_t y);

// Food dropped by a press at (x, y) on guppy `guppy`; paid even with a star
// potion armed.
void click_food(Board& board, size_t guppy, int32_t x, int32_t y);

// Adds a player's pellet at (x, y) when the pellet limit allows. A refused
// drop that was `paid` for returns the price unless an attack is under way.
void drop_food(Board& board, int32_t x, int32_t y, int32_t edible_delay, bool paid);

// A press at (x, y) while an attack is under way: shots at aliens and
// missiles, or food against a food-eating alien.
void click_during_attack(Board& board, int32_t x, int32_t y);

// The pet-transform chooser: the ring cell (a PetId) under a point, or -1.
int32_t chooser_cell_at(int32_t x, int32_t y);

// What a release does to the open chooser.
struct ChooserHit {
    uint8_t result = 0;  // 0 stay open, 1 close, 2 close and transform
    int32_t cell = -1;   // the pressed cell
};

// Resolves a release at (x, y) while the chooser is open.
ChooserHit chooser_hit_test(const std::array<bool, PET_SLOTS>& offered, int32_t& selection,
                            uint8_t& state, int32_t x, int32_t y);

// Turns the first transforming pet into PetId `target`.
void transform_pet(Board& board, PetId target);

// The text shown over a pet that cannot transform yet.
inline constexpr std::string_view MSG_RECHARGING = "Recharging...";

// When guard `slot` let a sound through at least `window` ticks ago, it takes
// the current tick and the result is true; otherwise false.
bool take_sound_guard(Board& board, int32_t slot, int32_t window = 3);

// Appends {1.0, sound} unless guard `slot` let a sound through fewer than
// `window` ticks ago; the slot then takes the current tick.
void play_sound_guarded(Board& board, int32_t slot, SoundId sound, int32_t window = 3);

// The sound of collecting a coin of `kind`.
void play_event_sound(Board& board, int32_t kind);

// A sneeze that may put the coming attack off (draws on rng_b).
void sneeze_postpone(Board& board);

}  // namespace finwhirl
