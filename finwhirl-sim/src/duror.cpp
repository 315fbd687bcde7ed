/*
 * Moves a board's swimming pets through one tick and carries out what they ask for.
 * swimming_pet_pass takes the pets in order: it builds a view of the board, swimming_pet_tick
 * picks a step by kind, and that step changes the Creature and fills a PetAction without touching
 * the board's lists. apply_pet_action then makes the changes on the board. Indices in an action
 * refer to the lists as viewed, so an action must be applied before anything else alters them, and
 * the view must be rebuilt for the next pet. Random draws are part of the behaviour: their number
 * and order must stay as they are.
 */
#include "finwhirl/duror.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

// As a pace threshold this can never be exceeded, so cycle_step advances by 1 whatever the pet's
// pace.
constexpr int32_t kNoPaceBonus = std::numeric_limits<int32_t>::max();

// The bounds passed here are 100 at most, so the narrowing to a signed value loses nothing.
int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

// The length of a whole-pixel difference vector: the root taken in single
// precision of the integer sum of squares, truncated.
int32_t pixel_distance(int64_t dx, int64_t dy) {
    // With both differences held to 32 bits, a square is at most 2^62 and the sum at most 2^63.
    // That sum fits the unsigned type but not the signed one, which is why the squares are
    // converted before they are added.
    dx = std::clamp<int64_t>(dx, std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max());
    dy = std::clamp<int64_t>(dy, std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max());
    const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    // For example, 30 across and 40 down give 2500 and a distance of 50, while 3 and 3 give 18 and
    // a distance of 4.
    return whole_pixel(static_cast<double>(std::sqrt(static_cast<float>(sum))));
}

// The pet's centre comes from its exact position, while its targets are measured from their
// whole-pixel boxes.
double centre_x(const Creature& pet) { return pet.x + 40.0; }
double centre_y(const Creature& pet) { return pet.y + 40.0; }

// The truncated difference from the pet's centre to a whole-pixel point.
int32_t gap(double from, int64_t to) { return whole_pixel(from - static_cast<double>(to)); }

// The distance from the pet's centre to a whole-pixel centre.
int32_t distance_to(const Creature& pet, int64_t cx, int64_t cy) {
    return pixel_distance(gap(centre_x(pet), cx), gap(centre_y(pet), cy));
}

// A centre lying less than `reach` from the pet's centre in both directions.
bool within(const Creature& pet, int64_t cx, int64_t cy, double reach) {
    // This is a square, not a circle, and its edge is outside: with a reach of 20, a centre 19
    // away both ways is within, one exactly 20 away across is not.
    return std::fabs(static_cast<double>(cx) - centre_x(pet)) < reach &&
           std::fabs(static_cast<double>(cy) - centre_y(pet)) < reach;
}

// The entry of `list` nearest to the pet among those `eligible`, by its
// centre at its box plus `offset`; searched from a best of 10000, the
// earliest entry winning a tie.
template <class T, class Eligible>
std::optional<size_t> nearest(const Creature& pet, std::span<const T> list, int64_t offset,
                              Eligible eligible) {
    // Stays empty for an empty list, when nothing is eligible, and also when the eligible entries
    // all lie 10000 or more away. Callers must test the result even when they know the list has
    // entries.
    std::optional<size_t> found;
    int32_t best = 10000;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!eligible(i, list[i])) continue;
        const int32_t d = distance_to(pet, int64_t{list[i].box_x} + offset,
                                      int64_t{list[i].box_y} + offset);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// The offset of 80 leads from the corner of an alien's box to its centre.
std::optional<size_t> nearest_alien(const Creature& pet, std::span<const Alien> aliens) {
    return nearest(pet, aliens, 80, [](size_t, const Alien&) { return true; });
}

// The limit is tested before the step, so the result can pass it by less than one step. With a
// step of 2.5 and a limit of 9, a speed of 7.5 still becomes 10 and then stays there.
void raise(double& v, double step, double below_limit) {
    if (v < below_limit) v += step;
}

// The mirror of raise, for leftward and upward speeds: the limit is the lowest value from which no
// further step is taken.
void lower(double& v, double step, double above_limit) {
    if (v > above_limit) v -= step;
}

// Steps that chase something call this with each change of speed; cycle_step reads the pace to
// decide how fast the swimming cells run.
void pace_up(Creature& pet) {
    if (pet.pace < 5) pet.pace += 1;
}

// --- Shared pieces of the steps -------------------------------------------

void countdowns(Creature& pet) {
    // These timers rest at 0. The test is for non-zero, so a negative value would go on falling;
    // they must be set to 0 or more.
    if (pet.pose_hold != 0) pet.pose_hold -= 1;
    if (pet.pet_countdown != 0) pet.pet_countdown -= 1;
    if (pet.near_food != 0) pet.near_food -= 1;
}

// The idle swimming pattern, on generators made afresh for this one call and
// with the drop-in damping held off. A fresh generator is a copy of one
// seeded once: the same state, without seeding two generators for every pet
// at every tick.
void idle_swimming(Creature& pet) {
    // A gliding pet keeps the velocity it has.
    if (pet.swim_mode == SWIM_GLIDE) return;
    static const vexo::MersenneTwister fresh = vexo::mt_seed(0);
    // Both copies start from the same state on each call, so the outcome of swim_step depends on
    // the pet and not on earlier pets. The board's own generators are not advanced by idle
    // swimming.
    vexo::MersenneTwister first = fresh;
    vexo::MersenneTwister second = fresh;
    // sink_damping spends sink_time later in the step, so the value is put back as it was;
    // whatever swim_step might store there is dropped.
    const int32_t sink_time = pet.sink_time;
    pet.sink_time = 0;
    swim_step(pet, first, second);
    pet.sink_time = sink_time;
}

// Now and then a new swimming pattern: one draw below 10, and when it is 0
// and `allowed`, the pattern 1 to 9.
void pattern_chance(Creature& pet, vexo::MersenneTwister& rng, bool allowed = true) {
    // The timer restarts whether or not a new pattern comes up, so a failed chance means waiting
    // for the next one.
    pet.mode_timer = 0;
    // The draw stands before allowed in the test, so it is taken even when a change is not
    // permitted. The second draw, 0 to 8 raised to 1 to 9, is taken only when the pattern does
    // change.
    if (below(rng, 10) == 0 && allowed) pet.swim_mode = below(rng, 9) + 1;
}

void idle_timers(Creature& pet, vexo::MersenneTwister& rng) {
    // Steps that chase test swim_timer for more than 4 before this raises it. A reset to 0
    // therefore leaves 1 at the end of the same tick, and the next change of speed comes five
    // ticks later.
    pet.swim_timer += 1;
    pet.mode_timer += 1;
    if (pet.mode_timer >= 21) pattern_chance(pet, rng);
}

void sink_damping(Creature& pet) {
    if (pet.sink_time != 0) {
        // While sink_time runs, vertical speed loses a tenth per tick: ten ticks leave about 35
        // percent of it.
        pet.vy *= 0.9;
        pet.sink_time -= 1;
    }
}

// The sideways push of a punch; a punched transformed pet is set to turn
// back, in the pose it has at this moment.
void push_drift(Creature& pet) {
    if (pet.push_time == 0) return;
    // The push shrinks before it is applied. A push of 15 moves the pet 13.5 pixels on the first
    // tick and about 134 over 50 ticks; a push of 10 gives about 90, unless an edge stops it.
    pet.push *= 0.9;
    pet.push_time -= 1;
    pet.x += pet.push;
    // sweep sets push_time to 50, so this is first reached on the tenth pushed tick, when the
    // count falls to 40. swimming_pet_tick then acts on revert_due within the same tick.
    if (transformed_pet(pet) && pet.push_time <= 40) {
        pet.charge = 0;
        pet.revert_due = 1;
        // Taken in the middle of the step: x already holds this tick's push, but sinking, the
        // bounds and the pet's own velocity have not been applied. The box is still the one from
        // before the move.
        pet.snapshot = Pose{pet.x, pet.y, pet.vx, pet.vy, pet.box_x, pet.box_y};
    }
}

void sinking(Creature& pet) {
    // The sink is chosen by an exact match of vx: 0 gives a full pixel divided by speed, 3 gives a
    // quarter. Other values, -1 and 0.5 among them, leave y alone.
    if (pet.vx == 0.0) {
        pet.y += 1.0 / pet.speed;
    } else if (pet.vx == 1.0) {
        pet.y += 0.75 / pet.speed;
    } else if (pet.vx == 2.0) {
        pet.y += 0.5 / pet.speed;
    } else if (pet.vx == 3.0) {
        pet.y += 0.25 / pet.speed;
    }
}

