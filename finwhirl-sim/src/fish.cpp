/*
 * Moves the fish of a board through one tick: steering, hunger, meals, growth, coins and death.
 * main_fish_pass steps the guppies and then the carnivores, and late_fish_pass follows with the
 * guppies revived or born in the tick. fish_step first chooses speeds, by a chase, a hiding place
 * or an idle swim mode, and then applies drift, tank limits, animation and movement. Results that
 * would disturb the lists being walked are gathered in FishContext and carried out after the
 * loops. Random numbers come from generators shared through the board, so the number and order of
 * draws is part of the behaviour.
 */
#include "finwhirl/fish.hpp"

#include <algorithm>
#include <cmath>

#include "finwhirl/alien.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/message.hpp"
#include "finwhirl/shop.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

// These are divisors: fish_step moves by vx / speed, so a smaller entry makes a faster fish. At vx
// 4.0 the entry 2.0 gives 2 pixels a tick and 1.6 gives 2.5.
constexpr double kSpeeds[3] = {2.0, 1.8, 1.6};

// Eases a speed toward a target by a step: from above it falls only when it
// stays at or above the target; from below it rises and may pass it.
void ease(double& v, double target, double step) {
    // With target 1 and step 1, 2.5 falls to 1.5 and stays there, since 0.5 would be under the
    // target, while 0.5 rises to 1.5.
    if (v > target) {
        if (v - step >= target) v -= step;
    } else if (v < target) {
        v += step;
    }
}

int32_t pace_of(double vx) { return whole_pixel(std::fabs(vx)); }

void drifting(Creature& c) {
    // While sink_time runs, fish_step owns vy and shrinks it by a tenth each tick, so the idle
    // modes must not overwrite it.
    if (c.sink_time == 0) c.vy = c.tired > 0 ? 1.0 : 0.5;
    if (c.swim_timer > 39) {
        c.swim_timer = 0;
        // Sheds sideways speed until its size is 0.5 or less: 2.0 goes to 1.5, 1.0 and 0.5 over
        // three rounds of 40 ticks, and then holds.
        if (std::fabs(c.vx) > 0.5) c.vx += c.vx > 0.0 ? -0.5 : 0.5;
        c.pace = pace_of(c.vx);
    }
    c.y -= 0.25 / c.speed;
}

// The sign of `toward` picks the side the fish rises to. vy is renewed on each tick, but vx
// changes only once per 40 ticks.
void rising(Creature& c, double toward) {
    if (c.sink_time == 0) c.vy = -0.5;
    if (c.swim_timer > 39) {
        c.swim_timer = 0;
        ease(c.vx, toward, 1.0);
        c.pace = pace_of(c.vx);
    }
    c.y -= 0.5 / c.speed;
}

void diving(Creature& c, double toward) {
    if (c.swim_timer >= 40) {
        c.swim_timer = 0;
        ease(c.vx, toward, 1.0);
        // Coming from below, vy may pass 3.0 and then stay: 2.5 becomes 3.5, and a further step
        // down would land under the target.
        ease(c.vy, 3.0, 1.0);
        if (c.pace > 4) {
            c.pace -= 1;
        } else if (c.vy < 4.0) {
            c.pace += 1;
        }
    }
    // Low in the tank a dive ends in mode 0, whose drift sets a gentle vy again once sink_time is
    // over.
    if (c.y > 240.0) c.swim_mode = 0;
}

// Swims to and fro between x 175 and 250, with turn_dir holding the current side. A turn_dir of 0
// matches neither branch and leaves vx alone.
void cruising(Creature& c) {
    if (c.sink_time == 0) c.vy = c.y < 115.0 ? -0.1 : -0.5;
    if (c.swim_timer < 40) return;
    c.swim_timer = 0;
    if (c.turn_dir == -1) {
        // Speed against the wanted side is taken off twice as fast: from 1.0 the steps to the left
        // give -1.0, -2.0, -3.0.
        c.vx -= c.vx > 0.0 ? 2.0 : 1.0;
        c.pace = pace_of(c.vx);
        if (c.x < 175.0) {
            c.turn_dir = 1;
            // The turn takes effect within the same step, so -2.0 first becomes -3.0 and then
            // -1.0. The pace was set before this and still matches -3.0.
            c.vx += 2.0;
        }
    } else if (c.turn_dir == 1) {
        c.vx += c.vx < 0.0 ? 2.0 : 1.0;
        c.pace = pace_of(c.vx);
        if (c.x > 250.0) {
            c.turn_dir = -1;
            c.vx -= 2.0;
        }
    }
}

