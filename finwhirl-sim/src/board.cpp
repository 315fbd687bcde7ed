/*
 * Sets up a board for a tank and level, turns player input into changes on that board, and queues
 * the sounds that follow. board_input takes the events in order and sends each to the pet chooser
 * if it is open, otherwise to the board, where a press tries its possible targets in a fixed
 * order. The functions work on one shared Board and draw from its generators, so adding, dropping
 * or moving a draw changes the outcomes that come after it. Most sounds pass a per-slot guard that
 * compares the current tick with the slot's last use, which keeps repeats within a short window
 * from piling up.
 */
#include "finwhirl/board.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "passes.hpp"

namespace finwhirl {

namespace {

constexpr SoundId kSoundBubbles = 27;
constexpr SoundId kSoundDiamond = 25;
constexpr SoundId kSoundPearl = 30;
constexpr SoundId kSoundPoints = 4;  // 4 to 7
constexpr SoundId kSoundTreasure = 43;

// Gives a value from 0 to n - 1 and advances the generator. Calls further down that drop the
// result are there for that advance alone, so they can't be removed as dead code without shifting
// the later draws.
int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

// A fish at a random place in the water: x first, then y.
Creature random_fish(Board& b) {
    // The two draws sit in separate statements because C++ leaves the order of argument evaluation
    // open; inside the call, x and y could swap their draws. x runs from 20 to 539 and y from 105
    // to 369.
    const int32_t x = 20 + below(b.rng_a, 520);
    const int32_t y = 105 + below(b.rng_a, 265);
    return creature_new(x, y, b.rng_a);
}

void welcome_hint(Board& b) {
    if (b.tank == 1 && b.level == 1) {
        show_message(b.hint_line, b.hints_shown, MSG_WELCOME, false, 0);
    } else if (b.tank == 1 && b.level == 2) {
        show_message(b.hint_line, b.hints_shown, MSG_NEXT_LEVEL, false, 16);
    } else if (b.tank == 2 && b.level == 1) {
        show_message(b.hint_line, b.hints_shown, MSG_SECOND_TANK, false, 19);
    }
}

}  // namespace

// The steps draw from rng_a in a fixed order: light offsets, the alien choice of some tank 2
// levels, the warm-up, the pets, then the fish. Reordering them gives a different board from the
// same generators. The caller's generators are const here, so their state does not advance.
Board board_new(const vexo::MersenneTwister& first, const vexo::MersenneTwister& second,
                uint32_t tank, uint32_t level, const std::vector<PetId>& pets) {
    Board b;
    b.rng_a = first;
    b.rng_b = second;
    b.tank = static_cast<int32_t>(tank);
    b.level = static_cast<int32_t>(level);
    b.shop_bar = shop_config(b.tank, b.level);

    if (b.tank == 1) {
        b.beginner = b.level == 1;
        if (b.level >= 1 && b.level <= 3) {
            // Levels 1 to 3 give aliens 0 to 2, and the same level - 1 indexes the table of first
            // attack times; the range check above keeps that index valid.
            b.next_alien = b.level - 1;
            b.attack_countdown = FIRST_ATTACK_TICKS[static_cast<size_t>(b.level - 1)];
        } else {
            b.next_alien = 3;
            b.attack_countdown = 3000;
        }
    } else {
        b.beginner = false;
        b.next_alien = 0;
        b.attack_countdown = 3000;
    }

    for (float& offset : b.light_offsets) offset = static_cast<float>(below(b.rng_a, 640));

    // Replaces the values set above for tanks other than 1. Levels 1 to 4 give aliens 2 to 5, so
    // level 3 gives 4.
    if (b.tank == 2) {
        b.attack_countdown = 3000;
        if (b.level >= 1 && b.level <= 4) {
            b.next_alien = b.level + 1;
        } else {
            // The low bit of the draw joined with 4 gives alien 4 or 5. Only this branch draws, so
            // the fish of such a level also start from a later point in the sequence.
            b.next_alien = static_cast<int32_t>((vexo::mt_next(b.rng_a) & 1u) | 4u);
        }
    }

    // Two random bits plus 3 give 3 to 6 rounds, and each round makes two draws whose values are
    // dropped.
    const uint32_t warm_up = (vexo::mt_next(b.rng_a) & 3u) + 3u;
    for (uint32_t i = 0; i < warm_up; ++i) {
        below(b.rng_a, 22);
        below(b.rng_a, 6);
    }

    for (PetId id : pets) spawn_pet(b, id, std::nullopt, id == 19);

    // Each fish is followed by one dropped draw, as in buy_small_fish and buy_large_fish. The
    // first fish's extra draw therefore shifts where the second one appears.
    for (int i = 0; i < 2; ++i) {
        Creature fish = random_fish(b);
        fish.tutorial = b.beginner ? 1 : 0;
        b.guppies.push_back(fish);
        below(b.rng_a, 5);
    }
    // The starting fish grow sooner.
    for (Creature& fish : b.guppies) fish.growth = 2;

    welcome_hint(b);
    return b;
}

// Takes no money itself, so it also serves for the free replacement fish that dismiss and
// zuz_discharge hand out.
void buy_small_fish(Board& b) {
    Creature fish = random_fish(b);
    fish.tutorial = b.beginner ? 1 : 0;
    fish.vy = 18.0 + below(b.rng_a, 5);
    // Overrides the random y, so the fish enters at the top; box_y is set along with it so that
    // the click box agrees with the position. The draw for y is still spent inside random_fish.
    fish.y = 30.0;
    fish.box_y = 30;
    fish.sink_time = 45 + below(b.rng_a, 10);
    fish.stage = 0;
    b.guppies.push_back(fish);
    below(b.rng_a, 5);
}

void buy_large_fish(Board& b) {
    Creature fish = random_fish(b);
    fish.kind = 1;
    fish.stage = 5;
    fish.y_min = 105;
    fish.y_max = 360;
    fish.tutorial = 0;
    // Starting hunger is 600 to 799, the downward speed below is 23 to 27, and sink_time is 45 to
    // 54.
    fish.hunger = 600 + below(b.rng_a, 200);
    fish.vy = 23.0 + below(b.rng_a, 5);
    fish.y = 40.0;
    fish.box_y = 40;
    fish.sink_time = 45 + below(b.rng_a, 10);
    b.carnivores.push_back(fish);
    below(b.rng_a, 5);
}

// --- Input ------------------------------------------------------------------

namespace {

constexpr SoundId kSoundDropFood = 0;
constexpr SoundId kSoundGrow = 12;
constexpr SoundId kSoundDie = 13;
constexpr SoundId kSoundBuzzer = 14;
constexpr SoundId kSoundZap = 17;
constexpr SoundId kSoundZzam = 18;
constexpr SoundId kSoundRicochet = 19;
constexpr SoundId kSoundHit = 20;
constexpr SoundId kSoundEelDischarge = 39;
constexpr SoundId kSoundEelCharge = 41;
constexpr SoundId kSoundTapGlass = 42;
constexpr SoundId kSoundPunchStart = 44;

constexpr int32_t kCoinBox = 72;

// a + d, held to the int32 range.
int32_t offset(int32_t a, int64_t d) {
    // The sum is made in 64 bits so that the clamp sees the true value; adding in 32 bits could
    // overflow first, which is undefined for signed integers. The lowest int32 value with d = -10
    // stays at that lowest value.
    const int64_t sum = static_cast<int64_t>(a) + d;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The half-open box at (bx, by) of w x h holds (x, y).
bool in_box(int32_t x, int32_t y, int32_t bx, int32_t by, int32_t w, int32_t h) {
    // Widened before subtracting, so a press far outside the board can't overflow. With the
    // half-open test, a box at 10 of width 50 takes x from 10 to 59.
    const int64_t dx = static_cast<int64_t>(x) - bx;
    const int64_t dy = static_cast<int64_t>(y) - by;
    return dx >= 0 && dx < w && dy >= 0 && dy < h;
}

// chooser_state is 2 when closed, 0 when open, and 1 while a press on the close button waits for
// its release.
bool chooser_open(const Board& b) { return b.chooser_state != 2; }

bool in_close_button(int32_t x, int32_t y) { return in_box(x, y, 270, 30, 100, 33); }

void open_chooser(Board& b) {
    b.chooser_selection = -1;
    b.chooser_state = 0;
}

// The buzzer and a "Recharging..." text over the pet whose box is at
// (box_x, box_y) (a `wide` one is ZUZ); the text comes even when the guard
// holds the sound back.
void recharging(Board& b, int32_t box_x, int32_t box_y, bool wide) {
    play_sound_guarded(b, 12, kSoundBuzzer);
    // The text is stored as a Coin of kind 16 in the list it shares with the pearls, which is why
    // board_press skips that kind when it looks for a pearl to collect.
    Coin text = new_coin(16, 1.5, IPoint{offset(box_x, wide ? 60 : 20), offset(box_y, -10)});
    text.text = MSG_RECHARGING;
    text.variant = 2;
    b.pearls_and_texts.push_back(text);
}

// The last uncollected coin whose click box holds (x, y).
std::optional<size_t> coin_at(const Board& b, int32_t x, int32_t y) {
    // Counts down so that the newest of several overlapping coins wins. Testing i before the
    // decrement keeps the unsigned index from wrapping, also on an empty list.
    for (size_t i = b.coins.size(); i-- > 0;) {
        const Coin& coin = b.coins[i];
        if (!coin.collected && in_box(x, y, coin.box_x, coin.box_y, kCoinBox, kCoinBox)) return i;
    }
    return std::nullopt;
}

// A right press on the running board: a transforming pet opens the chooser
// or shows that it recharges; elsewhere in the water it taps on the glass.
void alt_press(Board& b, int32_t x, int32_t y) {
    // Swimming pets are tried before the others, and the first transforming pet under the press
    // settles it. A charge of 0 or less means ready; anything above still counts as recharging.
    for (const Creature& pet : b.swimming_pets) {
        if (!pet.transforming) continue;
        const bool wide = pet.kind == 15;
        if (!in_box(x, y, pet.box_x, pet.box_y, wide ? 160 : 80, 80)) continue;
        if (pet.charge <= 0) {
            open_chooser(b);
        } else {
            recharging(b, pet.box_x, pet.box_y, wide);
        }
        return;
    }
    for (const Pet& pet : b.pets) {
        if (!pet.transforming || !in_box(x, y, pet.box_x, pet.box_y, 80, 80)) continue;
        if (pet.charge <= 0) {
            open_chooser(b);
        } else {
            recharging(b, pet.box_x, pet.box_y, false);
        }
        return;
    }
    if (y > 40) b.sounds.push_back(SoundRequest{1.0, kSoundTapGlass});
}

// Leaves the player's pause, or a board dialog once it has stood 30 ticks.
// (Game over is left by the game flow.) A board that is also paused stays
// stopped until its pause ends.
void dismiss(Board& b) {
    // The player's pause comes first and needs no waiting time. The 30-tick wait further down
    // applies to dialogs only, so a release soon after a dialog appears does not close it.
    if (b.paused && b.level_state == LevelState::Running) {
        b.paused = false;
        b.stopped = false;
        return;
    }
    const LevelState state = b.level_state;
    if (state == LevelState::Running || state == LevelState::GameOver) return;
    if (b.state_ticks < 30) return;
    b.state_ticks = 0;
    b.level_state = LevelState::Running;
    // A pause set while the dialog was up still holds, so the board may stay stopped here although
    // the level state is Running again.
    b.stopped = b.paused;
    // The level state is put back to Running before the new fish is added, so play resumes with a
    // fish on the board.
    if (state == LevelState::LastFishDied) buy_small_fish(b);
}

// The player's pause; a board dialog keeps the board stopped whatever the flag.
void set_paused(Board& b, uint8_t flag) {
    b.paused = flag != 0;
    // stopped is derived from both causes, so clearing the pause flag under a dialog does not
    // start the board.
    b.stopped = b.paused || b.level_state != LevelState::Running;
}

void closed_chooser_event(Board& b, const InputEvent& e) {
    const bool running = b.level_state == LevelState::Running;
    switch (e.tag) {
        case InputTag::Press:
            if (running && !b.paused) board_press(b, e.x, e.y);
            return;
        case InputTag::AltPress:
            // A press on a shop slot is dropped here, so it neither opens the chooser nor taps the
            // glass.
            if (running && !b.paused && shop_slot_at(b.shop_bar, e.x, e.y) == NO_ITEM) {
                alt_press(b, e.x, e.y);
            }
            return;
        case InputTag::Release:
        // A release counts as a dismissal, which is how a click ends a pause or a dialog: the
        // press does nothing while either is up, and the release that follows gets here.
        case InputTag::Dismiss:
            dismiss(b);
            return;
        case InputTag::ShopKey:
            if (running) buy_item(b, e.payload);
            return;
        case InputTag::Pause:
            if (running) set_paused(b, e.payload);
            return;
        case InputTag::AltRelease:
        default:
            return;
    }
}

// Selecting takes a press and a release on the same cell. The release that follows the press which
// opened the chooser finds selection -1 and state 0, so it leaves the chooser open.
void open_chooser_event(Board& b, const InputEvent& e) {
    switch (e.tag) {
        case InputTag::Press:
        case InputTag::AltPress:
            if (in_close_button(e.x, e.y)) {
                b.chooser_state = 1;
            } else {
                const int32_t cell = chooser_cell_at(e.x, e.y);
                // The test for cell >= 0 must come first, since -1 means no cell and would index
                // outside the array. A cell that isn't offered clears the selection too.
                b.chooser_selection =
                    cell >= 0 && b.chooser_offered[static_cast<size_t>(cell)] ? cell : -1;
            }
            return;
        case InputTag::Release:
        case InputTag::AltRelease: {
            const ChooserHit hit = chooser_hit_test(b.chooser_offered, b.chooser_selection,
                                                    b.chooser_state, e.x, e.y);
            if (hit.result == 1) {
                b.chooser_state = 2;
            } else if (hit.result == 2) {
                // The chooser closes before the pet changes, so it is closed even when
                // transform_pet refuses because the pet is already that kind or still recharging.
                b.chooser_state = 2;
                transform_pet(b, static_cast<PetId>(hit.cell));
            }
            return;
        }
        case InputTag::Pause:
            set_paused(b, e.payload);
            return;
        case InputTag::Dismiss:
        case InputTag::ShopKey:
        default:
            return;
    }
}

// ZUZ's discharge: every guppy dies at once, the first ones leaving coins.
void zuz_discharge(Board& b, size_t zuz) {
    const auto n = static_cast<int64_t>(b.guppies.size());
    // Up to 21 fish, m stays at 20; beyond that, every two more fish add one coin. With 50 fish, m
    // is 20 + 15 = 35, so 35 coins fall and the last 15 fish leave none.
    const int64_t m = 20 + std::max<int64_t>(0, (n - 20) / 2);
    std::vector<Creature> fish;
    // Moves the fish out in one step, so b.guppies is already empty while the corpses, coins and
    // bubbles are made. The check after the loop relies on that to tell whether a replacement fish
    // is needed.
    fish.swap(b.guppies);
    for (int64_t k = 0; k < n; ++k) {
        const Creature& f = fish[static_cast<size_t>(k)];
        const int32_t px = whole_pixel(f.x);
        const int32_t py = whole_pixel(f.y);
        b.corpses.push_back(fish_corpse(f));

        if (k < m) {
            b.coins.push_back(new_coin(5, 1.5, IPoint{offset(px, 15), offset(py, 10)}));
        }

        // Bubble kinds 3 to 5. This draw comes before the generator is handed to spawn_bubble, for
        // every fish, whether or not it left a coin.
        const auto kind = 3 + static_cast<int32_t>(vexo::mt_next_below(b.rng_a, 3));
        spawn_bubble(b.particles, b.rng_a, px, py, kind);
    }
    if (b.guppies.empty() && b.carnivores.empty()) buy_small_fish(b);
    play_sound_guarded(b, 19, kSoundEelDischarge);
    if (n > 0) play_sound_guarded(b, 17, kSoundDie);
    Creature& pet = b.swimming_pets[zuz];
    // press_zuz needs coin_timer to reach coin_interval, so each discharge makes the next one wait
    // longer. From an interval of 500, the timer must then climb from -20 to 700.
    pet.coin_interval += 200;
    pet.coin_timer = -20;
    pet.press_count = 0;
}

// A press on a ready ZUZ charges it, the third discharges it. True when a
// ZUZ took the press.
bool press_zuz(Board& b, int32_t x, int32_t y) {
    for (size_t i = b.swimming_pets.size(); i-- > 0;) {
        Creature& pet = b.swimming_pets[i];
        if (pet.kind != 15 || !in_box(x, y, pet.box_x, pet.box_y, 160, 80)) continue;
        // A ZUZ that isn't ready is passed over rather than ending the search, so a ready one
        // underneath can still take the press.
        if (pet.coin_timer < pet.coin_interval) continue;
        // press_count goes 0, 1, 2 on the two charging presses; the third press finds 2 and
        // discharges, which sets it back to 0.
        if (pet.press_count < 2) {
            pet.press_count += 1;
            play_sound_guarded(b, 21, kSoundEelCharge);
        } else {
            zuz_discharge(b, i);
        }
        return true;
    }
    return false;
}

// board_press stops only on Taken. NotIdle, a press on a busy pet, falls through like None, so the
// same press can still collect something or drop food.
enum class ZiraziPress { None, NotIdle, Taken };

// A press on an idle ZIRAZI starts a punch in the way it faces.
ZiraziPress press_zirazi(Board& b, int32_t x, int32_t y) {
    for (size_t i = b.swimming_pets.size(); i-- > 0;) {
        Creature& pet = b.swimming_pets[i];
        // The clickable part is smaller than the box: it starts 10 pixels lower and is 55 high, so
        // with box_y 100 it covers y from 110 to 164.
        if (pet.kind != 20 || !in_box(x, y, pet.box_x, offset(pet.box_y, 10), 80, 55)) continue;
        const bool idle = pet.mouth == 0 && pet.turn == 0 && !pet.pet_state && pet.tired == 0;
        if (!idle) return ZiraziPress::NotIdle;
        uint8_t direction = 0;
        // Speed decides the direction, except when the pet drifts right at less than 1, where its
        // facing can overrule it. With vx 0.5 and facing -1 the direction is 0; with vx 1.5 and
        // the same facing it is 1.
        if (pet.vx < 0.0 || (pet.vx >= 0.0 && pet.vx < 1.0 && pet.facing < 0.0)) {
            direction = 0;
        } else if (pet.vx > 0.0 || pet.facing > 0.0) {
            direction = 1;
        } else {
            return ZiraziPress::Taken;  // no way to punch
        }
        pet.pet_state = Glove{.direction = direction, .glove_x = -200, .glove_y = -200,
                              .glove_time = 30, .glove_latch = 0};
        pet.punch_count += 1;
        // The fifth punch still happens, but it also sets tired to 360. Since an idle pet needs
        // tired == 0, further presses get NotIdle until that has run out.
        if (pet.punch_count >= 5) {
            pet.punch_count = 0;
            pet.tired = 360;
            pet.swim_mode = 0;
        }
        pet.cell = 0;
        pet.mouth = 40;
        play_sound_guarded(b, 48, kSoundPunchStart);
        return ZiraziPress::Taken;
    }
    return ZiraziPress::None;
}

bool missile_at(const Board& b, int32_t x, int32_t y) {
    return std::any_of(b.projectiles.begin(), b.projectiles.end(), [&](const Projectile& p) {
        return p.kind == PROJECTILE_MISSILE && in_box(x, y, p.box_x, p.box_y, 80, 80);
    });
}

bool alien_at(const Board& b, int32_t x, int32_t y) {
    return std::any_of(b.aliens.begin(), b.aliens.end(), [&](const Alien& a) {
        return in_box(x, y, a.box_x, a.box_y, 160, 160);
    });
}

// Only missiles count among the projectiles here, whereas click_food refuses while any projectile
// exists.
bool attack_under_way(const Board& b) {
    return !b.aliens.empty() ||
           std::any_of(b.projectiles.begin(), b.projectiles.end(),
                       [](const Projectile& p) { return p.kind == PROJECTILE_MISSILE; });
}

// Whether the point is within 30 pixels of the missile's centre on both axes.
// The centre is taken from the floating position, not the whole-pixel box:
// a missile at x 100.9 is struck by a press at x 170.
bool near_missile_centre(const Projectile& p, int32_t x, int32_t y) {
    const double dx = p.x + 40.0 - x;
    const double dy = p.y + 40.0 - y;
    return dx > -30.0 && dx < 30.0 && dy > -30.0 && dy < 30.0;
}

}  // namespace

// Compares only the fields that the tag uses, so two Dismiss events are equal whatever their
// coordinates or payload hold. A new tag that carries data needs its own case, or default treats
// all its events as equal.
bool operator==(const InputEvent& a, const InputEvent& b) {
    if (a.tag != b.tag) return false;
    switch (a.tag) {
        case InputTag::Press:
        case InputTag::AltPress:
        case InputTag::Release:
        case InputTag::AltRelease:
            return a.x == b.x && a.y == b.y;
        case InputTag::ShopKey:
        case InputTag::Pause:
            return a.payload == b.payload;
        case InputTag::Dismiss:
        default:
            return true;
    }
}

bool trigger_matches(const std::vector<InputEvent>& events, const InputEvent& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

void board_input(Board& b, const std::vector<InputEvent>& events) {
    // The queue and the cue are emptied on each call, even with no events, so whatever an earlier
    // step left there has to be read before this runs.
    b.sounds.clear();
    b.music_cue = MusicCue::None;
    for (const InputEvent& e : events) {
        // Tested again for each event, because one event can open or close the chooser and the
        // next one in the same batch must go to the other handler.
        if (chooser_open(b)) {
            open_chooser_event(b, e);
        } else {
            closed_chooser_event(b, e);
        }
    }
}

// The order of the checks is the priority of overlapping targets: shop, coin before pets, attack,
// pearl, coin, loose pellet, guppy, and last food dropped in open water. Moving a block changes
// what a press on overlapping things does.
void board_press(Board& b, int32_t x, int32_t y) {
    const ShopItem item = shop_slot_at(b.shop_bar, x, y);
    if (item != NO_ITEM) {
        buy_item(b, item);
        return;
    }

    // The coin under the press, found once: what runs before it is collected
    // leaves the coins in place (a defeated alien's coin joins the end).
    const std::optional<size_t> coin = coin_at(b, x, y);
    // A coin shields the pets: a ZUZ or ZIRAZI underneath does not react while an uncollected coin
    // lies under the press.
    if (!coin) {
        if (press_zuz(b, x, y)) return;
        if (press_zirazi(b, x, y) == ZiraziPress::Taken) return;
    }

    // Every path in this block returns, so during an attack a press can't reach the pearls, loose
    // pellets or feeding below.
    if (attack_under_way(b)) {
        if (!coin) {
            click_during_attack(b, x, y);
            return;
        }
        // A press on a coin lying over a missile or alien does both: it shoots and collects. On a
        // coin elsewhere it only collects, with no shot.
        if (missile_at(b, x, y) || alien_at(b, x, y)) click_during_attack(b, x, y);
        collect_coin(b, *coin);
        return;
    }

    for (size_t i = b.pearls_and_texts.size(); i-- > 0;) {
        const Coin& pearl = b.pearls_and_texts[i];
        if (pearl.kind == 16 || pearl.collected) continue;
        if (!in_box(x, y, pearl.box_x, pearl.box_y, kCoinBox, kCoinBox)) continue;
        collect_pearl(b, i);
        return;
    }

    if (coin) {
        collect_coin(b, *coin);
        return;
    }

    for (FoodPellet& pellet : b.food) {
        if (pellet.origin != 2 || pellet.collected) continue;
        if (!in_box(x, y, pellet.box_x, pellet.box_y, 40, 40)) continue;
        pellet.collected = 1;
        // Passes 1 as the kind, so a collected pellet sounds like the coins that share that case
        // in play_event_sound.
        play_event_sound(b, 1);
        return;
    }

    bool refused = false;
    if (b.click_cooldown > 0) {
        const int64_t dx = static_cast<int64_t>(x) - b.last_hit_x;
        const int64_t dy = static_cast<int64_t>(y) - b.last_hit_y;
        // 2500 is 50 squared, so while the cooldown runs, presses within 50 pixels of the last
        // shot drop no food in open water. A press 30 across and 40 down gives exactly 2500 and is
        // refused; one farther away ends the cooldown at once.
        if (dx * dx + dy * dy <= 2500) {
            refused = true;
        } else {
            b.click_cooldown = 0;
        }
    }

    for (size_t i = b.guppies.size(); i-- > 0;) {
        const Creature& fish = b.guppies[i];
        if (!in_box(x, y, fish.box_x, fish.box_y, 80, 80)) continue;
        click_food(b, i, x, y);
        // Returns whatever click_food decided, so a press on a fish that could not be fed does not
        // go on to drop food in the water.
        return;
    }

    if (refused || x < 31 || x > 586 || y < 61 || y > 399) return;
    // An armed potion makes the drop free. The flag is passed on so that drop_food knows whether
    // there is a price to give back if it refuses the pellet.
    const bool paid = !b.potion_armed;
    if (paid) {
        if (b.money < b.food_price) return;
        b.money -= b.food_price;
    }
    drop_food(b, offset(x, -10), offset(y, -10), 0, paid);
}

void click_food(Board& b, size_t guppy, int32_t x, int32_t y) {
    if (!b.projectiles.empty() || guppy >= b.guppies.size()) return;
    const Creature& fish = b.guppies[guppy];
    const int64_t dx = static_cast<int64_t>(x) - fish.box_x;
    const int64_t dy = static_cast<int64_t>(y) - fish.box_y;
    // Adds the press's offset within the box to the fish's floating position, so the pellet is
    // placed relative to the exact position and not the whole-pixel box. The bounds below allow
    // the same area as board_press, 31 to 586 and 61 to 399 in whole pixels.
    const double fx = fish.x + static_cast<double>(dx);
    const double fy = fish.y + static_cast<double>(dy);
    if (!(fx > 30.0 && fx < 587.0 && fy > 60.0 && fy < 400.0)) return;
    if (b.money < b.food_price) return;
    b.money -= b.food_price;
    const bool aimed = dx >= 10 && dx <= 70 && dy >= 10 && dy <= 70;
    // The higher on the fish the press lands, the longer the pellet stays inedible: 30 at dy 10,
    // 14 at dy 41 and 0 at dy 70. Presses near the edge of the box give no delay.
    const int32_t delay = aimed ? static_cast<int32_t>((70 - dy) / 2) : 0;
    drop_food(b, whole_pixel(fx - 10.0), whole_pixel(fy - 10.0), delay, true);
}

void drop_food(Board& b, int32_t x, int32_t y, int32_t edible_delay, bool paid) {
    // Only pellets with drift 0 and origin 0 count towards the limit, so pellets from other
    // origins don't use up the player's quantity.
    const auto own = std::count_if(b.food.begin(), b.food.end(), [](const FoodPellet& p) {
        return p.drift == 0 && p.origin == 0;
    });
    if (own < b.food_quantity) {
        const uint32_t r = vexo::mt_next(b.rng_a);
        const bool potion = b.potion_armed;
        // Cleared only once a pellet is accepted, so a drop refused by the limit leaves the potion
        // armed for the next press.
        b.potion_armed = false;
        if (!potion) play_sound_guarded(b, 18, kSoundDropFood);
        FoodPellet pellet;
        pellet.x = x;
        pellet.y = y;
        pellet.vx = -3.0;
        pellet.vy = -2.0;
        pellet.anim_frames = 3 + static_cast<int32_t>(r & 1u);
        pellet.quality = potion ? 3 : b.food_quality;
        pellet.edible_delay = edible_delay;
        pellet.box_x = x;
        pellet.box_y = y;
        b.food.push_back(pellet);
        return;
    }
    // Callers take the price before calling, so a refused pellet has to give it back here. Free
    // drops pass paid as false and get nothing.
    if (paid && !b.aliens_present) b.money = offset(b.money, b.food_price);
    // A hint already on screen is left alone; without this, repeated presses at the limit would
    // keep replacing it.
    if (b.hint_line.timer > 0) return;
    if (b.beginner) {
        show_message(b.hint_line, b.hints_shown, MSG_ONE_PELLET, false, 6);
    } else if (b.tank == 1 && b.level == 2 && b.shop_bar.shown[ITEM_FOOD_QUANTITY]) {
        show_message(b.hint_line, b.hints_shown, MSG_FOOD_QUANTITY, false, 13);
    }
}

void click_during_attack(Board& b, int32_t x, int32_t y) {
    if (!b.aliens.empty() && b.aliens.front().kind == 4) {
        // Lasers cannot hurt it: the press drops free food.
        if (x < 31 || x > 586 || y < 61 || y > 379) return;
        const int64_t cx = static_cast<int64_t>(b.aliens.front().box_x) + 80;
        const int64_t cy = static_cast<int64_t>(b.aliens.front().box_y) + 80;
        // Compares the centre of the first alien's 160-pixel box with the press, in a window that
        // reaches further right and down. For x = 200, a centre from 166 to 274 counts as close,
        // and the pellet then gets a delay of 20.
        const bool close = cx > x - 35 && cx < x + 75 && cy > y - 35 && cy < y + 75;
        drop_food(b, offset(x, -10), offset(y, -10), close ? 20 : 0, false);
        return;
    }

    if (!b.aliens.empty() && y > 40) {
        for (size_t i = 0; i < b.aliens.size(); ++i) {
            const int32_t hit = alien_hit_test(b.aliens[i], x, y, b.weapon);
            // A result of 2 is a miss, 1 a hit that defeats the alien, and anything else a hit it
            // survives. Only a defeat ends the loop, so one press can hit several overlapping
            // aliens.
            if (hit == 2) continue;
            spawn_bubble(b.particles, b.rng_a, offset(x, -40), offset(y, -40), 2);
            play_sound_guarded(b, 32, kSoundHit);
            if (hit == 1) {
                remove_alien(b, i);
                break;
            }
        }
    }

    if (y > 40) {
        for (size_t j = 0; j < b.projectiles.size(); ++j) {
            const Projectile& p = b.projectiles[j];
            // A missile with launch at 1 or more can't be shot. At most one missile goes per
            // press, and the break also keeps p and j from being used after the list has changed.
            if (p.kind != PROJECTILE_MISSILE || p.launch >= 1 || !near_missile_centre(p, x, y)) continue;
            spawn_bubble(b.particles, b.rng_a, offset(x, -40), offset(y, -40), 2);
            remove_projectile(b, j);
            break;
        }
    }

    // board_press measures later presses against this point while click_cooldown runs. It is
    // recorded even when the shot hit nothing.
    b.last_hit_x = x;
    b.last_hit_y = y;
    b.particles.push_back(Particle{.kind = 0, .delay = 0, .counter = 0, .frame = 0, .life = 255,
                                   .x = offset(x, -40), .y = offset(y, -40)});
    // Both draws are made on every shot, whether or not the guards let the sounds through, so
    // muted sounds don't alter the random sequence. Half the shots add the second sound and one in
    // ten the ricochet.
    if (vexo::mt_next(b.rng_a) & 1u) {
        play_sound_guarded(b, 62, kSoundZap);
        play_sound_guarded(b, 63, kSoundZzam);
    } else {
        play_sound_guarded(b, 62, kSoundZap);
    }
    if (vexo::mt_next_below(b.rng_a, 10) == 0) play_sound_guarded(b, 44, kSoundRicochet);
}

// The cells run down the left edge (0 to 6), along the bottom (7 to 17) and up the right edge
// (from 18). Bottom cells are 52 apart but 50 wide, so x 112 and 113, between cells 7 and 8, hit
// nothing and give -1.
int32_t chooser_cell_at(int32_t x, int32_t y) {
    for (int32_t cell = 0; cell < PET_SLOTS; ++cell) {
        int32_t bx = 0;
        int32_t by = 0;
        if (cell <= 6) {
            bx = 10;
            by = 120 + 50 * cell;
        } else if (cell <= 17) {
            bx = 62 + 52 * (cell - 7);
            by = 420;
        } else {
            bx = 582;
            by = 370 - 50 * (cell - 18);
        }
        if (in_box(x, y, bx, by, 50, 50)) return cell;
    }
    return -1;
}

// Handles a release: result 1 closes the chooser, 2 picks the returned cell and 0 does nothing. It
// changes selection and state through the references, so calling it twice for one release gives a
// different answer.
ChooserHit chooser_hit_test(const std::array<bool, PET_SLOTS>& offered, int32_t& selection,
                            uint8_t& state, int32_t x, int32_t y) {
    // The press began on the close button, so only a release there closes; letting go elsewhere
    // returns to state 0 and keeps the chooser open.
    if (state == 1) {
        state = 0;
        return ChooserHit{static_cast<uint8_t>(in_close_button(x, y) ? 1 : 0), selection};
    }
    const int32_t pressed = selection;
    selection = -1;
    const int32_t cell = chooser_cell_at(x, y);
    // Testing pressed against -1 first matters: a release outside the cells gives cell -1, which
    // would equal an empty selection and then index offered out of range.
    const bool same = pressed != -1 && cell == pressed && offered[static_cast<size_t>(cell)];
    return ChooserHit{static_cast<uint8_t>(same ? 2 : 0), pressed};
}

// Changes the first transforming pet, looking among the swimming pets before the others. The new
// pet is spawned before the old one is removed, so the old index is used after the list may have
// grown and depends on new pets joining at the end.
void transform_pet(Board& b, PetId target) {
    std::optional<size_t> swimmer;
    std::optional<size_t> walker;
    for (size_t i = 0; i < b.swimming_pets.size() && !swimmer; ++i) {
        if (b.swimming_pets[i].transforming) swimmer = i;
    }
    if (!swimmer) {
        for (size_t i = 0; i < b.pets.size() && !walker; ++i) {
            if (b.pets[i].transforming) walker = i;
        }
    }
    if (!swimmer && !walker) return;

    // These are copied out instead of keeping a reference, since spawn_pet may grow either list
    // and a vector that reallocates invalidates its references.
    int32_t charge = 0;
    int32_t box_x = 0;
    int32_t box_y = 0;
    PetId own = 0;
    bool wide = false;
    if (swimmer) {
        const Creature& pet = b.swimming_pets[*swimmer];
        charge = pet.charge;
        box_x = pet.box_x;
        box_y = pet.box_y;
        own = kind_to_pet_id(pet.kind);
        wide = pet.kind == 15;
    } else {
        const Pet& pet = b.pets[*walker];
        charge = pet.charge;
        box_x = pet.box_x;
        box_y = pet.box_y;
        own = static_cast<PetId>(pet.pet_id);
    }
    // Comes before the charge test, so choosing the form the pet already has does nothing, without
    // a buzzer.
    if (target == own) return;
    if (charge > 0) {
        recharging(b, box_x, box_y, wide);
        return;
    }

    play_sound_guarded(b, 28, kSoundGrow);
    const size_t swimmers_before = b.swimming_pets.size();
    spawn_pet(b, target, IPoint{box_x, box_y}, true);
    // The target may belong to either list, so growth of this one shows whether the new pet swims.
    // Without that check, back() below could pick an unrelated pet or an empty list.
    const bool new_swimmer = b.swimming_pets.size() > swimmers_before;
    if (walker) {
        b.pets.erase(b.pets.begin() + static_cast<std::ptrdiff_t>(*walker));
        return;
    }
    // Copied before the erase, because swimming_pet_gone and the carry-over below still need the
    // old pet's fields.
    const Creature old = b.swimming_pets[*swimmer];
    b.swimming_pets.erase(b.swimming_pets.begin() + static_cast<std::ptrdiff_t>(*swimmer));
    swimming_pet_gone(b, old);
    // For these two changes the punch count and tiredness carry over, so a pet tired from punching
    // can't get rid of it by changing form. Any other change keeps the values the new pet was
    // spawned with.
    const bool keeps_rest = (old.kind == 16 && target == 23) || (old.kind == 20 && target == 19);
    if (keeps_rest && new_swimmer) {
        Creature& fresh = b.swimming_pets.back();
        fresh.punch_count = old.punch_count;
        fresh.tired = old.tired;
    }
}

// Clears board-wide flags that would otherwise outlive the pet that set them. It must run for any
// swimming pet that is removed, with a copy of its last state.
void swimming_pet_gone(Board& b, const Creature& old) {
    if (old.kind == 6) b.singing = false;
    if (old.kind == 7 && old.active) b.attractor_on = 0;
}

namespace {

// A click takes the coin or pearl: it is marked where it lies and flies off.
void take(Coin& coin) {
    coin.click_mark = 1;
    coin.click_x = whole_pixel(coin.x);
    coin.click_y = whole_pixel(coin.y);
    // The coin stays in its list, so indices remain valid; this mark is what makes coin_at and the
    // pearl search pass over it from now on.
    coin.collected = 1;
}

}  // namespace

void collect_coin(Board& b, size_t index) {
    if (index >= b.coins.size()) return;
    take(b.coins[index]);
    play_event_sound(b, b.coins[index].kind);
}

void collect_pearl(Board& b, size_t index) {
    if (index >= b.pearls_and_texts.size()) return;
    take(b.pearls_and_texts[index]);
    // Every pet with id 1 is told that a pearl was taken, whichever pearl it was.
    for (Pet& pet : b.pets) {
        if (pet.pet_id == 1) pet.pearl_taken = 1;
    }
    play_sound_guarded(b, 37, kSoundPearl);
}

// --- Sounds -----------------------------------------------------------------

bool take_sound_guard(Board& b, int32_t slot, int32_t window) {
    if (slot < 0 || slot >= SOUND_GUARD_SLOTS) return false;
    int32_t& last = b.sound_guards[static_cast<size_t>(slot)];
    if (static_cast<int64_t>(b.tick) - static_cast<int64_t>(last) < window) return false;
    last = b.tick;
    return true;
}

void play_sound_guarded(Board& b, int32_t slot, SoundId sound, int32_t window) {
    if (take_sound_guard(b, slot, window)) b.sounds.push_back(SoundRequest{1.0, sound});
}

void play_event_sound(Board& b, int32_t kind) {
    switch (kind) {
        case 4: case 5: case 11: case 12:
            play_sound_guarded(b, 16, kSoundDiamond);
            return;
        case 6: case 13:
            // Uses the same slot 37 as collect_pearl, so the two together sound once per window.
            play_sound_guarded(b, 37, kSoundPearl);
            return;
        case 7: case 14:
            play_sound_guarded(b, 60, kSoundTreasure);
            return;
        case 1: case 2: case 3: case 8: case 9: case 10: case 17:
            // The variant is drawn only after the guard agrees, so a muted sound uses up no random
            // number. Unlike the shot sounds, the guard's outcome here does affect the later
            // draws.
            if (take_sound_guard(b, 38)) {
                const auto variant = static_cast<SoundId>(vexo::mt_next(b.rng_a) & 3u);
                b.sounds.push_back(SoundRequest{1.0, static_cast<SoundId>(kSoundPoints + variant)});
            }
            return;
        default:
            return;
    }
}

void play_chomp(Board& b) {
    constexpr SoundId kSoundChomp = 21;  // 21, 22
    constexpr int32_t kGuardChomp = 13;
    if (!take_sound_guard(b, kGuardChomp)) return;
    // One draw in three gives the second sound. As above, nothing is drawn when the guard refuses.
    const SoundId sound = vexo::mt_next_below(b.rng_a, 3) == 0 ? kSoundChomp + 1 : kSoundChomp;
    b.sounds.push_back(SoundRequest{1.0, sound});
}

void play_slurp(Board& b) {
    constexpr SoundId kSoundSlurp = 1;  // 1, 2, 3
    constexpr int32_t kGuardSlurp = 50;
    if (!take_sound_guard(b, kGuardSlurp)) return;
    const uint32_t r = vexo::mt_next_below(b.rng_a, 5);
    // Of the five possible draws, 0 gives sound 3, 1 gives sound 2, and the other three give sound
    // 1.
    const SoundId sound = r == 0 ? kSoundSlurp + 2 : r == 1 ? kSoundSlurp + 1 : kSoundSlurp;
    b.sounds.push_back(SoundRequest{1.0, sound});
}

void sneeze_postpone(Board& b) {
    // Half the calls end here. The draws in this function come from rng_b, so a sneeze leaves the
    // sequence of rng_a untouched.
    if (vexo::mt_next_below(b.rng_b, 100) >= 50) return;
    uint32_t sneezers = 0;
    for (const Creature& pet : b.swimming_pets) {
        if (pet.kind != 18) continue;
        sneezers += 1;
        // The values are dropped; the calls only move rng_b on, by ten draws for each pet of kind
        // 18, and later by one more for each of up to five of them.
        for (int i = 0; i < 10; ++i) vexo::mt_next_below(b.rng_b, 21);
    }
    play_sound_guarded(b, 10, kSoundBubbles);
    for (uint32_t i = 0; i < std::min<uint32_t>(sneezers, 5); ++i) vexo::mt_next_below(b.rng_b, 150);
    // Sets the countdown outright instead of adding to it, so the result is the same however much
    // time was left.
    b.attack_countdown = 635;
    b.music_cue = MusicCue::AliensGone;
    show_message(b.hint_line, b.hints_shown, MSG_SNEEZE, false, -1);
}

}  // namespace finwhirl