void bounds_and_edges(Creature& pet) {
    // Should the limits ever cross, the lower one wins, because it is applied last.
    pet.x = std::max(std::min(pet.x, static_cast<double>(pet.x_max)),
                     static_cast<double>(pet.x_min));
    pet.y = std::max(std::min(pet.y, static_cast<double>(pet.y_max)),
                     static_cast<double>(pet.y_min));
    // Braking takes 0.1 only from a speed greater than 0.1, so it can slow the pet near an edge
    // but not reverse it, and does not by itself start a turn. The braking line on the left is a
    // fixed x of 15, on the right it follows x_max.
    if (pet.vx > 0.1 && pet.x > static_cast<double>(pet.x_max) - 5.0) pet.vx -= 0.1;
    if (pet.vx < -0.1 && pet.x < 15.0) pet.vx += 0.1;
}

// A turn that starts when vx goes against facing, or one that runs. True
// while it is still running (the cell shows the turn).
bool turning(Creature& pet) {
    // The sign of the count tells the direction of the turn, and it runs towards 0 from either
    // side. face_and_move must follow in the same tick: it brings facing into line with vx, and
    // without that the turn would start again at 20 on each tick.
    int32_t t = pet.turn;
    if (pet.vx < 0.0 && pet.facing > 0.0) {
        t = 20;
    } else if (pet.vx > 0.0 && pet.facing < 0.0) {
        t = -20;
    }
    if (t == 0) return false;
    t += t > 0 ? -1 : 1;
    pet.turn = t;
    if (t != 0) {
        // A new turn drops from 20 to 19 at once, which gives cell 0; a count of 10 gives cell 4
        // and a count of 1 gives cell 9. That makes 19 ticks of turning.
        pet.cell = 9 - std::abs(t) / 2;
        return true;
    }
    // The tick that ends a turn closes the mouth and returns false, so the caller draws a normal
    // cell straight away.
    pet.mouth = 0;
    return false;
}

void cycle_step(Creature& pet, int32_t divisor, int32_t cycle_limit, int32_t pace_threshold) {
    // The limit and divisor are chosen together: 19 with 2, 39 with 4, 59 with 6 and 79 with 8 all
    // yield cells 0 to 9.
    pet.swim_cycle += pet.pace > pace_threshold ? 2 : 1;
    // The wrap goes to 0 and drops any overshoot: with a limit of 19, a double step from 19
    // reaches 21 and becomes 0, not 1.
    if (pet.swim_cycle > cycle_limit) pet.swim_cycle = 0;
    pet.cell = pet.swim_cycle / divisor;
}

void move(Creature& pet) {
    // Speed is a divisor, so a larger value makes a slower pet, and it must not be 0. The box is
    // refreshed last so that it agrees with the new position.
    pet.x += pet.vx / pet.speed;
    pet.y += pet.vy / pet.speed;
    refresh_box(pet);
}

void face_and_move(Creature& pet) {
    // Facing takes the value of vx, not just its sign. A pet at rest keeps its last direction, and
    // a facing of 0 is left as it is.
    if (pet.facing != 0.0 && pet.vx != 0.0 && pet.facing != pet.vx) pet.facing = pet.vx;
    move(pet);
}

// While the mouth is open it counts down and is the cell; true when it was.
bool mouth_cell(Creature& pet) {
    // A mouth set to 10 shows cells 9 down to 0 over ten ticks; the last of them still returns
    // true.
    if (pet.mouth <= 0) return false;
    pet.mouth -= 1;
    pet.cell = pet.mouth;
    return true;
}

// The production timer, which stands while aliens attack: true when the
// product is due (the timer then starts again).
bool production_due(Creature& pet) {
    // Asking also counts, so this must be called at most once a tick, and after the test for
    // aliens: that test failing first is what makes the timer stand.
    pet.coin_timer += 1;
    if (pet.coin_timer < pet.coin_interval) return false;
    pet.coin_timer = 0;
    return true;
}

// A whole-pixel point, held to the 32-bit range.
IPoint point(int64_t x, int64_t y) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return IPoint{static_cast<int32_t>(std::clamp(x, lo, hi)),
                  static_cast<int32_t>(std::clamp(y, lo, hi))};
}

IPoint box_plus(IPoint box, int32_t dx, int32_t dy) {
    // The sums are made in 64 bits, so a box near the end of the 32-bit range is clamped by point
    // instead of overflowing.
    return point(int64_t{box.x} + dx, int64_t{box.y} + dy);
}

// --- Pets that produce, signal and punch ----------------------------------

void zezor_step(PetAction& action, Creature& pet, const PetViews& views,
                vexo::MersenneTwister& rng) {
    // The box from the start of the step fixes where the baby appears. This step does not move the
    // pet: for kind 3, apply_pet_action finishes with pregnancy_step, which does so after the
    // number of guppies is up to date.
    const IPoint box{pet.box_x, pet.box_y};
    pet_idle_swim(pet, rng);
    if (views.aliens.empty() && production_due(pet)) action.birth = box_plus(box, 7, 25);
}

void daro_step(PetAction& action, Creature& pet, const PetViews& views,
               vexo::MersenneTwister& rng) {
    const IPoint box{pet.box_x, pet.box_y};
    countdowns(pet);
    idle_swimming(pet);
    idle_timers(pet, rng);
    // The coin leaves from the box as it was before this tick's movement.
    if (views.aliens.empty() && production_due(pet)) action.drop_coin = box_plus(box, 15, 10);
    pet_motion(pet);
    turn_step(pet);
    if (pet.mouth == 0 && pet.turn == 0) {
        // The cells run up and back: cycles 0 to 9 give cells 0 to 9, then 10 gives 9 again and 19
        // gives 0.
        pet.cell = pet.swim_cycle < 10 ? pet.swim_cycle : 19 - pet.swim_cycle;
    }
    move(pet);
}

void vozo_step(PetAction& action, Creature& pet, const PetViews& views,
               vexo::MersenneTwister& rng) {
    const IPoint box{pet.box_x, pet.box_y};
    pet_idle_swim(pet, rng);
    if (views.aliens.empty()) {
        pet.coin_timer += 1;
        if (pet.coin_timer >= pet.coin_interval) {
            bool throws = false;
            if (views.zozizode_present) {
                // With a ZOZIZODE about, every other due tick throws even
                // without hungry fish; meals counts the due ticks.
                const int32_t old = pet.meals;
                // Without hungry guppies, a pet that starts with meals at 0 lets the first due
                // tick pass and restarts its timer, then throws on the second, when the old count
                // is 1.
                pet.meals += 1;
                if (views.hungry_guppy || old % 2 != 0) {
                    throws = true;
                } else {
                    pet.coin_timer = 0;
                }
            } else {
                // When no guppy is hungry the timer is not reset here. It stays past the interval,
                // so the food is thrown on the first tick that finds a hungry one.
                throws = views.hungry_guppy;
            }
            if (throws) {
                // Starting below 0 gives the throw ten extra ticks, and lets the step recognise
                // the end of them when the timer reads -1.
                pet.coin_timer = -10;
                // Side 1 is left and 2 is right; apply_pet_action turns it into the pellet's
                // horizontal speed and its drift.
                action.throw_food = PetThrow{box_plus(box, 15, 10), pet.vx < 0.0 ? 1 : 2};
            }
        }
    }
    pet_motion(pet);
    if (!turning(pet)) {
        cycle_step(pet, 2, 19, kNoPaceBonus);
        // Nine counted ticks after a throw the swimming cycle is set to its middle, so the next
        // tick continues from cell 5.
        if (pet.coin_timer == -1) pet.swim_cycle = 10;
    }
    face_and_move(pet);
}

void vurod_step(PetAction& action, Creature& pet, const PetViews& views,
                vexo::MersenneTwister& rng) {
    pet_idle_swim(pet, rng);
    if (views.aliens.empty()) {
        pet.coin_timer += 1;
        // Equality sends the signal once a round, a hundred ticks before the end: with an interval
        // of 500 the song starts at 400 and stops at 500. apply_pet_action adds a rising coin on
        // each On, so repeating it would add more.
        if (pet.coin_timer == pet.coin_interval - 100) {
            action.song = PetSwitch::On;
        } else if (pet.coin_timer >= pet.coin_interval) {
            action.song = PetSwitch::Off;
            pet.coin_timer = 0;
        }
    }
    pet_motion(pet);
    if (!turning(pet)) {
        // This must precede the test below, which acts on the cycle having come round to 0 or 1.
        cycle_step(pet, 2, 19, 1);
        if (pet.swim_cycle == 0 || pet.swim_cycle == 1) {
            if (pet.active) {
                pet.active = 0;
            } else if (below(rng, 10) == 0) {
                pet.active = 1;
            }
        }
    }
    face_and_move(pet);
}

// A small guppy that has strayed from the pet (VEZEZAVOD's call).
bool guppy_straying(const Creature& pet, std::span<const Creature> guppies) {
    for (const Creature& g : guppies) {
        // Guppies past stage 1 do not count.
        if (g.stage > 1) continue;
        const double dx = centre_x(pet) - (static_cast<double>(g.box_x) + 40.0);
        const double dy = centre_y(pet) - (static_cast<double>(g.box_y) + 40.0);
        // Both distances must exceed 10, so a guppy straight above the pet, however far, does not
        // count as straying.
        if (std::fabs(dx) > 10.0 && std::fabs(dy) > 10.0) return true;
    }
    return false;
}