void gliding(Creature& c, vexo::MersenneTwister& first, vexo::MersenneTwister& second) {
    c.pace = pace_of(c.vx);
    // Holding this timer down keeps the random mode change in fish_step from cutting a glide
    // short; the glide ends by its own swim_timer below.
    c.mode_timer = 0;
    if (c.swim_timer >= 31) {
        if (std::fabs(c.vx) > 2.0) c.vx *= 0.95;
        if (std::fabs(c.vy) > 2.0) c.vy *= 0.95;
    }
    if (c.swim_timer >= 51) {
        c.swim_mode = 1 + static_cast<int32_t>(vexo::mt_next_below(first, 9));
        c.swim_timer = 0;
        // Within 20 pixels of a side limit the fish always reverses and nothing is drawn from
        // `second`. Further in, a draw divisible by 3 reverses it, so it keeps its course about
        // two times in three.
        bool keep = false;
        const double lo = static_cast<double>(c.x_min) + 20.0;
        const double hi = static_cast<double>(c.x_max) - 20.0;
        if (c.x >= lo && c.x <= hi) keep = vexo::mt_next(second) % 3 != 0;
        if (!keep) c.vx = -c.vx;
    }
}

}  // namespace

// Builds a fish by six draws in a fixed order: direction, speed, hunger (400 to 599), growth step
// (4 to 6), swim mode (0 to 9) and coin interval (150 to 349). Swapping two of them gives
// different fish from the same seed. An odd first draw leaves vx and facing at the defaults of
// Creature.
Creature creature_new(int32_t x, int32_t y, vexo::MersenneTwister& rng) {
    Creature c;
    c.x = static_cast<double>(x);
    c.y = static_cast<double>(y);
    c.box_x = x;
    c.box_y = y;
    if ((vexo::mt_next(rng) & 1u) == 0) {
        c.vx = -0.1;
        c.facing = -1.0;
    }
    c.speed = kSpeeds[vexo::mt_next_below(rng, 3)];
    c.hunger = 400 + static_cast<int32_t>(vexo::mt_next_below(rng, 200));
    c.growth_step = 4 + static_cast<int32_t>(vexo::mt_next_below(rng, 3));
    c.swim_mode = static_cast<int32_t>(vexo::mt_next_below(rng, 10));
    c.coin_interval = 150 + static_cast<int32_t>(vexo::mt_next_below(rng, 200));
    return c;
}

void swim_step(Creature& c, vexo::MersenneTwister& first, vexo::MersenneTwister& second) {
    switch (c.swim_mode) {
        case 0: drifting(c); return;
        case 1: rising(c, 1.0); return;
        case 2: rising(c, -1.0); return;
        case 3: diving(c, -1.0); return;
        case 4: diving(c, 1.0); return;
        case SWIM_GLIDE: gliding(c, first, second); return;
        default:
            // Modes above 4 that are not the glide share the cruise; a negative mode leaves the
            // speeds untouched.
            if (c.swim_mode > 4) cruising(c);
            return;
    }
}

// Picks the picture cell for this tick. A turn begins when facing and vx have opposite signs, and
// facing takes over vx further down, so the same change of direction starts only one turn.
void turn_step(Creature& c) {
    if (c.facing > 0.0 && c.vx < 0.0) {
        c.turn = 20;
    } else if (c.facing < 0.0 && c.vx > 0.0) {
        c.turn = -20;
    }
    bool turning = false;
    if (c.turn != 0) {
        c.turn += c.turn > 0 ? -1 : 1;
        if (c.mouth != 0) c.mouth -= 1;
        if (c.turn != 0) {
            // The counter has already dropped by one, so a turn runs from 19 (cell 0) to 1 (cell
            // 9). On the tick it reaches 0 the fish shows a mouth or swim cell again.
            c.cell = 9 - std::abs(c.turn) / 2;
            turning = true;
        }
    }
    if (!turning) {
        if (c.mouth > 0) {
            c.mouth -= 1;
            // A mouth set to 20 plays cells 0 to 9, while the 8 set by a meal starts at 7 and so
            // at cell 6, showing only the end of the bite.
            c.cell = 9 - c.mouth / 2;
        } else {
            // The cycle has 20 steps and two steps per cell, so a slow fish takes 20 ticks for a
            // round and a faster one 10.
            c.swim_cycle += c.pace < 2 ? 1 : 2;
            if (c.swim_cycle >= 20) c.swim_cycle = 0;
            c.cell = c.swim_cycle / 2;
        }
    }
    if (c.grow_flash > 0) c.grow_flash -= 1;
    // A fish at rest keeps its last facing, because a vx of 0 has no side to turn to.
    if (c.facing != 0.0 && c.vx != 0.0 && c.vx != c.facing) c.facing = c.vx;
    if (!turning && c.pose_hold > 100) c.cell = 4;
}

}  // namespace finwhirl

// ---- The life of the fish ----

