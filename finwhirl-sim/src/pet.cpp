/*
 * Adds pets to the tank and steps the ones in the board's pet list. A step reads coins, aliens or
 * fish, changes only its own Pet and the generator, and reports the rest in a PetResult; step_pet
 * then applies that result to the board as kicks, bites, a coin taken, sounds and a pearl. Random
 * values here come from rng_a, so the number and order of draws are part of the behaviour: adding,
 * dropping or swapping one changes the draws that follow.
 */
#include "finwhirl/pet.hpp"

#include <cmath>

#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

// A counter stepped modulo m, kept in 0 .. m-1 also when it steps down.
int32_t wrap(int32_t v, int32_t m) {
    // The remainder keeps the sign of v: -1 % 40 is -1, and adding 40 gives 39.
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// A speed above the target falls by 0.1 unless that would take it below the
// target; a speed below it rises by 0.1 and may pass it.
void ease_toward(double& v, double target) {
    if (v > target) {
        // With target 0, a speed of -0.05 rises to 0.05 and then stays, because 0.05 - 0.1 would
        // fall below 0. A speed can thus rest less than 0.1 above its target instead of swinging
        // around it.
        if (v - 0.1 >= target) v -= 0.1;
    } else if (v < target) {
        v += 0.1;
    }
}

void move(Pet& p) {
    // The field speed is a divisor, so a larger value makes the pet slower, and it must not be 0.
    // The box is refreshed after both coordinates have changed.
    p.x += p.vx / p.speed;
    p.y += p.vy / p.speed;
    refresh_box(p);
}

// The cruising speed of a wandering choice; nullopt leaves it unchanged.
std::optional<double> walk_cruise(int32_t wander, bool kicker) {
    // Choices 5 and 6 stop VEROV but send VAROZOD off at 1.5. A new pet can start with 9, since
    // spawn_pet draws 0 to 9; later draws for these two give 0 to 8, so 9 lasts only until the
    // first new choice.
    switch (wander) {
        case 0: return 0.0;
        case 1: return -0.5;
        case 2: return 0.5;
        case 3: return -1.0;
        case 4: return 1.0;
        case 5: return kicker ? 1.5 : 0.0;
        case 6: return kicker ? -1.5 : 0.0;
        case 7: return -2.5;
        case 8: return 2.5;
        default: return std::nullopt;
    }
}

// DEVUZU and RIVEV when idle: drift left or right by the wandering choice,
// stand while `action` runs.
void idle_cruise(Pet& p) {
    // Choice 0, and a starting choice above 2, keep the cruise the pet already has.
    if (p.action != 0) {
        p.cruise = 0.0;
    } else if (p.wander == 1) {
        p.cruise = -0.5;
    } else if (p.wander == 2) {
        p.cruise = 0.5;
    }
}

bool coin_candidate(const Coin& c) { return !c.collected && c.kind != 17 && c.kind != 18; }

// The nearest coin worth chasing, first in list order on a tie.
std::optional<size_t> nearest_coin(const Pet& p, const std::vector<Coin>& coins) {
    std::optional<size_t> best;
    uint64_t best_d = 0;
    for (size_t i = 0; i < coins.size(); ++i) {
        const Coin& c = coins[i];
        if (!coin_candidate(c)) continue;
        // Measured from a point 36 inside the coin's box to one 40 inside the pet's. Squares rank
        // distances as well as roots do.
        const uint64_t d =
            squared_pixel_distance(c.box_x + 36.0, c.box_y + 36.0, p.x + 40.0, p.y + 40.0);
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// The first coin in list order that lies in the pet's mouth.
std::optional<size_t> coin_in_reach(const Pet& p, const std::vector<Coin>& coins) {
    const double mx = p.x + 40.0;
    const double my = p.y + 40.0;
    for (size_t i = 0; i < coins.size(); ++i) {
        const Coin& c = coins[i];
        if (!coin_candidate(c) || c.kind >= 15) continue;
        // With the coin's box at 100, the pet's midpoint must lie strictly between 116 and 156 on
        // that axis. Kinds from 15 up are never taken here, though some of them can be chased.
        if (c.box_x + 16.0 < mx && mx < c.box_x + 56.0 && c.box_y + 16.0 < my && my < c.box_y + 56.0) {
            return i;
        }
    }
    return std::nullopt;
}

// The first part of pet_bounds: the timers and a chance of a new choice.
void wander_timers(Pet& p, vexo::MersenneTwister& rng, uint32_t choices, bool right_wall) {
    ++p.steer_timer;
    ++p.wander_timer;
    // Away from the walls a new choice is possible every 21st step. At a wall, with a cruise of 0
    // or one pointing into it, the chance comes on every step, so a pet doesn't linger there. The
    // second draw is made only when the first gives 0.
    if (p.wander_timer > 20 || (p.x <= 10.0 && p.cruise <= 0.0) ||
        (right_wall && p.x >= 540.0 && p.cruise >= 0.0)) {
        p.wander_timer = 0;
        if (below(rng, 10) == 0) p.wander = below(rng, choices);
    }
}

void charge_and_settle(Pet& p) {
    // The charge runs down to 0 from the 360 given to a transforming pet, while settle climbs to
    // 20 and stays.
    if (p.charge != 0) --p.charge;
    if (p.settle < 20) ++p.settle;
}

// Only the floor clears a speed; without that, the pull downward would keep adding up while the
// pet stands. Callers clamp before they move, so a pet can end a step slightly outside the limits
// and is brought back in the next one.
void hold_in(Pet& p, double right, double floor) {
    if (p.x > right) p.x = right;
    if (p.x < 10.0) p.x = 10.0;
    if (p.y > floor) {
        p.y = floor;
        p.vy = 0.0;
    }
    if (p.y < 95.0) p.y = 95.0;
}

void turn_at_walls(Pet& p) {
    // Choice 1 cruises left and 2 right in both idle_cruise and walk_cruise, so each wall sends
    // the pet back inward.
    if (p.x > 535.0 && p.vx > 0.1) p.wander = 1;
    if (p.x < 15.0 && p.vx < -0.1) p.wander = 2;
}

// VARA's cycle runs on the action counter: a sound at 1224, the pearl at 1233, a sound at 1440. At
// 1450 it restarts from 0 to 49, which varies the length between 1401 and 1450 steps and stays
// below the first mark, so none is skipped.
void vara_step(Pet& p, vexo::MersenneTwister& rng, PetResult& r) {
    wander_timers(p, rng, 3, false);
    charge_and_settle(p);
    ++p.action;
    if (p.action == 1224) {
        r.sound = 28;
    } else if (p.action == 1233) {
        r.pearl = IPoint{p.box_x + 1, p.box_y - 2};
        p.pearl_taken = 0;
    } else if (p.action == 1440) {
        r.sound = 29;
    } else if (p.action == 1450) {
        p.action = below(rng, 50);
    }
    hold_in(p, 540.0, 350.0);
    p.anim = (p.anim + 1) % 19;
    move(p);
}

// Chases coins while no alien is present, and otherwise idles. When coins exist but none is worth
// chasing, neither branch touches vx and the pet keeps its speed.
void devuzu_step(Pet& p, bool aliens_present, const std::vector<Coin>& coins,
                 vexo::MersenneTwister& rng, PetResult& r) {
    if (!aliens_present && !coins.empty()) {
        if (const auto target = nearest_coin(p, coins)) {
            if (p.steer_timer > 4) {
                p.steer_timer = 0;
                const double mx = p.x + 40.0;
                const double cx = coins[*target].box_x;
                // Bands run from far to near, so their order matters. With the coin's box at 100
                // the goal is 136: beyond 148 the speed changes by 1, beyond 140 by 0.5, and
                // nearer than that the pet halts unless it already moves toward the goal at 0.3 or
                // more. The bounds are tested before adding, so vx may pass 2.3 by less than 1.
                if (mx > cx + 48.0) {
                    if (p.vx > -2.3) p.vx -= 1.0;
                } else if (mx < cx + 24.0) {
                    if (p.vx < 2.3) p.vx += 1.0;
                } else if (mx > cx + 40.0) {
                    if (p.vx > -1.3) p.vx -= 0.5;
                } else if (mx < cx + 32.0) {
                    if (p.vx < 1.3) p.vx += 0.5;
                } else if (mx > cx + 36.0) {
                    if (p.vx > -0.3) p.vx = 0.0;
                } else if (mx < cx + 36.0) {
                    if (p.vx < 0.3) p.vx = 0.0;
                }
            }
            r.coin = coin_in_reach(p, coins);
        }
    } else {
        idle_cruise(p);
        ease_toward(p.vx, p.cruise);
    }

    // This uses the action from the previous step, so the pet stays put until the count has gone
    // all the way back to 0.
    if (p.action != 0) p.vx = 0.0;
    wander_timers(p, rng, 3, true);
    charge_and_settle(p);

    // The counter takes nine steps up to 9 when aliens come and nine down once they are gone.
    // While above 0 it is also the cell shown, overriding the turn and walking cells below.
    if (aliens_present) {
        if (p.action < 9) ++p.action;
    } else if (p.action > 0) {
        --p.action;
    }

    hold_in(p, 550.0, 370.0);
    turn_at_walls(p);

    // A reversal against facing starts a turn of 20 steps. The count moves toward 0 from either
    // side: 19 gives 9 - 9 = cell 0 and 1 gives cell 9, so both directions play the same ten
    // cells.
    if (p.facing > 0.0 && p.vx < 0.0) {
        p.turn = 20;
    } else if (p.facing < 0.0 && p.vx > 0.0) {
        p.turn = -20;
    }
    bool turning = false;
    if (p.turn != 0) {
        p.turn += p.turn > 0 ? -1 : 1;
        if (p.turn != 0) {
            p.cell = 9 - std::abs(p.turn) / 2;
            turning = true;
        }
    }
    // At 0.3 or faster, each of the ten cells lasts two steps; slower or standing, four.
    if (!turning) {
        ++p.anim;
        if (std::fabs(p.vx) >= 0.3) {
            p.anim %= 20;
            p.cell = p.anim / 2;
        } else {
            p.anim %= 40;
            p.cell = p.anim / 4;
        }
    }
    if (p.action > 0) {
        // facing takes the new speed only after the reversal test above, which would otherwise
        // never see a change of sign. A speed of 0 keeps the last direction.
        p.cell = p.action;
    } else if (p.action == 0 && p.facing != 0.0 && p.vx != 0.0 && p.vx != p.facing) {
        p.facing = p.vx;
    }
    move(p);
}

// Unlike devuzu_step, this one goes after coins whether or not aliens are present, and steers
// vertically as well.
void rivev_step(Pet& p, const std::vector<Coin>& coins, vexo::MersenneTwister& rng,
                PetResult& r) {
    if (!coins.empty()) {
        if (const auto target = nearest_coin(p, coins)) {
            if (p.steer_timer > 4) {
                p.steer_timer = 0;
                const double tx = coins[*target].box_x + 36.0;
                const double ty = coins[*target].box_y + 36.0;
                if (p.x + 40.0 < tx && p.vx < 2.0) {
                    p.vx += 1.0;
                } else if (p.x + 40.0 > tx && p.vx > -2.0) {
                    p.vx -= 1.0;
                }
                if (p.y + 40.0 < ty && p.vy < 2.0) {
                    p.vy += 1.0;
                } else if (p.y + 40.0 > ty && p.vy > -2.0) {
                    p.vy -= 1.0;
                }
            }
            r.coin = coin_in_reach(p, coins);
        }
    } else {
        idle_cruise(p);
    }
    // The pull toward cruise also acts during a chase, using the cruise left from the last idle
    // step, so speed drifts by up to 0.1 between the steering pushes.
    ease_toward(p.vx, p.cruise);
    // Two strokes lift the pet in each 40-step cycle and 38 steps pull it down by 0.03, or 1.14 in
    // all. Above y 240 the strokes give back only 0.6, so it sinks; lower down they give 1.5, so
    // it rises. Without coins it therefore hovers around that height.
    if (p.anim == 2 || p.anim == 3) {
        p.vy -= p.y < 240.0 ? 0.3 : 0.75;
    } else {
        p.vy += 0.03;
    }
    pet_bounds(p, rng, 550, 370, 3);
    p.anim = (p.anim + 1) % 40;
    if (p.anim < 7) {
        p.cell = p.anim / 2;
    } else if (p.anim <= 16) {
        p.cell = 4;
    } else {
        p.cell = p.anim / 4;
    }
    move(p);
}

// Damage is per step of contact, since verov_step reports a hit on every such step: ten steps on a
// kind 5 alien take 2.5 health.
double bite_damage(int32_t alien_kind) {
    switch (alien_kind) {
        case 4: return 0.5;
        case 5: return 0.25;
        case 6: return 0.5;
        default: return 2.0;
    }
}

// Walking animation of VEROV and VAROZOD: the counter steps by `step`
// modulo 40 and shows every fourth cell.
void walk_cells(Pet& p, int32_t step) {
    // wrap also brings back a counter left by the 60-step idle cycle: 59 + 2 gives 61, then 21,
    // which is cell 5.
    p.anim = wrap(p.anim + step, 40);
    p.cell = p.anim / 4;
}

// Strolls by the wandering choice when the tank has no aliens; otherwise runs at the nearest one
// and bites whatever its midpoint touches.
void verov_step(Pet& p, const std::vector<Alien>& aliens, vexo::MersenneTwister& rng,
                PetResult& r) {
    if (aliens.empty()) {
        if (const auto c = walk_cruise(p.wander, false)) p.cruise = *c;
    } else {
        size_t best = 0;
        uint64_t best_d = 0;
        for (size_t i = 0; i < aliens.size(); ++i) {
            const uint64_t d = squared_pixel_distance(
                aliens[i].box_x + 80.0, aliens[i].box_y + 80.0, p.x + 40.0, p.y + 40.0);
            if (i == 0 || d < best_d) {
                best = i;
                best_d = d;
            }
        }
        // Steering acts every fifth step, and ease_toward pulls the speed back toward cruise in
        // between.
        if (p.steer_timer > 4) {
            p.steer_timer = 0;
            const double ax = aliens[best].box_x + 80.0;
            if (p.x + 40.0 > ax) {
                if (p.vx > -5.0) p.vx -= 1.8;
            } else if (p.x + 40.0 < ax) {
                if (p.vx < 5.0) p.vx += 1.8;
            }
        }
        const double mx = p.x + 40.0;
        const double my = p.y + 40.0;
        // Every alien over the midpoint is bitten, not just the one being chased. The index
        // reported is the position in the list passed in, so the list must not change before
        // step_pet applies the hits.
        for (size_t i = 0; i < aliens.size(); ++i) {
            const Alien& a = aliens[i];
            if (a.box_x + 30.0 < mx && mx < a.box_x + 140.0 && a.box_y + 10.0 < my &&
                my < a.box_y + 150.0) {
                r.hits.push_back(AlienHit{i, bite_damage(a.kind)});
                // Both must be zeroed: a leftover cruise would make ease_toward walk the pet off
                // again, and the chewing animation below asks for a cruise of exactly 0.
                p.vx = 0.0;
                p.cruise = 0.0;
            }
        }
    }
    ease_toward(p.vx, p.cruise);
    pet_bounds(p, rng, 560, 365, 9);

    const bool still = std::fabs(p.vx) <= 0.01;
    if (still && !aliens.empty() && p.cruise == 0.0) {
        // Standing by an alien: chewing.
        walk_cells(p, 4);
    } else if (still && aliens.empty() && p.cruise == 0.0) {
        // Idle: a slow look around.
        p.anim = (p.anim + 1) % 60;
        // The ranges join without a jump: 24 gives 12 - 10 = cell 2, 32 gives cell 6, and 54 gives
        // 27 - 20 = cell 7. Cells 2 and 7 are the long holds.
        const int32_t a = p.anim;
        if (a <= 2) {
            p.cell = a / 2;
        } else if (a <= 23) {
            p.cell = 2;
        } else if (a <= 32) {
            p.cell = a / 2 - 10;
        } else if (a <= 53) {
            p.cell = 7;
        } else {
            p.cell = a / 2 - 20;
        }
    } else {
        int32_t step = 0;
        if (p.vx >= 1.0) {
            step = 2;
        } else if (p.vx > 0.0) {
            step = 1;
        } else if (p.vx > -1.0) {
            step = -1;
        } else {
            step = -2;
        }
        walk_cells(p, step);
    }
    move(p);
}

void varozod_step(Pet& p, bool aliens_present, const std::vector<IPoint>& fish,
                  vexo::MersenneTwister& rng, PetResult& r) {
    // Larger y is lower in the tank. A fish is chased once below this height but kicked only when
    // 10 lower still, so the pet is already on its way. Both heights are 10 less while aliens are
    // present.
    const int32_t low = aliens_present ? 250 : 260;
    std::optional<size_t> target;
    uint64_t best_d = 0;
    for (size_t i = 0; i < fish.size(); ++i) {
        if (fish[i].y <= low) continue;
        const uint64_t d =
            squared_pixel_distance(fish[i].x + 40.0, fish[i].y + 40.0, p.x + 40.0, p.y + 40.0);
        if (!target || d < best_d) {
            target = i;
            best_d = d;
        }
    }
    if (target) {
        if (p.steer_timer >= 5) {
            p.steer_timer = 0;
            const double fx = fish[*target].x + 40.0;
            if (p.x + 40.0 > fx) {
                if (p.vx > -5.0) p.vx -= 1.8;
            } else if (p.x + 40.0 < fx) {
                if (p.vx < 5.0) p.vx += 1.8;
            }
        }
        const double mx = p.x + 40.0;
        const int32_t line = aliens_present ? 260 : 270;
        for (size_t i = 0; i < fish.size(); ++i) {
            const IPoint& f = fish[i];
            if (f.y <= line) continue;
            // The kick comes 15 steps after the wind-up began: action is set to 20, drops by one
            // each step, and is tested here at 5. All fish overhead at that moment are kicked,
            // with one draw for each.
            if (f.x < mx && mx < f.x + 80.0 && p.action == 5) {
                const uint32_t draw = vexo::mt_next(rng);
                r.kicks.push_back(FishKick{i, (draw & 1u) == 0 ? -20.0 : -30.0});
            }
            // The wind-up starts within a margin of 10 either side of the fish, wider than the
            // kick needs, and only from 0, so a running kick is never restarted.
            if (p.action == 0 && f.x - 10.0 < mx && mx < f.x + 90.0) p.action = 20;
        }
    }
    // Cruise follows the wandering choice during a chase too, so easing works against the steering
    // whenever the two disagree.
    if (const auto c = walk_cruise(p.wander, true)) p.cruise = *c;
    ease_toward(p.vx, p.cruise);
    pet_bounds(p, rng, 540, 355, 9);
    if (p.action < 1) {
        // The signs are the reverse of those in verov_step: moving right counts the cells down.
        int32_t step = 0;
        if (p.vx >= 1.0) {
            step = -2;
        } else if (p.vx <= -1.0) {
            step = 2;
        } else if (p.vx <= 0.0) {
            step = 1;
        } else {
            step = -1;
        }
        walk_cells(p, step);
    } else {
        --p.action;
        p.cell = p.action / 2;
    }
    move(p);
}

// Where VARA sits on each tank.
IPoint vara_place(int32_t tank) {
    switch (tank) {
        case 1: return {95, 253};
        case 2: return {175, 163};
        case 3: return {145, 260};
        case 4: return {67, 185};
        default: return {160, 176};
    }
}

// Starts from creature_new, then overrides only what differs for this id. Ids that step_pet
// handles have no case here, because spawn_pet sends them elsewhere.
void add_swimming_pet(Board& b, PetId id, IPoint at, bool transforming) {
    Creature c = creature_new(at.x, at.y, b.rng_a);
    c.tutorial = 0;
    c.active = id == 9 ? 0 : 1;
    switch (id) {
        case 2: c.kind = 2; break;
        case 3:
            c.kind = 3;
            c.coin_interval = 930;
            c.y_max = 360;
            break;
        case 4:
            c.kind = 5;
            c.coin_interval = 65;
            c.speed = 3.0;
            c.y_max = 270;
            break;
        case 6:
            c.kind = 4;
            c.coin_interval = 216;
            break;
        case 8:
            c.kind = 6;
            c.coin_interval = 1400;
            break;
        case 9:
            c.kind = 7;
            c.coin_interval = 120;
            c.speed = 4.0;
            break;
        case 10: c.kind = 8; break;
        case 11:
            c.kind = 9;
            c.coin_interval = 633 + below(b.rng_a, 20);
            break;
        case 12: c.kind = 10; break;
        case 13: c.kind = 11; break;
        case 15:
            c.kind = 12;
            c.speed = 0.5;
            c.y_min = 320;
            break;
        case 16:
            c.kind = 15;
            c.speed = 0.5;
            c.x_max = 460;
            c.coin_timer = 300;
            c.coin_interval = 3000;
            break;
        case 17:
            c.kind = 13;
            c.coin_timer = transforming ? 1520 : -1550;
            c.coin_interval = 1570;
            break;
        case 18: c.kind = 14; break;
        case 19: c.kind = 16; break;
        case 20: c.kind = 17; break;
        case 21:
            c.kind = 18;
            c.coin_interval = 300 + below(b.rng_a, 300);
            break;
        case 22:
            c.kind = 19;
            c.coin_interval = 100;
            break;
        case 23: c.kind = 20; break;
        default: break;
    }
    c.transforming = transforming ? 1 : 0;
    c.charge = transforming && id != 19 ? 360 : 0;
    b.swimming_pets.push_back(c);
    // The value is not used, but the draw still advances rng_a, and later draws depend on that.
    below(b.rng_a, 5);
}

}  // namespace

// Puts ids 0, 1, 5, 7 and 14 into the pet list, and the others below 24 into the swimming pets.
void spawn_pet(Board& b, PetId id, std::optional<IPoint> place, bool transforming) {
    IPoint at;
    if (place) {
        at = *place;
    } else {
        // y is drawn before x, giving 105 to 369 and 20 to 539. The draws happen even for pets
        // whose place is overwritten below, while a given place skips both.
        at.y = 105 + below(b.rng_a, 265);
        at.x = 20 + below(b.rng_a, 520);
    }

    if (id == 0 || id == 1 || id == 5 || id == 7 || id == 14) {
        Pet p;
        p.pet_id = static_cast<int32_t>(id);
        // As a divisor, 1.2 makes id 0 the quickest: a vx of 2.4 moves it 2 pixels a step, against
        // 1.2 for a pet with 2.0.
        p.speed = id == 0 ? 1.2 : id == 5 ? 1.5 : 2.0;
        p.wander = below(b.rng_a, 10);
        p.rest = 250 + below(b.rng_a, 250);
        if (id == 1) {
            p.floor = 410;
            if (!transforming) at = vara_place(b.tank);
        } else {
            p.floor = 410 + below(b.rng_a, 5);
            // A transforming pet keeps the spot it was given and falls from there; any other
            // starts on its floor, or for VARA at the tank's fixed place, even when the caller
            // passed a place.
            if (!transforming) {
                if (id == 0) at.y = 370;
                if (id == 7) at.y = 365;
                if (id == 14) at.y = 355;
            }
        }
        p.x = at.x;
        p.y = at.y;
        p.box_x = at.x;
        p.box_y = at.y;
        p.charge = transforming ? 360 : 0;
        p.transforming = transforming ? 1 : 0;
        p.pearl_taken = 0;
        b.pets.push_back(p);
        return;
    }
    if (id < 24) {
        add_swimming_pet(b, id, at, transforming);
        return;
    }
    // Ids from 24 up add no pet, yet still use one draw.
    below(b.rng_a, 5);
}

void pet_bounds(Pet& p, vexo::MersenneTwister& rng, int32_t right, int32_t floor,
                uint32_t choices) {
    // The wall turn comes last so that it overrides a choice just drawn that would lead outward.
    // For the right wall to turn a pet, right must be above 535.
    wander_timers(p, rng, choices, true);
    charge_and_settle(p);
    hold_in(p, right, floor);
    turn_at_walls(p);
}

void pet_step(Pet& p, bool aliens_present, const std::vector<Alien>& aliens,
              const std::vector<Coin>& coins, const std::vector<IPoint>& fish,
              vexo::MersenneTwister& rng, PetResult& r) {
    const int32_t id = p.pet_id;
    // A transforming pet falls faster each step until hold_in stops it at its floor, which every
    // one of these ids reaches before 380. RIVEV is left out because its own step already pulls it
    // down.
    if (p.transforming && (id == 0 || id == 1 || id == 7 || id == 14) && p.y < 380.0) p.vy += 0.1;
    switch (id) {
        case 1: vara_step(p, rng, r); break;
        case 5: rivev_step(p, coins, rng, r); break;
        case 7: verov_step(p, aliens, rng, r); break;
        case 14: varozod_step(p, aliens_present, fish, rng, r); break;
        default: devuzu_step(p, aliens_present, coins, rng, r); break;
    }
}

void step_pet(Board& b, size_t index) {
    if (index >= b.pets.size()) return;
    // Guppies come first, then carnivores, and the kicks below undo that numbering: with 3
    // guppies, fish 4 is carnivore 1. Only VAROZOD reads fish, so the list stays empty for other
    // pets.
    std::vector<IPoint> fish;
    if (b.pets[index].pet_id == 14) {
        fish.reserve(b.guppies.size() + b.carnivores.size());
        for (const Creature& f : b.guppies) fish.push_back({f.box_x, f.box_y});
        for (const Creature& f : b.carnivores) fish.push_back({f.box_x, f.box_y});
    }
    PetResult r;
    pet_step(b.pets[index], b.aliens_present, b.aliens, b.coins, fish, b.rng_a, r);

    for (const FishKick& k : r.kicks) {
        const size_t g = b.guppies.size();
        Creature* f = nullptr;
        if (k.fish < g) {
            f = &b.guppies[k.fish];
        } else if (k.fish - g < b.carnivores.size()) {
            f = &b.carnivores[k.fish - g];
        }
        if (f == nullptr) continue;
        f->vy = k.vy;
        f->sink_time = 50;
    }

    for (const AlienHit& h : r.hits) {
        // Health may drop to zero or below here; the alien stays in the list, which keeps the
        // remaining hit indices valid.
        if (h.alien < b.aliens.size()) b.aliens[h.alien].health -= h.damage;
        play_sound_guarded(b, 42, 31, 10);
    }

    if (r.coin && *r.coin < b.coins.size()) {
        // Copied before the erase, since the kind and multiplier are still needed for the money
        // and the sound.
        const Coin coin = b.coins[*r.coin];
        b.coins.erase(b.coins.begin() + static_cast<std::ptrdiff_t>(*r.coin));
        b.money = add_money(b.money, coin_value(coin.kind) * coin.multiplier);
        play_event_sound(b, coin.kind);
    }

    if (r.sound == 28) {
        play_sound_guarded(b, 35, 28);
    } else if (r.sound == 29) {
        play_sound_guarded(b, 36, 29);
    }

    // The pearl goes into its own list, so pets that search the coins do not find it.
    if (r.pearl) b.pearls_and_texts.push_back(new_coin(15, 1.0, *r.pearl));
}

void vara_pass(Board& b) {
    // The count is read once, which relies on step_pet leaving the length of the list alone.
    const size_t n = b.pets.size();
    for (size_t i = 0; i < n; ++i) {
        if (b.pets[i].pet_id == 1) step_pet(b, i);
    }
}

void other_pets_pass(Board& b) {
    const size_t n = b.pets.size();
    for (size_t i = 0; i < n; ++i) {
        if (b.pets[i].pet_id != 1) step_pet(b, i);
    }
}

}  // namespace finwhirl