void vezezavod_step(PetAction& action, Creature& pet, const PetViews& views,
                    vexo::MersenneTwister& rng) {
    countdowns(pet);
    const bool aliens = !views.aliens.empty();
    // A positive timer with active set is a running call; with active clear it is the rest after
    // one. The branches below work from the value before this tick's countdown.
    const int32_t t = pet.coin_timer;
    bool calling = false;
    bool settled = false;
    if (t < 1 && !pet.active) {
        // The call begins on the tick that first sees aliens, and settled keeps the second half
        // from handling that tick again.
        if (aliens) {
            pet.active = 1;
            pet.coin_timer = pet.coin_interval;
            action.attract = PetSwitch::On;
            settled = true;
        }
    } else if (t < 1) {
        // The call does not end because its timer ran out; a straying guppy merely winds the timer
        // up again. It ends below, when the aliens are gone.
        if (guppy_straying(pet, views.guppies)) pet.coin_timer = 100;
        calling = true;
    } else {
        pet.coin_timer -= 1;
        calling = pet.active != 0;
    }
    if (!settled) {
        if (aliens) {
            // On is sent again on each tick of the attack because apply_pet_action also takes the
            // attractor's position from the pet, which keeps moving.
            action.attract = PetSwitch::On;
            if (!calling) {
                pet.active = 1;
                // Aliens that arrive during the 30-tick rest start a new call at once, without
                // waiting for the rest to end.
                pet.coin_timer = pet.coin_interval;
            }
        } else if (calling) {
            pet.active = 0;
            pet.coin_timer = 30;
            action.attract = PetSwitch::Off;
        }
    }
    idle_swimming(pet);
    idle_timers(pet, rng);
    pet_motion(pet);
    turn_step(pet);
    move(pet);
}

void zidivez_step(PetAction& action, Creature& pet, const PetViews& views,
                  vexo::MersenneTwister& rng) {
    (void)action;
    (void)views;
    pet_idle_swim(pet, rng);
    // A slow cycle: the ten cells take 80 ticks, or 40 when the pace is above 1.
    pet_animate(pet, 8, 79, 1);
}

void diziveza_step(PetAction& action, Creature& pet, const PetViews& views,
                   vexo::MersenneTwister& rng) {
    const IPoint box{pet.box_x, pet.box_y};
    pet_idle_swim(pet, rng);
    if (views.aliens.empty() && production_due(pet)) action.drop_bomb = box_plus(box, 15, 10);
    pet_animate(pet, 6, 59, 2);
}

void ridov_step(PetAction& action, Creature& pet, const PetViews& views,
                vexo::MersenneTwister& rng) {
    (void)action;
    countdowns(pet);
    if (!views.aliens.empty()) {
        const std::optional<size_t> near = nearest_alien(pet, views.aliens);
        if (near && pet.swim_timer > 4) {
            pet.swim_timer = 0;
            // The bands in which the pet goes up or down overlap from 261 to 299, and up is tried
            // first. With an alien there, vy falls to -8, and the next change adds 2 again, so it
            // swings between -8 and -6. Across, the same holds from 291 to 329.
            const Alien& a = views.aliens[*near];
            const int64_t ax = int64_t{a.box_x} + 80;
            const int64_t ay = int64_t{a.box_y} + 80;
            // Away from the alien, to the far side of the tank.
            if (ay > 260 && pet.vy > -8.0) {
                pet.vy -= 2.0;
            } else if (ay <= 299 && pet.vy < 8.0) {
                pet.vy += 2.0;
            }
            if (ax > 290 && pet.vx > -8.0) {
                pet.vx -= 2.0;
            } else if (ax <= 329 && pet.vx < 8.0) {
                pet.vx += 2.0;
            }
        }
    } else {
        idle_swimming(pet);
    }
    idle_timers(pet, rng);
    pet_animate(pet, 2, 19, 1);
}

void dero_step(PetAction& action, Creature& pet, const PetViews& views,
               vexo::MersenneTwister& rng) {
    // A request, not a change: apply_pet_action then reveals the whole shop, not just the item
    // that was found hidden.
    action.sonar = views.shop_unrevealed;
    pet_idle_swim(pet, rng);
    pet_animate(pet, 2, 19, 1);
}

void zuz_step(PetAction& action, Creature& pet, const PetViews& views,
              vexo::MersenneTwister& rng) {
    pet_idle_swim(pet, rng);
    if (views.aliens.empty()) {
        // The timer keeps rising past the interval: the ZUZ stays ready for
        // the presses that discharge it.
        pet.coin_timer += 1;
        // Equality makes the hum sound once, as the timer passes the interval, although the timer
        // goes on rising.
        if (pet.coin_timer == pet.coin_interval) action.hum = true;
    }
    sink_damping(pet);
    // Clamped after the damping and before the edges, so that whatever the swimming pattern chose,
    // the pet drifts up or down by at most half a pixel divided by speed.
    pet.vy = std::clamp(pet.vy, -0.5, 0.5);
    // It floats without sinking, but a punch still pushes it aside and wears
    // off, so that it can be punched again.
    push_drift(pet);
    bounds_and_edges(pet);
    if (!turning(pet)) cycle_step(pet, 2, 19, kNoPaceBonus);
    face_and_move(pet);
}

void revovo_step(PetAction& action, Creature& pet, const PetViews& views,
                 vexo::MersenneTwister& rng) {
    (void)action;
    (void)views;
    pet_idle_swim(pet, rng);
    pet_animate(pet, 2, 19, 1);
}

void revevevorer_step(PetAction& action, Creature& pet, const PetViews& views,
                       vexo::MersenneTwister& rng) {
    const IPoint box{pet.box_x, pet.box_y};
    countdowns(pet);
    idle_swimming(pet);
    pet.swim_timer += 1;
    pet.mode_timer += 1;
    // In the lowest 50 pixels the pet gets its chance of a new pattern on each tick instead of
    // waiting 21, which helps it leave the bottom.
    if (pet.mode_timer >= 21 || pet.y > static_cast<double>(pet.y_max) - 50.0) {
        pattern_chance(pet, rng);
    }
    if (views.aliens.empty() && production_due(pet)) action.spit_pellet = box_plus(box, 15, 10);
    // A transforming pet has its glow raised by swimming_pet_tick, so it is left out here to keep
    // it from rising twice a tick.
    if (pet.glow < 20 && !pet.transforming) pet.glow += 1;
    pet_animate(pet, 2, 19, 1);
}

// The glove's reach beyond its base by the punch's remaining time.
int32_t glove_reach(int32_t glove_time) {
    // The time counts down, so the reach grows in steps: none down to 26, 30 pixels from 25 to 21,
    // then 60.
    if (glove_time >= 26) return 0;
    if (glove_time >= 21) return 30;
    return 60;
}

void zirazi_step(PetAction& action, Creature& pet, const PetViews& views,
                 vexo::MersenneTwister& rng) {
    (void)views;
    countdowns(pet);
    // The glove does nothing until the mouth count has come down to 35, which covers the first
    // part of the wind-up.
    if (pet.pet_state && pet.mouth <= 35) {
        Glove& glove = *pet.pet_state;
        const bool right = glove.direction == 1;
        // With the pet's box at 100 and so its centre at 140, the glove starts at 80 for a punch
        // to the right and at 40 for one to the left.
        glove.glove_x = box_plus(IPoint{pet.box_x, pet.box_y}, right ? -20 : -60, 0).x;
        glove.glove_y = pet.box_y;
        glove.glove_time -= 1;
        if (glove.glove_time <= 0) {
            // This destroys the object that glove refers to, so nothing after it may use that
            // name.
            pet.pet_state.reset();
        } else {
            if (glove.glove_latch > 0) glove.glove_latch -= 1;
            // The punch strikes only while 13 ticks or more remain; after that the glove is merely
            // carried until its time is up.
            if (glove.glove_time >= 13) {
                const int64_t reach = glove_reach(glove.glove_time);
                // The two sides mirror each other: from a box at 100 with a reach of 30, the right
                // glove strikes at 80 + 80 + 30 = 190 and the left at 40 + 80 - 30 = 90, both 50
                // pixels from the pet's centre.
                const int64_t x = int64_t{glove.glove_x} + 80 + (right ? reach : -reach);
                const int64_t y = int64_t{pet.box_y} + 40;
                action.sweep = point(x, y);
            }
        }
    }
    if (pet.tired != 0) pet.tired -= 1;
    if (pet.act_anim != 0) pet.act_anim -= 1;
    idle_swimming(pet);
    pet.swim_timer += 1;
    pet.mode_timer += 1;
    // A tired pet still takes the draw but keeps its pattern.
    if (pet.mode_timer >= 21) pattern_chance(pet, rng, pet.tired == 0);
    pet_motion(pet);

    // While it holds the glove it never turns about.
    if (pet.pet_state) {
        // With vx at 0, neither turning nor face_and_move sees a reversal, so the pet goes on
        // facing the way the glove points.
        if ((pet.vx < 0.0 && pet.facing > 0.0) || (pet.vx > 0.0 && pet.facing < 0.0)) pet.vx = 0.0;
    }
    if (!turning(pet)) {
        if (pet.mouth > 0) {
            // The old count is used for the cell, so a mouth at 1 still shows the last cell of the
            // return.
            const int32_t m = pet.mouth;
            pet.mouth -= 1;
            if (m > 30) {
                // A count of 40 gives cell 0 and 31 gives cell 4; the punch holds 4, and the
                // return runs from 4 at count 10 to 0 at count 1.
                pet.cell = 9 - (m - 21) / 2;  // the wind-up
            } else if (m >= 11) {
                pet.cell = 4;  // the punch
            } else {
                pet.cell = (m - 1) / 2;  // back
            }
        } else {
            pet.swim_cycle += pet.pace < 2 ? 1 : 2;
            if (pet.swim_cycle >= 40) pet.swim_cycle = 0;
            const int32_t c = pet.swim_cycle;
            // The cells rise from 0 to 9 over cycles 0 to 19 and fall back to 1 at 37; cycles 38
            // and 39 give 0.
            pet.cell = c <= 19 ? c / 2 : (c <= 37 ? 19 - c / 2 : c / 2 - 19);
        }
    }
    face_and_move(pet);
}