namespace finwhirl {

namespace {

constexpr SoundId kSoundGrow = 12;
constexpr SoundId kSoundDie = 13;
constexpr SoundId kSoundAwooga = 15;

constexpr int32_t kGuardAwooga = 0;
constexpr int32_t kGuardDie = 17;
constexpr int32_t kGuardGrow = 28;

int32_t draw_below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

void pace_up(Creature& c) {
    if (c.pace < 5) c.pace += 1;
}

// A decrease only while above -limit, an increase only while below limit.
void lower(double& v, double step, double limit) {
    // The test looks at the value before the step, so the limit can be passed once: with limit 4
    // and step 1.3, -3.9 becomes -5.2 and then stays.
    if (v > -limit) v -= step;
}
void raise(double& v, double step, double limit) {
    if (v < limit) v += step;
}

// Moves v toward target by `far` beyond 50, else by `near` beyond 5.
void approach(double& v, double target, double far, double near) {
    // Gaps of 5 or less are left alone, which stops the fish from trembling around the goal. With
    // far 4 and near 3, a gap of 52 shrinks to 48, then by threes to 3, and never changes sign.
    const double gap = target - v;
    const double size = std::fabs(gap);
    double step = 0.0;
    if (size > 50.0) {
        step = far;
    } else if (size > 5.0) {
        step = near;
    }
    v += gap > 0.0 ? step : -step;
}

// Pulls the position itself toward the attractor. The small vx that remains keeps the fish facing
// the way it swam, and a running push or sink keeps its own speed.
void attract(Creature& c, const FishContext& ctx) {
    if (c.push_time == 0) c.vx = c.vx < 0.0 ? -0.5 : 0.5;
    if (c.sink_time == 0) c.vy = 0.0;
    approach(c.x, ctx.attractor_x, 5.0, 3.0);
    approach(c.y, ctx.attractor_y, 4.0, 3.0);
}

// Advances the gulp animation, which counts up from 1 to 5 or down from 5 to 0, and then the
// hunger. During an attack the gulp goes on but the hunger stands still.
void hunger_step(Creature& c, bool under_attack) {
    if (c.gulp > 0) {
        if (c.gulp_up) {
            c.gulp = c.gulp >= 5 ? 0 : c.gulp + 1;
        } else {
            c.gulp -= 1;
        }
    }
    if (under_attack) return;
    // Hunger is a reserve that runs down, so low values mean a hungry fish. Any hunger_hold other
    // than -1 stops the count.
    if (c.hunger_hold == -1) c.hunger -= 1;
    if (c.hunger == c.hungry_line + 4) {
        c.gulp_up = 1;
        c.gulp = 1;
    }
    if (c.hunger < -1000) c.hunger = -1000;
}

// The carnivore's chase of its prey at box corner (px, py).
void steer_to_prey(Creature& c, int32_t px, int32_t py) {
    // The callers steer only once swim_timer has reached 3, and fish_step adds one per tick, so
    // this reset allows a correction on every third tick.
    c.swim_timer = 0;
    const int32_t cx = whole_pixel(c.x + 40.0);
    const int32_t cy = whole_pixel(c.y + 50.0);
    const bool hungry = c.hunger <= 300;
    const double max = hungry ? 5.0 : 4.0;
    const double fine = hungry ? 0.05 : 0.1;
    // The bands must be tested from wide to narrow, or the small steps would catch the far cases.
    // For px 100 the goal is 140: cx 149 or more brakes by 1.5, 145 to 148 by 0.2, 141 to 144 by
    // the fine step, and 140 changes nothing.
    if (px + 48 < cx) {
        lower(c.vx, 1.5, max);
    } else if (cx < px + 32) {
        raise(c.vx, 1.5, max);
    } else if (px + 44 < cx) {
        lower(c.vx, 0.2, max);
    } else if (cx < px + 36) {
        raise(c.vx, 0.2, max);
    } else if (px + 40 < cx) {
        lower(c.vx, fine, max);
    } else if (cx < px + 40) {
        raise(c.vx, fine, max);
    }
    if (py + 46 < cy) {
        lower(c.vy, hungry ? 1.3 : 0.8, 3.0);
    } else if (cy < py + 34) {
        raise(c.vy, hungry ? 1.5 : 1.3, 4.0);
    } else if (py + 40 < cy) {
        lower(c.vy, hungry ? 0.5 : 0.3, 3.0);
    } else if (cy < py + 40) {
        raise(c.vy, hungry ? 0.7 : 0.5, 4.0);
    }
    pace_up(c);
}

// The guppy's chase of a pellet at box corner (px, py).
void steer_to_pellet(Creature& c, int32_t px, int32_t py) {
    c.swim_timer = 0;
    const int32_t cx = whole_pixel(c.x + 40.0);
    const int32_t cy = whole_pixel(c.y + 40.0);
    const bool hungry = c.hunger <= 300;
    const double max = hungry ? 4.0 : 3.0;
    const double big = hungry ? 1.3 : 1.0;
    const double mid = hungry ? 0.2 : 0.1;
    const double up_limit = hungry ? 3.0 : 2.0;
    if (px + 28 < cx) {
        lower(c.vx, big, max);
    } else if (cx < px + 12) {
        raise(c.vx, big, max);
    } else if (px + 24 < cx) {
        lower(c.vx, mid, max);
    } else if (cx < px + 16) {
        raise(c.vx, mid, max);
    } else if (px + 20 < cx) {
        lower(c.vx, 0.05, max);
    } else if (cx < px + 20) {
        raise(c.vx, 0.05, max);
    }
    if (py + 26 < cy) {
        lower(c.vy, hungry ? 1.0 : 0.6, up_limit);
    } else if (cy < py + 14) {
        raise(c.vy, big, max);
    } else if (py + 20 < cy) {
        lower(c.vy, hungry ? 0.5 : 0.3, up_limit);
    } else if (cy < py + 20) {
        raise(c.vy, hungry ? 0.7 : 0.5, max);
    }
    pace_up(c);
}

bool edible_prey(const Creature& p) { return !p.dead && p.stage == 0; }

// A carnivore's hunt; returns whether it had a prey (and so did not idle).
bool hunt(Creature& c, FishContext& ctx) {
    Board& b = *ctx.board;
    // Stands in for a null prey list, so the loops below need no case of their own.
    static const std::vector<Creature> kNoPrey;
    const std::vector<Creature>& prey = ctx.prey != nullptr ? *ctx.prey : kNoPrey;

    const Creature* target = nullptr;
    uint64_t best = 0;
    for (const Creature& p : prey) {
        if (!edible_prey(p)) continue;
        const uint64_t d =
            squared_pixel_distance(p.box_x + 40.0, p.box_y + 40.0, c.x + 40.0, c.y + 40.0);
        if (target == nullptr || d < best) {
            target = &p;
            best = d;
        }
    }
    if (target == nullptr) return false;
    // The distance is squared, so this means closer than 100 pixels. fish_step counts near_food
    // down again.
    if (best < 10000) c.near_food = 100;
    if (c.swim_timer >= 3) steer_to_prey(c, target->box_x, target->box_y);

    const double X = c.x + 40.0;
    const double Y = c.y + 45.0;
    // Taken before the loop, so a mouth opened for one guppy does not change the test for the
    // next.
    const int32_t mouth_before = c.mouth;
    for (size_t i = 0; i < prey.size(); ++i) {
        const Creature& p = prey[i];
        if (!edible_prey(p)) continue;
        const double px = p.box_x;
        const double py = p.box_y;
        // For a prey box at (100, 100) the bite needs X between 110 and 170 and Y between 122 and
        // 158, limits excluded. The wider box further down only opens the mouth, so the fish
        // arrives with it open.
        if (py + 22.0 < Y && Y < py + 58.0 && px + 10.0 < X && X < px + 70.0) {
            // Only the index is noted, because the list is read-only here and the guppy stays live
            // until main_fish_pass marks it. Two carnivores may note the same index; marking it
            // again changes nothing.
            ctx.swallowed.push_back(i);
            play_chomp(b);
            c.near_food = 0;
            ctx.ate = true;
            const int32_t before = c.hunger;
            // The cap comes before the gain, so a meal leaves at most 1300: 100 becomes 1000 and
            // 450 becomes 1300.
            c.hunger = std::min(c.hunger, 400) + 900;
            const int32_t bubbles = draw_below(b.rng_a, 3) + 2;
            for (int32_t n = 0; n < bubbles; ++n) {
                const int32_t a = draw_below(b.rng_a, 20);
                const int32_t d = draw_below(b.rng_a, 20);
                spawn_bubble(b.particles, b.rng_a, p.box_x + 15 + d, p.box_y + 15 + a, 1);
            }
            if (before >= -599 && before <= 300 && c.gulp == 0) {
                c.gulp_up = 0;
                c.gulp = 5;
            }
            if (c.mouth == 0) c.mouth = 8;
            return true;
        }
        if (mouth_before == 0 && py + 10.0 < Y && Y < py + 70.0 && px - 7.0 < X && X < px + 87.0) {
            c.mouth = 20;
        }
    }
    return true;
}

bool edible_pellet(const FoodPellet& p, const Creature& c) {
    if (p.collected || p.edible_delay != 0) return false;
    // Pellets of origin 2 tempt only a very hungry fish: at hunger 107 and stage 2 it is eaten, at
    // hunger 108 it is ignored.
    return p.origin == 0 || (p.origin == 2 && c.hunger < 108 && c.stage < 3);
}

// A meal of pellet `p` (already taken out of the food list).
void eat_pellet(Creature& c, const FoodPellet& p, FishContext& ctx) {
    Board& b = *ctx.board;
    play_slurp(b);
    c.near_food = 0;
    ctx.ate = true;
    const int32_t before = c.hunger;

    if (p.origin == 2) {
        // The fish turns into a swimming pet.
        Creature pet = creature_new(c.box_x, c.box_y, b.rng_a);
        pet.tutorial = 0;
        pet.active = 1;
        pet.kind = 18;
        pet.coin_interval = 300 + draw_below(b.rng_a, 300);
        pet.meals = 1;
        // The value is not used, but the draw advances b.rng_a and so shifts what later draws
        // return.
        draw_below(b.rng_a, 5);
        ctx.new_pets.push_back(std::move(pet));
        // The fish is flagged directly and not through kill_creature, so the change leaves no
        // corpse and plays no death sound. The pet waits in the context until settle adds it to
        // the board.
        c.dead = 1;
        c.eaten = 1;
        return;
    }

    int32_t points = 0;
    // Here the gain comes before the cap: quality 0 takes 100 to 600, but 450 only to 800. Since
    // forage runs below hunger 500, no cap can lower the reserve.
    switch (p.quality) {
        case 0:
            c.hunger = std::min(c.hunger + (c.tutorial ? 700 : 500), 800);
            points = 1;
            break;
        case 1:
            c.hunger = std::min(c.hunger + 700, 1000);
            points = 2;
            break;
        case 3:
            // Quality 3 kills a fish below stage 2 and turns stage 2 into 3. It gives no growth
            // points, so the growth block is skipped.
            if (c.stage < 2) {
                burst_particles(b, c.box_x, c.box_y);
                if (ctx.potion_warning) {
                    show_message(b.hint_line, b.hints_shown, MSG_POTION_CAREFUL, false, 30);
                }
                kill_creature(c, ctx);
                return;
            }
            c.hunger = std::min(c.hunger, 300) + 1100;
            if (c.stage == 2) {
                c.stage = 3;
                play_sound_guarded(b, kGuardGrow, kSoundGrow);
            }
            break;
        default:
            c.hunger = std::min(c.hunger + 1100, 1400);
            points = 3;
            break;
    }

    if (points > 0) {
        c.growth += points;
        // Points beyond the step are lost: with a step of 5, three meals of 2 points reach 6, the
        // stage rises and the count restarts at 0.
        if (c.growth >= c.growth_step) {
            if (c.stage < 2) {
                c.stage += 1;
                c.growth = 0;
                c.grow_flash = 10;
                ctx.reached_stages.push_back(c.stage);
                play_sound_guarded(b, kGuardGrow, kSoundGrow);
            } else if ((c.stage == 2 || c.stage == 3) && c.growth >= 15 * c.growth_step) {
                // The points gathered since stage 2 must reach 15 steps: for a step of 5 that is
                // 75, or 25 meals of 3 points. This stage is not added to reached_stages, so
                // settle reveals no items for it.
                c.stage = 4;
            }
        }
    }

    // The gulp plays backwards only when the meal lifts the fish over the hunger mark of 300, and
    // not while another gulp runs.
    if (before < 301 && c.gulp == 0 && c.hunger > 300) {
        c.gulp_up = 0;
        c.gulp = 5;
    }
    if (c.mouth == 0) c.mouth = 8;
}

// A guppy's search for food; returns whether it had a pellet to chase (and so
// did not idle).
bool forage(Creature& c, FishContext& ctx) {
    Board& b = *ctx.board;
    const FoodPellet* target = nullptr;
    uint64_t best = 0;
    for (const FoodPellet& p : b.food) {
        if (!edible_pellet(p, c)) continue;
        const uint64_t d =
            squared_pixel_distance(p.box_x + 20.0, p.box_y + 20.0, c.x + 40.0, c.y + 40.0);
        if (target == nullptr || d < best) {
            target = &p;
            best = d;
        }
    }
    if (target == nullptr) return false;
    if (best < 10000) c.near_food = 100;
    if (c.swim_timer >= 3) steer_to_pellet(c, target->box_x, target->box_y);

    const double X = c.x + 40.0;
    const double Y = c.y + 40.0;
    const int32_t mouth_before = c.mouth;
    for (size_t i = 0; i < b.food.size(); ++i) {
        const FoodPellet& p = b.food[i];
        if (!edible_pellet(p, c)) continue;
        const double px = p.box_x;
        const double py = p.box_y;
        if (px + 5.0 < X && X < px + 35.0 && py < Y && Y < py + 35.0) {
            // A copy is needed, since `p` refers to the list element that the next line removes.
            const FoodPellet meal = p;
            b.food.erase(b.food.begin() + static_cast<std::ptrdiff_t>(i));
            eat_pellet(c, meal, ctx);
            return true;
        }
        if (mouth_before == 0 && px - 10.0 < X && X < px + 50.0 && py - 5.0 < Y && Y < py + 40.0) {
            c.mouth = 20;
        }
    }
    return true;
}

// A guppy's hunger rules; returns whether it only idles in this tick.
bool starve_or_warn(Creature& c, FishContext& ctx) {
    Board& b = *ctx.board;
    if (!c.tutorial) {
        if (c.hunger > 0) return false;
        kill_creature(c, ctx);
        return true;
    }
    // Exact values are enough because hunger falls by one at a time, so each warning comes up as
    // the count passes it.
    switch (c.hunger) {
        case -400:
            show_message(b.hint_line, b.hints_shown, MSG_ABOUT_TO_DIE, true, 22);
            return true;
        case -200:
            if (!b.hints_shown[21]) {
                show_message(b.hint_line, b.hints_shown, MSG_REALLY_HUNGRY, true, 21);
                play_sound_guarded(b, kGuardAwooga, kSoundAwooga);
            }
            return true;
        case -1:
            show_message_alt(b.hint_line, b.hints_shown, MSG_HUNGRY, true, 8, 23, 24);
            return true;
        default:
            break;
    }
    if (c.hunger < -499) {
        kill_creature(c, ctx);
        return true;
    }
    return false;
}

// Hiding behind the kind-10 swimming pet at box corner `at` during an attack.
void hide(Creature& c, IPoint at) {
    const double X = c.x + 40.0;
    const double Y = c.y + 40.0;
    const double tx = at.x;
    const double ty = at.y;
    if (X > tx + 50.0) {
        lower(c.vx, 1.3, 4.0);
    } else if (X < tx + 30.0) {
        raise(c.vx, 1.3, 4.0);
    } else if (X > tx + 45.0) {
        lower(c.vx, 0.2, 4.0);
    } else if (X < tx + 35.0) {
        raise(c.vx, 0.2, 4.0);
    } else if (X > tx + 40.0) {
        lower(c.vx, 0.05, 4.0);
    } else if (X < tx + 40.0) {
        raise(c.vx, 0.05, 4.0);
    }
    if (Y > ty + 25.0) {
        lower(c.vy, 1.0, 3.0);
    } else if (Y < ty + 15.0) {
        raise(c.vy, 1.3, 4.0);
    } else if (Y > ty + 20.0) {
        lower(c.vy, 0.5, 3.0);
    } else if (Y < ty + 20.0) {
        raise(c.vy, 0.7, 4.0);
    }
    // At the upper limit the climb is stopped, so a pet near the top does not make the fish press
    // against the edge.
    if (c.box_y <= c.y_min && c.vy < 0.0) c.vy = 0.0;
    pace_up(c);
}

void drop_coin(Creature& c, FishContext& ctx) {
    Board& b = *ctx.board;
    if (c.kind == 1) {
        c.coin_timer += 1;
        if (c.coin_timer >= c.coin_interval) {
            c.coin_timer = 0;
            b.coins.push_back(new_coin(4, -1.0, IPoint{c.box_x + 5, c.box_y + 10}));
        }
        return;
    }
    // At stage 0 the timer stands still too, so the wait for the first coin begins only after the
    // fish has grown.
    if (c.stage < 1) return;
    c.coin_timer += 1;
    // At or past the interval: a song shortens it below a timer already run.
    const int32_t interval = ctx.singing ? 35 : c.coin_interval;
    if (c.coin_timer >= interval) {
        // With an interval of 200 and a timer at 120, the start of a song releases a coin on the
        // next tick and then one every 35 ticks.
        c.coin_timer = 0;
        b.coins.push_back(new_coin(c.stage, 1.5, IPoint{c.box_x + 5, c.box_y + 10}));
        if (ctx.beginner) {
            show_message_alt(b.hint_line, b.hints_shown, MSG_CLICK_COINS, true, 5, 25, 26);
        }
    }
}

void hold_in_tank(Creature& c, vexo::MersenneTwister& rng) {
    if (c.y_max < 321) c.y -= 0.25;
    c.x = std::min(c.x, static_cast<double>(c.x_max));
    c.x = std::max(c.x, static_cast<double>(c.x_min));
    c.y = std::min(c.y, static_cast<double>(c.y_max));
    // The upper limit is left out while the fish still sinks in from above; clamping it here would
    // make it jump straight to y_min.
    if (c.sink_time < 1 || c.vy <= 0.0) {
        c.y = std::max(c.y, static_cast<double>(c.y_min));
        return;
    }
    if (c.sink_time <= 30) return;
    // Still dropping in: splash draws whose values are not used.
    const uint32_t first = vexo::mt_next(rng);
    if (c.sink_time <= 40 && (first & 1u) != 0) return;
    // The number of draws depends on the stage, and each one moves the shared generator on.
    // Removing them as useless would change the random events that follow.
    if (c.stage == 0) {
        if ((vexo::mt_next(rng) & 1u) == 0) {
            draw_below(rng, 30);
            draw_below(rng, 30);
        }
    } else {
        draw_below(rng, 60);
        draw_below(rng, 60);
        draw_below(rng, 40);
        draw_below(rng, 40);
    }
}

}  // namespace

// Takes a snapshot of what the fish need to know, so each fish in a pass sees the same attractor
// and hideout. The first pet of kind 10 in the list is the hideout.
FishContext fish_context(Board& b) {
    FishContext ctx;
    ctx.board = &b;
    ctx.attractor_on = b.attractor_on != 0;
    ctx.attractor_x = b.attractor_x;
    ctx.attractor_y = b.attractor_y;
    for (const Creature& pet : b.swimming_pets) {
        if (pet.kind == 10) {
            ctx.hideout = IPoint{pet.box_x, pet.box_y};
            break;
        }
    }
    ctx.beginner = b.beginner;
    ctx.potion_warning = b.tank == 2 && b.level < 3;
    ctx.singing = b.singing;
    return ctx;
}

// Marks the fish but leaves it in its list, so loops, references and indexes stay valid until
// sweep_dead_fish. The corpse waits in the context for the pass to hand it over.
void kill_creature(Creature& fish, FishContext& ctx) {
    fish.dead = 1;
    ctx.corpses.push_back(fish_corpse(fish));
    play_sound_guarded(*ctx.board, kGuardDie, kSoundDie);
}

// Only the target blink, which cycles from 0 to 19, runs on a frozen board. A dead fish still
// counts down its pose, pet and food timers but does nothing more.
void fish_step(Creature& c, bool frozen, bool under_attack, bool food_guarded, FishContext& ctx) {
    Board& b = *ctx.board;
    if (c.targeted) c.target_blink = (c.target_blink + 1) % 20;
    if (frozen) return;
    if (c.pose_hold != 0) c.pose_hold -= 1;
    if (c.pet_countdown != 0) c.pet_countdown -= 1;
    if (c.near_food != 0) c.near_food -= 1;
    if (c.dead) return;

    bool moved = false;
    // Young guppies drawn by the attractor skip the whole hunger branch, so they neither grow
    // hungrier nor eat while it is on.
    if (c.kind != 1 && ctx.attractor_on && c.stage < 2) {
        attract(c, ctx);
        moved = true;
    } else {
        hunger_step(c, under_attack);
        if (c.kind == 1) {
            if (c.hunger < 1) {
                kill_creature(c, ctx);
            } else if (c.hunger < 500) {
                moved = hunt(c, ctx);
            }
        } else if (!starve_or_warn(c, ctx) && !food_guarded && c.hunger < 500) {
            // starve_or_warn comes first in the condition, so guarded food keeps a guppy from
            // eating but not from being warned or starving.
            moved = forage(c, ctx);
        }
    }

    if (!moved) {
        if (under_attack && ctx.hideout && c.kind != 1) {
            hide(c, *ctx.hideout);
        } else {
            swim_step(c, b.rng_a, b.rng_b);
        }
    }

    c.swim_timer += 1;
    c.mode_timer += 1;
    // About every 21 ticks there is one chance in ten of a new mode from 1 to 9. Mode 0 is not
    // among them; a fish gets it at creation or after a dive.
    if (c.mode_timer > 20) {
        c.mode_timer = 0;
        if (draw_below(b.rng_a, 10) == 0) c.swim_mode = 1 + draw_below(b.rng_a, 9);
    }

    if (!under_attack) drop_coin(c, ctx);

    if (c.sink_time != 0) {
        c.vy *= 0.9;
        c.sink_time -= 1;
    }
    if (c.push_time != 0) {
        // The push fades as it acts: a push of 10 moves the fish by 9, then 8.1, then 7.29 until
        // push_time runs out.
        c.push *= 0.9;
        c.push_time -= 1;
        c.x += c.push;
    }
    if (c.pet_late_countdown > 0) c.pet_late_countdown -= 1;

    if (c.vx == 0.0) {
        c.y += 1.0 / c.speed;
    } else if (c.vx == 1.0) {
        c.y += 0.75 / c.speed;
    } else if (c.vx == 2.0) {
        c.y += 0.5 / c.speed;
    } else if (c.vx == 3.0) {
        c.y += 0.25 / c.speed;
    }

    hold_in_tank(c, b.rng_a);

    // Slows the fish by 0.1 a tick near the sides, so it does not keep pressing against the clamp
    // at full speed.
    if (c.x > c.x_max - 5 && c.vx > 0.1) c.vx -= 0.1;
    if (c.x < 15.0 && c.vx < -0.1) c.vx += 0.1;

    // Comes after the last change to vx, so the turn and the facing follow the speed the fish
    // really moves with.
    turn_step(c);
    c.x += c.vx / c.speed;
    c.y += c.vy / c.speed;
    // Must come last, because chases, coins and corpses use the whole-pixel box and would
    // otherwise lag behind x and y.
    refresh_box(c);
}

// Puts the corpse on the board at once, for a death that does not go through a FishContext. The
// fish is const here, so marking or removing it is left to the caller.
void fish_killed(Board& b, const Creature& fish, bool carnivore) {
    play_sound_guarded(b, kGuardDie, kSoundDie);
    Corpse corpse = fish_corpse(fish);
    corpse_step(corpse);
    b.corpses.push_back(corpse);
    if (carnivore) carnivore_lost_hints(b);
}

// Returns the serial and not a pointer, because a later insertion can move the guppies in memory
// while the serial still finds the fish.
uint64_t add_late_guppy(Board& b, Creature fish) {
    b.last_fish_serial += 1;
    fish.serial = b.last_fish_serial;
    b.guppies.push_back(std::move(fish));
    return b.last_fish_serial;
}

void carnivore_lost_hints(Board& b) {
    if (b.tank != 1 || b.level != 3) return;
    // The latest hint in the chain is tested first. If 27 were tested before 28, the branch for
    // hint 29 could not be reached while both are set.
    if (b.hints_shown[28]) {
        show_message(b.hint_line, b.hints_shown, MSG_FEED_GUPPIES, false, 29);
    } else if (b.hints_shown[27]) {
        show_message(b.hint_line, b.hints_shown, MSG_CARNIVORE_FOOD, false, 28);
    } else {
        show_message(b.hint_line, b.hints_shown, MSG_CARNIVORE_DIED, false, 27);
    }
}

}  // namespace finwhirl

// ---- The fish passes of the tick ----

namespace finwhirl {

namespace {

FishPassFlags pass_flags(const Board& b) {
    // Only the first alien in the list decides whether food is guarded; a kind 4 further back has
    // no effect.
    return {b.stopped, !b.aliens.empty(), !b.aliens.empty() && b.aliens.front().kind == 4};
}

void step_fish(Creature& fish, const FishPassFlags& f, FishContext& ctx) {
    fish_step(fish, f.frozen, f.under_attack, f.food_guarded, ctx);
}

// What both fish passes carry out after their last fish.
void settle(Board& b, FishContext& ctx) {
    b.fish_have_eaten = b.fish_have_eaten || ctx.ate;
    for (int32_t stage : ctx.reached_stages) reveal_shop_items(b, stage);
    for (Creature& pet : ctx.new_pets) b.swimming_pets.push_back(std::move(pet));
}

Creature* guppy_by_serial(Board& b, uint64_t serial) {
    for (Creature& f : b.guppies) {
        if (f.serial == serial) return &f;
    }
    return nullptr;
}

}  // namespace

void main_fish_pass(Board& b, TickNotes& notes) {
    FishContext ctx = fish_context(b);
    const FishPassFlags flags = pass_flags(b);
    // The late pass reads these flags, so it steps its fish under the same conditions even if the
    // aliens have changed in between. This pass must therefore run first.
    notes.fish_flags = flags;

    // The guppies revived in this tick wait for the late pass.
    const auto revived_now = [&b](const Creature& f) {
        // Serial 0 counts as unnumbered, so such a fish is never taken for a revived one.
        return f.serial != 0 && std::find(b.revived.begin(), b.revived.end(), f.serial) != b.revived.end();
    };
    for (Creature& fish : b.guppies) {
        if (!revived_now(fish)) step_fish(fish, flags, ctx);
    }

    // Set only after the guppies have moved, so the carnivores aim at their new places and pass
    // over those that starved in this pass.
    ctx.prey = &b.guppies;
    int32_t dead_carnivores = 0;
    for (Creature& fish : b.carnivores) {
        step_fish(fish, flags, ctx);
        if (fish.dead) dead_carnivores += 1;
    }
    ctx.prey = nullptr;

    // The noted indexes still fit, because up to here dead guppies were only marked and none was
    // removed. No corpse is made for a swallowed guppy.
    for (uint64_t i : ctx.swallowed) {
        if (i >= b.guppies.size()) continue;
        b.guppies[i].dead = 1;
        b.guppies[i].eaten = 1;
    }
    const bool fish_turned_pets = !ctx.new_pets.empty();
    settle(b, ctx);
    if (fish_turned_pets) {
        // A tank left without a live fish by the turning gets a free guppy.
        const auto live = [](const Creature& f) { return !f.dead; };
        // The swallowed guppies are already marked by now; checked earlier, one of them would
        // count as live and prevent the free fish.
        if (std::none_of(b.guppies.begin(), b.guppies.end(), live) &&
            std::none_of(b.carnivores.begin(), b.carnivores.end(), live)) {
            buy_small_fish(b);
        }
    }

    for (Corpse& corpse : ctx.corpses) {
        corpse_step(corpse);
        b.corpses.push_back(corpse);
    }

    // Collected before the sweep, as the serials of the dead fish are gone from the lists
    // afterwards.
    const std::vector<int32_t> serials = dead_fish_serials(b.guppies, b.carnivores);
    sweep_dead_fish(b);
    for (int32_t serial : serials) {
        for (size_t j = 0; j < b.projectiles.size(); ++j) {
            const Projectile& p = b.projectiles[j];
            if (p.kind == PROJECTILE_MISSILE && p.serial == serial) {
                remove_projectile(b, j);
                // One missile is removed per dead fish, and the loop stops there because the
                // removal changes the list it walks.
                break;
            }
        }
    }

    // Called once per lost carnivore, so two deaths in one tick can move the hints on by two.
    for (int32_t n = 0; n < dead_carnivores; ++n) carnivore_lost_hints(b);
}

void late_fish_pass(Board& b, TickNotes& notes) {
    FishContext ctx = fish_context(b);
    const FishPassFlags& flags = notes.fish_flags;
    // By serial, so that no removal since the fish was noted can make this
    // pass step a fish twice or skip one. A noted fish that was killed since
    // (it waits for the sweep) is not stepped.
    for (const std::vector<uint64_t>* noted : {&b.revived, &notes.born}) {
        for (uint64_t serial : *noted) {
            Creature* fish = guppy_by_serial(b, serial);
            if (fish != nullptr && !fish->dead) step_fish(*fish, flags, ctx);
        }
    }
    // Without this, main_fish_pass would still find these serials in the next tick and skip their
    // fish again.
    b.revived.clear();
    notes.born.clear();
    settle(b, ctx);
    for (Corpse& corpse : ctx.corpses) b.corpses.push_back(corpse);
}

// Shifts the remaining fish in their lists, so indexes and pointers taken before it must not be
// used afterwards.
void sweep_dead_fish(Board& b) {
    const auto dead = [](const Creature& f) { return f.dead != 0; };
    std::erase_if(b.guppies, dead);
    std::erase_if(b.carnivores, dead);
}

}  // namespace finwhirl