// --- Pets that fight -------------------------------------------------------

void zoro_step(PetAction& action, Creature& pet, const PetViews& views,
               vexo::MersenneTwister& rng) {
    countdowns(pet);
    const bool aliens = !views.aliens.empty();
    // Here coin_timer measures hunger. It rises only while no aliens are about and returns to 0
    // when a guppy is eaten.
    const bool hungry = pet.coin_timer > pet.coin_interval;
    std::optional<size_t> prey;
    int64_t tx = 0;
    int64_t ty = 0;
    // Aliens come before hunger: during an attack the pet leaves guppies alone, even when none of
    // the aliens is near enough to chase.
    if (aliens) {
        prey = nearest_alien(pet, views.aliens);
        if (prey) {
            tx = int64_t{views.aliens[*prey].box_x} + 80;
            ty = int64_t{views.aliens[*prey].box_y} + 80;
        }
    } else if (hungry && !views.guppies.empty()) {
        prey = nearest(pet, views.guppies, 40, [](size_t, const Creature&) { return true; });
        if (prey) {
            tx = int64_t{views.guppies[*prey].box_x} + 40;
            ty = int64_t{views.guppies[*prey].box_y} + 40;
        }
    }
    if (prey) {
        if (pet.swim_timer > 4) {
            pet.swim_timer = 0;
            // The limit is checked before a step of 2.5, so the real top speed can be higher: from
            // rest it goes 2.5, 5, 7.5 and then 10.
            const double limit = aliens ? 9.0 : 8.0;
            const double px = centre_x(pet);
            const double py = centre_y(pet);
            if (px > static_cast<double>(tx)) {
                lower(pet.vx, 2.5, -limit);
            } else if (px < static_cast<double>(tx)) {
                raise(pet.vx, 2.5, limit);
            }
            if (py > static_cast<double>(ty) && pet.vy > -4.0) {
                pet.vy -= 1.5;
            } else if (py < static_cast<double>(ty) && pet.vy < 4.0) {
                pet.vy += 1.5;
            }
            pace_up(pet);
        }
        // The first in reach is bitten; one close to it before that only
        // opens the mouth.
        auto search = [&](auto list, int64_t offset, std::optional<uint64_t>& caught) {
            // The whole list is tried, not just the prey being chased. With the mouth closed, an
            // early entry 25 pixels off opens it and ends the search before a later one within 20
            // is seen; while the mouth is open, such an entry is passed over.
            for (size_t i = 0; i < list.size(); ++i) {
                const int64_t cx = int64_t{list[i].box_x} + offset;
                const int64_t cy = int64_t{list[i].box_y} + offset;
                if (within(pet, cx, cy, 20.0)) {
                    caught = i;
                    return;
                }
                if (within(pet, cx, cy, 30.0) && pet.mouth == 0) {
                    pet.mouth = 10;
                    return;
                }
            }
        };
        if (aliens) {
            search(views.aliens, 80, action.bite);
        } else {
            search(views.guppies, 40, action.eat_guppy);
            // The idle count below still adds 1, so hunger starts again from 1 on the tick of the
            // meal.
            if (action.eat_guppy) pet.coin_timer = 0;
        }
    } else {
        idle_swimming(pet);
    }
    idle_timers(pet, rng);
    if (!aliens) pet.coin_timer += 1;
    pet_motion(pet);
    // The order matters: during a turn the mouth count stands still, and while the mouth moves the
    // swimming cycle does. The end of a turn closes the mouth.
    if (!turning(pet) && !mouth_cell(pet)) cycle_step(pet, 2, 19, 1);
    face_and_move(pet);
}

void rozeziz_step(PetAction& action, Creature& pet, const PetViews& views,
                  vexo::MersenneTwister& rng) {
    const IPoint box{pet.box_x, pet.box_y};
    countdowns(pet);
    if (pet.act_anim != 0) pet.act_anim -= 1;
    idle_swimming(pet);
    idle_timers(pet, rng);
    const bool aliens = !views.aliens.empty();
    if (aliens) {
        // The count climbs to 10 while aliens are present and falls back to 0 when they leave. The
        // values between, 1 to 9, are the cells of the change from one bearing to the other.
        if (pet.alert <= 9) pet.alert += 1;
    } else if (pet.alert > 0) {
        pet.alert -= 1;
    }
    pet.coin_timer += 1;

    bool throws = false;
    // While act_anim runs the pet catches no missiles, but it can still strike whenever its timer
    // passes the interval.
    if (pet.act_anim != 0) {
        if (pet.coin_timer > pet.coin_interval) {
            pet.coin_timer = 0;
            throws = true;
        }
    } else {
        // Catch the missile that is closest to reaching its fish.
        // (Squares in double precision: exact for every distance that can
        // beat the starting best, and no overflow for the others.)
        std::optional<size_t> caught;
        // The square of 10000, the same starting best that nearest uses.
        double best = 100'000'000.0;
        for (size_t i = 0; i < views.missiles.size(); ++i) {
            const ProjectileView& m = views.missiles[i];
            // Skipped are missiles with no marked fish, those still in the early part of their
            // launch, and those another pet has caught.
            if (m.kind != PROJECTILE_MISSILE || !m.fish || m.launch > 10 || m.caught) continue;
            const auto dx = static_cast<double>(int64_t{m.box_x} - m.fish->x);
            const auto dy = static_cast<double>(int64_t{m.box_y} - m.fish->y);
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                caught = i;
            }
        }
        if (caught) {
            // Resetting the timer keeps the pet from striking on the tick of a catch. The index is
            // the missile's place in the board's projectile list.
            action.catch_missile = PetCatch{views.missiles[*caught].index, box_plus(box, 40, 10)};
            pet.coin_timer = 0;
            if (pet.mouth == 0) pet.mouth = 10;
        }
        if (pet.coin_timer > pet.coin_interval) {
            pet.coin_timer = 0;
            pet.act_anim = 50;
            throws = true;
        }
    }
    // The timer has restarted by now whether or not there is an alien to strike, so an idle pet
    // does not save up a blow.
    if (throws && aliens) {
        const auto free = [&](size_t i, const Alien&) {
            // An alien that some projectile already targets is passed over, which spreads the
            // strikes. If all of them are targeted, there is no strike.
            return std::find(views.struck.begin(), views.struck.end(), i) == views.struck.end();
        };
        const std::optional<size_t> target = nearest(pet, views.aliens, 80, free);
        if (target) {
            // The blow starts 40 pixels into the box when the pet moves right or rests, and at its
            // left edge when it moves left.
            const IPoint from{pet.vx >= 0.0 ? box_plus(box, 40, 0).x : box.x, box.y};
            action.strike = PetStrike{from, *target};
            pet.mouth = 10;
        }
    }

    pet_motion(pet);
    if (!turning(pet)) {
        // At 0 and at 10 the change is complete, and the mouth or the swimming cycle supplies the
        // cell.
        if (pet.alert >= 1 && pet.alert <= 9) {
            pet.cell = pet.alert;
        } else if (!mouth_cell(pet)) {
            cycle_step(pet, 4, 39, 1);
        }
    }
    face_and_move(pet);
}

// --- Pets that collect -----------------------------------------------------

// VUVIZO's horizontal gap: a target within 15 pixels across counts as 50
// away across.
int32_t vuvizo_gap(double from, int64_t to) {
    const int32_t d = gap(from, to);
    // The square is below 250 up to a gap of 15. So a coin 5 across and 100 down counts as 50
    // across, a distance of 111, and loses to one 60 across and 80 down, at 100.
    return int64_t{d} * d < 250 ? 50 : d;
}

// Kind 17 is what apply_pet_action creates for drop_bomb, so a pet's bomb is not carried up as a
// coin.
bool liftable_coin(const Coin& c) { return !c.collected && c.kind != 17 && c.kind != 18; }

void vuvizo_step(PetAction& action, Creature& pet, const PetViews& views,
                 vexo::MersenneTwister& rng) {
    countdowns(pet);
    const bool aliens = !views.aliens.empty();
    if (!views.coins.empty() || !views.food.empty()) {
        // As speed is a divisor, 0.5 doubles the pet's movement while it has something to fetch;
        // the 1.8 used otherwise cuts it to a little over half.
        pet.speed = 0.5;
        std::optional<IPoint> target;
        int32_t best = 10000;
        const bool pellets = !aliens && !views.food.empty();
        if (pellets) {
            for (const FoodPellet& f : views.food) {
                const int32_t dx = vuvizo_gap(centre_x(pet), int64_t{f.box_x} + 20);
                const int32_t dy = gap(centre_y(pet), int64_t{f.box_y} + 20);
                const int32_t d = pixel_distance(dx, dy);
                // Pellets thrown sideways by a pet have a drift, and those spat have an origin;
                // neither kind is chosen as a target.
                if (f.drift == 0 && f.origin == 0 && d < best) {
                    best = d;
                    target = IPoint{f.box_x, f.box_y};
                }
            }
        }
        // The best distance carries over from the pellets, so a coin must be strictly nearer than
        // the best pellet to replace it.
        for (const Coin& c : views.coins) {
            if (!liftable_coin(c)) continue;
            const int32_t dx = vuvizo_gap(centre_x(pet), int64_t{c.box_x} + 36);
            const int32_t dy = gap(centre_y(pet), int64_t{c.box_y} + 36);
            const int32_t d = pixel_distance(dx, dy);
            if (d < best) {
                best = d;
                target = IPoint{c.box_x, c.box_y};
            }
        }
        if (target) {
            if (pet.swim_timer > 4) {
                pet.swim_timer = 0;
                const double cx = centre_x(pet);
                const double cy = centre_y(pet);
                const double tx = target->x;
                const double ty = target->y;
                // For a coin with its box at 100, the centre is at 136. From 160 the pet gains
                // speed to the left by 0.5, from 150 by 0.1, and from 140 it stops, unless it is
                // already closing in at 0.3 or more. This keeps it from swinging past the coin.
                if (cx > tx + 54.0) {
                    lower(pet.vx, 0.5, -2.3);
                } else if (cx < tx + 18.0) {
                    raise(pet.vx, 0.5, 2.3);
                } else if (cx > tx + 44.0) {
                    lower(pet.vx, 0.1, -1.3);
                } else if (cx < tx + 28.0) {
                    raise(pet.vx, 0.1, 1.3);
                } else if ((cx > tx + 36.0 && pet.vx > -0.3) || (cx < tx + 36.0 && pet.vx < 0.3)) {
                    pet.vx = 0.0;
                }
                if (cy > ty + 42.0) {
                    lower(pet.vy, 0.6, -2.0);
                } else if (cy < ty + 30.0) {
                    raise(pet.vy, 1.0, 3.0);
                } else if (cy > ty + 36.0) {
                    lower(pet.vy, 0.3, -2.0);
                } else if (cy < ty + 36.0) {
                    raise(pet.vy, 0.5, 3.0);
                }
            }
            // Anything in reach is lifted, not just the target, but at most one coin a tick: the
            // action holds a single index.
            for (size_t i = 0; i < views.coins.size(); ++i) {
                const Coin& c = views.coins[i];
                if (liftable_coin(c) &&
                    within(pet, int64_t{c.box_x} + 36, int64_t{c.box_y} + 36, 30.0)) {
                    action.lift_coin = PetLift{i, whole_pixel(pet.y - 25.0)};
                    break;
                }
            }
            if (pellets) {
                for (size_t i = 0; i < views.food.size(); ++i) {
                    const FoodPellet& f = views.food[i];
                    if (f.drift == 0 &&
                        within(pet, int64_t{f.box_x} + 20, int64_t{f.box_y} + 20, 30.0)) {
                        action.lift_pellet = PetLift{i, whole_pixel(pet.y - 30.0)};
                        break;
                    }
                }
            }
        } else {
            // There are coins or pellets, but none it can fetch. It slows down and keeps its
            // velocity, since idle_swimming is not called here.
            pet.speed = 1.8;
        }
    } else {
        pet.speed = 1.8;
        idle_swimming(pet);
    }
    idle_timers(pet, rng);
    pet_animate(pet, 4, 39, 1);
}

void ridid_step(PetAction& action, Creature& pet, const PetViews& views,
                vexo::MersenneTwister& rng) {
    countdowns(pet);
    if (!views.corpses.empty()) {
        const auto fresh = [](size_t, const Corpse& c) { return c.life > 95; };
        const std::optional<size_t> target = nearest(pet, views.corpses, 40, fresh);
        // With corpses present but none fresh enough, the pet neither steers nor swims idly; it
        // goes on with the velocity it has.
        if (target) {
            if (pet.swim_timer > 4) {
                pet.swim_timer = 0;
                const double tx = static_cast<double>(int64_t{views.corpses[*target].box_x} + 40);
                const double ty = static_cast<double>(int64_t{views.corpses[*target].box_y} + 40);
                const double px = centre_x(pet);
                const double py = centre_y(pet);
                // The step shrinks as the gap closes: 1.0 beyond 4 pixels, 0.1 beyond 2, then
                // 0.05, so that the pet settles over the corpse instead of swinging across it.
                if (px > tx + 4.0) {
                    lower(pet.vx, 1.0, -3.0);
                } else if (px < tx - 4.0) {
                    raise(pet.vx, 1.0, 3.0);
                } else if (px > tx + 2.0) {
                    lower(pet.vx, 0.1, -3.0);
                } else if (px < tx - 2.0) {
                    raise(pet.vx, 0.1, 3.0);
                } else if (px > tx) {
                    lower(pet.vx, 0.05, -3.0);
                } else if (px < tx) {
                    raise(pet.vx, 0.05, 3.0);
                }
                if (py > ty + 3.0) {
                    lower(pet.vy, 0.6, -2.0);
                } else if (py < ty - 3.0) {
                    raise(pet.vy, 1.0, 3.0);
                } else if (py > ty) {
                    lower(pet.vy, 0.3, -2.0);
                } else if (py < ty) {
                    raise(pet.vy, 0.5, 3.0);
                }
                pace_up(pet);
            }
            for (size_t i = 0; i < views.corpses.size(); ++i) {
                const Corpse& c = views.corpses[i];
                // The first fresh corpse in reach is chosen, which need not be the one it swims
                // towards. Asking again on later ticks does no harm, because apply_pet_action
                // starts a revival once.
                if (c.life > 95 &&
                    within(pet, int64_t{c.box_x} + 40, int64_t{c.box_y} + 40, 30.0)) {
                    action.revive = i;
                    break;
                }
            }
        }
    } else {
        idle_swimming(pet);
    }
    idle_timers(pet, rng);
    pet_animate(pet, 2, 19, 1);
}

void zozizode_step(PetAction& action, Creature& pet, const PetViews& views,
                   vexo::MersenneTwister& rng) {
    countdowns(pet);
    bool ready = true;
    if (pet.act_anim != 0) {
        pet.act_anim -= 1;
        // A meal sets act_anim to 45, so the pet ignores food until the tick on which the count
        // reaches 0.
        ready = pet.act_anim == 0;
    }
    std::optional<size_t> target;
    if (views.aliens.empty() && ready && !views.food.empty()) {
        target = nearest(pet, views.food, 20, [](size_t, const FoodPellet&) { return true; });
    }
    if (target) {
        const double px = centre_x(pet);
        const double py = centre_y(pet);
        if (pet.swim_timer > 4) {
            pet.swim_timer = 0;
            const double tx = views.food[*target].box_x;
            const double ty = views.food[*target].box_y;
            // The pellet's centre is 20 pixels into its box. The gap across is closed in steps of
            // 1.0 beyond 8 pixels, 0.1 beyond 4, and 0.05 within that.
            if (px > tx + 28.0) {
                lower(pet.vx, 1.0, -3.0);
            } else if (px < tx + 12.0) {
                raise(pet.vx, 1.0, 3.0);
            } else if (px > tx + 24.0) {
                lower(pet.vx, 0.1, -3.0);
            } else if (px < tx + 16.0) {
                raise(pet.vx, 0.1, 3.0);
            } else if (px > tx + 20.0) {
                lower(pet.vx, 0.05, -3.0);
            } else if (px < tx + 20.0) {
                raise(pet.vx, 0.05, 3.0);
            }
            if (py > ty + 26.0) {
                lower(pet.vy, 0.6, -2.0);
            } else if (py < ty + 14.0) {
                raise(pet.vy, 1.0, 3.0);
            } else if (py > ty + 20.0) {
                lower(pet.vy, 0.3, -2.0);
            } else if (py < ty + 20.0) {
                raise(pet.vy, 0.5, 3.0);
            }
            pace_up(pet);
        }
        for (size_t i = 0; i < views.food.size(); ++i) {
            const double bx = views.food[i].box_x;
            const double by = views.food[i].box_y;
            // The bite is not centred on the pellet: the pet's centre must lie within 15 pixels
            // across, and from less than 20 above to less than 15 below the pellet's centre.
            if (bx + 5.0 < px && px < bx + 35.0 && by < py && py < by + 35.0) {
                action.eat_pellet = i;
                break;
            }
        }
    } else {
        idle_swimming(pet);
    }
    idle_timers(pet, rng);
    pet_animate(pet, 4, 39, 1);
}

}  // namespace

// --- Shared motion -----------------------------------------------------------

void pet_idle_swim(Creature& pet, vexo::MersenneTwister& rng_a) {
    // Chooses velocity and counts timers; the caller still has to apply the motion. A pattern
    // drawn in idle_timers is first swum on the next tick, because idle_swimming has already run.
    countdowns(pet);
    idle_swimming(pet);
    idle_timers(pet, rng_a);
}

void pet_motion(Creature& pet) {
    // The bounds come last so that a push or sinking cannot leave the pet outside them. The pet's
    // own velocity is added later by move, so it may stand past an edge by one tick's travel until
    // the next call.
    sink_damping(pet);
    push_drift(pet);
    sinking(pet);
    bounds_and_edges(pet);
}

void pet_animate(Creature& pet, int32_t divisor, int32_t cycle_limit, int32_t pace_threshold) {
    // Motion runs first because braking at an edge changes vx, which turning then compares with
    // facing; face_and_move comes last because it overwrites facing.
    pet_motion(pet);
    if (!turning(pet)) cycle_step(pet, divisor, cycle_limit, pace_threshold);
    face_and_move(pet);
}

void pregnancy_step(Creature& pet, bool birth, size_t guppies) {
    // The wait for the next baby grows with the number of guppies: 930 ticks below 6, 1230 from 6
    // to 10, and 2000 from 11.
    if (birth) pet.coin_interval = guppies < 6 ? 930 : (guppies < 11 ? 1230 : 2000);
    pet_motion(pet);
    // In the last stretch before a birth the pet stops instead of turning about. With an interval
    // of 930 this holds from a timer of 711.
    if (static_cast<int64_t>(pet.coin_timer) > int64_t{pet.coin_interval} - 220) {
        if ((pet.vx < 0.0 && pet.facing > 0.0) || (pet.vx > 0.0 && pet.facing < 0.0)) pet.vx = 0.0;
    }
    turn_step(pet);
    move(pet);
}

namespace {

// DUROR (kind 2 and every kind outside 3 to 20): chases the nearest alien
// and pokes the first one it touches.
void duror_step(PetAction& action, Creature& pet, const PetViews& views,
                vexo::MersenneTwister& rng_a) {
    countdowns(pet);
    if (!views.aliens.empty()) {
        const std::optional<size_t> near = nearest_alien(pet, views.aliens);
        if (near) {
            // Velocity changes on every fifth tick of a chase, but the touch below is tested on
            // each tick.
            if (pet.swim_timer > 4) {
                pet.swim_timer = 0;
                const Alien& a = views.aliens[*near];
                const double ax = static_cast<double>(int64_t{a.box_x} + 80);
                const double ay = static_cast<double>(int64_t{a.box_y} + 80);
                if (centre_x(pet) > ax && pet.vx > -10.0) {
                    pet.vx -= 2.5;
                } else if (centre_x(pet) < ax && pet.vx < 10.0) {
                    pet.vx += 2.5;
                }
                if (centre_y(pet) > ay && pet.vy > -4.0) {
                    pet.vy -= 1.5;
                } else if (centre_y(pet) < ay && pet.vy < 4.0) {
                    pet.vy += 1.5;
                }
                pace_up(pet);
            }
            for (size_t i = 0; i < views.aliens.size(); ++i) {
                const Alien& a = views.aliens[i];
                // The poke goes to the first alien in list order within reach, not necessarily the
                // nearest, and is repeated on each tick that contact lasts.
                if (within(pet, int64_t{a.box_x} + 80, int64_t{a.box_y} + 80, 20.0)) {
                    action.poke = i;
                    break;
                }
            }
        }
    } else {
        idle_swimming(pet);
    }
    idle_timers(pet, rng_a);
    pet_motion(pet);
    turn_step(pet);
    move(pet);
}

}  // namespace

void swimming_pet_step(PetAction& action, Creature& pet, const PetViews& views,
                       vexo::MersenneTwister& rng_a) {
    // Clears whatever the caller's action held, so the steps need set only the fields they ask
    // for.
    action = PetAction{};
    // These numbers are also used outside this switch: 3 selects pregnancy_step in
    // apply_pet_action, 16 is what a transformed pet turns back into, and 17 sets zozizode_present
    // in the view.
    switch (pet.kind) {
        case 3: zezor_step(action, pet, views, rng_a); return;
        case 4: daro_step(action, pet, views, rng_a); return;
        case 5: vozo_step(action, pet, views, rng_a); return;
        case 6: vurod_step(action, pet, views, rng_a); return;
        case 7: vezezavod_step(action, pet, views, rng_a); return;
        case 8: zidivez_step(action, pet, views, rng_a); return;
        case 9: diziveza_step(action, pet, views, rng_a); return;
        case 10: ridov_step(action, pet, views, rng_a); return;
        case 11: dero_step(action, pet, views, rng_a); return;
        case 12: vuvizo_step(action, pet, views, rng_a); return;
        case 13: zoro_step(action, pet, views, rng_a); return;
        case 14: ridid_step(action, pet, views, rng_a); return;
        case 15: zuz_step(action, pet, views, rng_a); return;
        case 16: revovo_step(action, pet, views, rng_a); return;
        case 17: zozizode_step(action, pet, views, rng_a); return;
        case 18: revevevorer_step(action, pet, views, rng_a); return;
        case 19: rozeziz_step(action, pet, views, rng_a); return;
        case 20: zirazi_step(action, pet, views, rng_a); return;
        default: duror_step(action, pet, views, rng_a); return;
    }
}

void swimming_pet_tick(PetAction& action, Creature& pet, const PetViews& views,
                       vexo::MersenneTwister& rng_a) {
    swimming_pet_step(action, pet, views, rng_a);
    // push_drift raised this during the step just run. The pet goes back to the pose taken then,
    // undoing the rest of the tick's movement.
    if (pet.revert_due) {
        pet.revert_due = 0;
        if (pet.snapshot) {
            const Pose pose = *pet.snapshot;
            pet.x = pose.x;
            pet.y = pose.y;
            pet.vx = pose.vx;
            pet.vy = pose.vy;
            pet.box_x = pose.box_x;
            pet.box_y = pose.box_y;
            pet.snapshot.reset();
        }
        // Whatever the step asked for is dropped, so a pet that turns back does nothing else on
        // this tick. Its random draws have been used all the same.
        action = PetAction{};
        action.revert = true;
        return;
    }
    if (pet.charge != 0) pet.charge -= 1;
    if (pet.transforming && pet.glow < 20) pet.glow += 1;
}

namespace {

// A fish marked by a missile: the missile's serial and the fish's box.
struct MarkedFish {
    int32_t serial = 0;
    IPoint box;
};

void fill_struck_aliens(const std::vector<Projectile>& projectiles, std::vector<uint64_t>& struck) {
    struck.clear();
    for (const Projectile& p : projectiles) {
        // The entries are places in the alien list. Repeats are kept, since the list is only
        // searched.
        if (p.target) struck.push_back(*p.target);
    }
}

void fill_projectile_views(const std::vector<Projectile>& projectiles,
                           const std::vector<Creature>& guppies,
                           const std::vector<Creature>& carnivores,
                           std::vector<ProjectileView>& views, std::vector<MarkedFish>& marked) {
    // The marked fish, guppies first, each list in order: a missile's fish
    // is the first of them with its serial. Gathered once, not once per
    // missile over every fish.
    marked.clear();
    // With no projectiles there is nothing to match, so the fish are not scanned.
    if (!projectiles.empty()) {
        for (const std::vector<Creature>* list : {&guppies, &carnivores}) {
            for (const Creature& f : *list) {
                if (f.targeted) marked.push_back(MarkedFish{f.target_serial, IPoint{f.box_x, f.box_y}});
            }
        }
    }
    views.clear();
    views.reserve(projectiles.size());
    for (size_t j = 0; j < projectiles.size(); ++j) {
        const Projectile& p = projectiles[j];
        // The view keeps every projectile in order, so its index can be handed back to the board.
        // A projectile counts as caught once its age is above 0; apply_pet_action sets it to 1 on
        // a catch, which stops a second pet from catching it.
        ProjectileView v{.index = j,
                         .fish = std::nullopt,
                         .kind = p.kind,
                         .launch = p.launch,
                         .box_x = p.box_x,
                         .box_y = p.box_y,
                         .caught = p.age > 0};
        if (p.kind == PROJECTILE_MISSILE) {
            for (const MarkedFish& m : marked) {
                if (m.serial == p.serial) {
                    v.fish = m.box;
                    break;
                }
            }
        }
        views.push_back(v);
    }
}

}  // namespace

// Gives the caller a list of its own; the pass calls fill_struck_aliens directly so that it can
// reuse one list.
std::vector<uint64_t> struck_aliens(const std::vector<Projectile>& projectiles) {
    std::vector<uint64_t> struck;
    fill_struck_aliens(projectiles, struck);
    return struck;
}

std::vector<ProjectileView> projectile_views(const std::vector<Projectile>& projectiles,
                                             const std::vector<Creature>& guppies,
                                             const std::vector<Creature>& carnivores) {
    std::vector<ProjectileView> views;
    std::vector<MarkedFish> marked;
    fill_projectile_views(projectiles, guppies, carnivores, views, marked);
    return views;
}

}  // namespace finwhirl

// ---- The swimming-pet pass of the tick ----

namespace finwhirl {

namespace {

constexpr SoundId kSoundDropFood = 0;
// Shared by three events: a pet turning back, a missile being caught and a strike.
constexpr SoundId kSoundGrow = 12;
constexpr SoundId kSoundPunch = 31;
constexpr SoundId kSoundBaby = 32;
constexpr SoundId kSoundSing = 35;
constexpr SoundId kSoundUnleash = 36;
constexpr SoundId kSoundSonar = 37;
constexpr SoundId kSoundHum = 40;

// Each guard is passed to play_sound_guarded together with the sound of the same name.
constexpr int32_t kGuardBaby = 2;
constexpr int32_t kGuardDropFood = 18;
constexpr int32_t kGuardHum = 20;
constexpr int32_t kGuardGrow = 28;
constexpr int32_t kGuardPunch = 42;
constexpr int32_t kGuardSing = 49;
constexpr int32_t kGuardSonar = 54;
constexpr int32_t kGuardUnleash = 61;

template <class T>
void erase_at(std::vector<T>& list, size_t index) {
    // The index must be valid; callers check it first. Later entries move down by one, so other
    // indices into the same list are out of date afterwards.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// A pellet thrown or spat from a point; it takes its first step at once.
void add_pellet(Board& b, FoodPellet pellet) {
    (void)food_step(pellet);
    b.food.push_back(pellet);
}

// The low bit of one draw picks 3 or 4. The draw comes from rng_a, the generator the pets' own
// steps use.
int32_t food_frames(Board& b) { return 3 + static_cast<int32_t>(vexo::mt_next(b.rng_a) & 1u); }

// Makes `v` the view of the board as it stands now. The lists of the last
// view are kept for their room: the pass refreshes the view for every pet.
void refresh_pet_views(const Board& b, PetViews& v, std::vector<MarkedFish>& marked) {
    // The two lists are moved out before the view is reset and moved back once filled. The reset
    // is needed because shop_unrevealed is only ever set to true below.
    std::vector<uint64_t> struck = std::move(v.struck);
    std::vector<ProjectileView> missiles = std::move(v.missiles);
    v = PetViews{};
    // The view refers to the board's own list and does not copy it, so it must not be used after
    // that list has changed.
    v.aliens = b.aliens;
    v.guppies = b.guppies;
    v.coins = b.coins;
    v.food = b.food;
    v.corpses = b.corpses;
    fill_struck_aliens(b.projectiles, struck);
    v.struck = std::move(struck);
    fill_projectile_views(b.projectiles, b.guppies, b.carnivores, missiles, marked);
    v.missiles = std::move(missiles);
    v.hungry_guppy = std::any_of(b.guppies.begin(), b.guppies.end(),
                                 [](const Creature& g) { return g.hunger < 300; });
    if (b.ticks >= 201) {
        for (size_t i = 0; i < SHOP_ITEMS; ++i) {
            if (b.shop_bar.bar_slot[i] && !b.shop_bar.shown[i]) v.shop_unrevealed = true;
        }
    }
    v.zozizode_present = has_swimming_pet(b, 17);
}

// A transformed pet that was punched turns back into a REVOVO, which joins
// the end of the list.
void replace_by_revovo(Board& b, size_t index) {
    play_sound_guarded(b, kGuardGrow, kSoundGrow);
    // A copy is needed: spawn_pet adds to this same list and may move its storage, and the entry
    // is erased before swimming_pet_gone is told about it.
    const Creature old = b.swimming_pets[index];
    spawn_pet(b, kind_to_pet_id(16), IPoint{old.box_x, old.box_y}, true);
    // Index still names the old pet here, because the new one was added at the end.
    erase_at(b.swimming_pets, index);
    swimming_pet_gone(b, old);
}

// The glove punches the fish and pets around (sx, sy) aside.
void sweep(Board& b, size_t index, IPoint at) {
    if (!b.swimming_pets[index].pet_state) return;
    const double d = b.swimming_pets[index].pet_state->direction == 0 ? -1.0 : 1.0;
    const auto near = [&](const Creature& c) {
        // A creature already being pushed is passed over, so one punch moves it once although the
        // sweep is repeated on several ticks.
        return c.push_time <= 0 && std::llabs(int64_t{c.box_x} + 40 - at.x) < 40 &&
               std::llabs(int64_t{c.box_y} + 40 - at.y) < 40;
    };
    struct Punched {
        Creature* creature;
        std::optional<int32_t> lead;
    };
    // Pointers into three lists are collected first and used afterwards; nothing may be added to
    // or erased from those lists in between. The order of collection is also the order of the
    // draws.
    std::vector<Punched> punched;
    for (std::vector<Creature>* fish : {&b.guppies, &b.carnivores}) {
        for (Creature& c : *fish) {
            if (near(c)) punched.push_back({&c, 5});
        }
    }
    for (size_t i = 0; i < b.swimming_pets.size(); ++i) {
        Creature& c = b.swimming_pets[i];
        // The puncher itself, pets of kind 3, and transformed pets with a charge of 331 or more
        // are not moved.
        if (i == index || c.kind == 3 || (transformed_pet(c) && c.charge >= 331)) continue;
        if (near(c)) punched.push_back({&c, sweep_coin(c.kind)});
    }
    for (const Punched& p : punched) {
        Creature& c = *p.creature;
        // Brings production forward: a fish with a lead of 5 is put five ticks short of its
        // interval. Pets for which sweep_coin gives no lead keep their timer.
        if (p.lead) c.coin_timer = c.coin_interval - *p.lead;
        c.push_time = 50;
        const uint32_t r = vexo::mt_next(b.rng_b);
        // Half the draws give 15 and half give 10, in the direction of the glove; push_drift then
        // wears the push off.
        c.push = (r % 2 == 0 ? 15.0 : 10.0) * d;
    }
    Glove& glove = *b.swimming_pets[index].pet_state;
    // The latch limits the sound, not the push. zirazi_step counts it down, so the next hit can be
    // heard five ticks later.
    if (!punched.empty() && glove.glove_latch == 0) {
        glove.glove_latch = 5;
        play_sound_guarded(b, kGuardPunch, kSoundPunch);
    }
}

}  // namespace

bool apply_pet_action(Board& b, size_t index, const PetAction& a, IPoint before,
                      TickNotes& notes) {
    if (index >= b.swimming_pets.size()) return false;
    if (a.revert) {
        replace_by_revovo(b, index);
        // False tells the pass that this index no longer holds the same pet, so it must not step
        // forward.
        return false;
    }
    // The pet is looked up anew at each use instead of through a kept reference, which would
    // dangle if the list's storage moved.
    const auto pet = [&]() -> Creature& { return b.swimming_pets[index]; };
    // This is the box after the step; before is the box at its start. The attractor and a meal's
    // coin use the older one, the song's drop the newer.
    const IPoint box{pet().box_x, pet().box_y};

    if (a.throw_food) {
        const int32_t frames = food_frames(b);
        FoodPellet f;
        f.x = a.throw_food->at.x;
        f.y = a.throw_food->at.y;
        f.vx = a.throw_food->side == 1 ? -3.0 : 3.0;
        f.vy = -2.0;
        f.anim_frames = frames;
        f.quality = 1;
        // A drift other than 0 marks the pellet as thrown, which keeps it out of the count of
        // ordinary pellets and away from VUVIZO.
        f.drift = a.throw_food->side;
        f.box_x = a.throw_food->at.x;
        f.box_y = a.throw_food->at.y;
        add_pellet(b, f);
    }
    if (a.attract == PetSwitch::Off) {
        b.attractor_on = 0;
    } else if (a.attract == PetSwitch::On) {
        b.attractor_on = 1;
        b.attractor_x = before.x;
        b.attractor_y = before.y;
    }
    if (a.song != PetSwitch::Unchanged) {
        b.singing = a.song == PetSwitch::On;
        if (b.singing) {
            b.rising_drops.push_back(new_coin(16, 1.5, box_plus(box, 15, -5)));
            play_sound_guarded(b, kGuardSing, kSoundSing);
        }
    }
    // Indices are checked again before use because they come from the action and not from the list
    // as it stands now.
    if (a.poke && *a.poke < b.aliens.size()) {
        Alien& alien = b.aliens[static_cast<size_t>(*a.poke)];
        alien.health -= alien.kind == 4 || alien.kind == 5 ? 0.25 : 1.0;
        play_sound_guarded(b, kGuardPunch, kSoundPunch, 11);
    }
    if (a.drop_coin) b.coins.push_back(new_coin(2, 1.5, *a.drop_coin));
    if (a.bite && *a.bite < b.aliens.size()) {
        const auto i = static_cast<size_t>(*a.bite);
        Alien& alien = b.aliens[i];
        // Aliens of kinds 4 and 5 lose 0.5 to a bite where others lose 3; a poke costs them 0.25
        // instead of 1.
        alien.health -= alien.kind == 4 || alien.kind == 5 ? 0.5 : 3.0;
        if (alien.health <= 0.0) defeat_alien(b, i);
        play_sound_guarded(b, kGuardPunch, kSoundPunch, 9);
    }
    if (a.eat_guppy && *a.eat_guppy < b.guppies.size()) {
        erase_at(b.guppies, static_cast<size_t>(*a.eat_guppy));
        play_chomp(b);
    }
    if (a.revive && *a.revive < b.corpses.size()) {
        Corpse& corpse = b.corpses[static_cast<size_t>(*a.revive)];
        // Only an untouched corpse, at 100, is started on its revival; one already counting is not
        // set back to 10.
        if (corpse.revive == 100) corpse.revive = 10;
    }
    if (a.sonar) {
        play_sound_guarded(b, kGuardSonar, kSoundSonar);
        for (ShopItem i = 0; i < SHOP_ITEMS; ++i) reveal_shop_item(b.shop_bar, i);
    }
    if (a.lift_coin && a.lift_coin->index < b.coins.size()) {
        const auto i = static_cast<size_t>(a.lift_coin->index);
        const Coin old = b.coins[i];
        erase_at(b.coins, i);
        // Kinds below 8 move up by 7, so a coin of kind 2 becomes kind 9. From 8 on the kind is
        // kept, so lifting the same coin again does not raise it further.
        const int32_t kind = old.kind < 8 ? old.kind + 7 : old.kind;
        b.coins.push_back(new_coin(kind, 1.5, IPoint{old.box_x, a.lift_coin->y}));
    }
    if (a.lift_pellet && a.lift_pellet->index < b.food.size()) {
        const auto i = static_cast<size_t>(a.lift_pellet->index);
        const FoodPellet old = b.food[i];
        erase_at(b.food, i);
        const auto ordinary = std::count_if(b.food.begin(), b.food.end(), [](const FoodPellet& f) {
            return f.drift == 0 && f.origin == 0;
        });
        // The lifted pellet has been erased and does not count itself. With a quantity of 1 and
        // another ordinary pellet in the tank, no rising pellet replaces it.
        if (ordinary < b.food_quantity) {
            const int32_t frames = food_frames(b);
            FoodPellet f;
            f.x = old.box_x;
            f.y = a.lift_pellet->y;
            f.vx = -3.0;
            f.vy = -2.0;
            f.anim_frames = frames;
            f.quality = old.quality;
            f.rises = 1;
            add_pellet(b, f);
            play_sound_guarded(b, kGuardDropFood, kSoundDropFood);
        }
    }
    if (a.hum) play_sound_guarded(b, kGuardHum, kSoundHum);
    if (a.eat_pellet && *a.eat_pellet < b.food.size()) {
        play_slurp(b);
        erase_at(b.food, static_cast<size_t>(*a.eat_pellet));
        Creature& eater = pet();
        eater.meals += 1;
        eater.act_anim = 45;
        const int32_t m = eater.meals;
        if (m % 3 == 0) {
            // The rarest case is tested first, because a multiple of 135 is also one of 45 and 15.
            // Meal 6 gives kind 10, meal 30 kind 11, meal 45 kind 13 and meal 135 kind 14.
            const int32_t kind = m % 135 == 0 ? 14 : (m % 45 == 0 ? 13 : (m % 15 == 0 ? 11 : 10));
            b.coins.push_back(new_coin(kind, 1.5, box_plus(before, 5, -10)));
        }
    }
    if (a.spit_pellet) {
        const int32_t frames = food_frames(b);
        FoodPellet f;
        f.x = a.spit_pellet->x;
        f.y = a.spit_pellet->y;
        f.vx = -3.0;
        f.vy = -2.0;
        f.anim_frames = frames;
        // An origin other than 0 keeps this pellet out of the ordinary count and stops VUVIZO from
        // choosing it as a target.
        f.origin = 2;
        f.edible_delay = 20;
        add_pellet(b, f);
    }
    if (a.catch_missile && a.catch_missile->projectile < b.projectiles.size()) {
        const int32_t r = below(b.rng_b, 100);
        // Of the hundred outcomes, 10 give a pause of 30 ticks, 50 give 60 and 40 give 90.
        // rozeziz_step catches nothing more until the pause is over.
        pet().act_anim = r < 10 ? 30 : (r < 60 ? 60 : 90);
        play_sound_guarded(b, kGuardGrow, kSoundGrow);
        Projectile& m = b.projectiles[static_cast<size_t>(a.catch_missile->projectile)];
        m.age = 1;
        // The time it is held: its way to the pet at 16 pixels a tick. A
        // limit of 1 or less is reached at its next step.
        const int64_t dx = int64_t{a.catch_missile->at.x} - (int64_t{m.box_x} + 40);
        const int64_t dy = int64_t{a.catch_missile->at.y} - (int64_t{m.box_y} + 40);
        const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
        const float way = std::sqrt(static_cast<float>(sum));
        // For a missile 96 across and 128 down from the pet's hand, the way is 160 pixels and the
        // limit 10 ticks.
        m.age_limit = whole_pixel(static_cast<double>(way) * 0.0625);
    }
    if (a.strike) {
        const uint32_t r = vexo::mt_next(b.rng_b);
        Projectile s;
        // The next view lists this alien as struck, so another pet later in the same pass chooses
        // a different one.
        s.target = a.strike->alien;
        s.x = a.strike->from.x;
        s.y = a.strike->from.y;
        s.drag = 0.4;
        s.launch = 15;
        s.frame = 1;
        s.kind = PROJECTILE_STRIKE;
        s.variant = static_cast<int32_t>(r & 3u);
        s.age_limit = 10;
        s.box_x = a.strike->from.x;
        s.box_y = a.strike->from.y;
        b.projectiles.push_back(s);
        play_sound_guarded(b, kGuardGrow, kSoundGrow);
    }
    if (a.sweep) sweep(b, index, *a.sweep);
    if (a.drop_bomb) {
        b.coins.push_back(new_coin(17, 1.5, *a.drop_bomb));
        play_sound_guarded(b, kGuardUnleash, kSoundUnleash);
    }
    if (pet().kind == 3) {
        if (a.birth) {
            Creature baby = creature_new(a.birth->x, a.birth->y, b.rng_a);
            baby.tutorial = b.beginner ? 1 : 0;
            // The draw after this is thrown away, but it still advances rng_a; without it, later
            // draws would come out differently.
            const uint64_t serial = add_late_guppy(b, baby);
            (void)below(b.rng_a, 5);
            play_sound_guarded(b, kGuardBaby, kSoundBaby);
            notes.born.push_back(serial);
        }
        // Runs on every tick, birth or not, since this is where a pet of kind 3 moves. The guppies
        // are counted after a baby has been handed to the board.
        pregnancy_step(pet(), a.birth.has_value(), b.guppies.size());
    }
    return true;
}

void swimming_pet_pass(Board& b, TickNotes& notes) {
    PetViews views;
    std::vector<MarkedFish> marked;
    // The index is not advanced here. When a pet turns back, the next one slides into its place
    // and must be stepped at the same index, while the REVOVO added at the end gets its step later
    // in this pass. The size is read anew each time for the same reason.
    for (size_t p = 0; p < b.swimming_pets.size() && !b.stopped;) {
        const IPoint before{b.swimming_pets[p].box_x, b.swimming_pets[p].box_y};
        // Earlier pets in this pass may have eaten, lifted or struck something, so each pet needs
        // a fresh view.
        refresh_pet_views(b, views, marked);
        PetAction action;
        swimming_pet_tick(action, b.swimming_pets[p], views, b.rng_a);
        if (apply_pet_action(b, p, action, before, notes)) ++p;
    }
}

}  // namespace finwhirl
