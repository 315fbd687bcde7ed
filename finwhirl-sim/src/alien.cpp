/*
 * Moves the aliens and the projectiles of an attack and carries out what they do to the tank. The
 * step functions in the first half change only the object they are given and report bites, meals,
 * shots and hits as values. The passes in the second half feed them from the board, apply those
 * results and remove what has died. Results name their targets by list index, so they must be
 * applied before the lists they index change. Missiles and fish are paired by a serial number
 * instead, which outlives such shifts. Almost all draws come from the shared `rng_a`, so adding,
 * dropping or reordering one changes everything drawn later.
 */
#include "finwhirl/alien.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "finwhirl/board.hpp"
#include "finwhirl/message.hpp"
#include "finwhirl/starcatcher.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

// A difference of whole-pixel values, held to the 32-bit range.
int64_t pixel_diff(int64_t d) {
    return std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

// Squared distance of two pixel differences, in 64 bits (the one sum that
// would overflow is held at the largest value).
int64_t squared(int64_t dx, int64_t dy) {
    // Held to 32 bits, each difference squares to at most 2^62. Only two differences of -2^31 add
    // up to 2^63, which fits the unsigned sum but not the signed result.
    dx = pixel_diff(dx);
    dy = pixel_diff(dy);
    const uint64_t s = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    return s > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(s);
}

// The alien's centre lies within 44 pixels across and 64 up or down of the
// target's centre; (ax, ay) is the alien's box position of the last tick.
bool within_bite(int32_t ax, int32_t ay, const Creature& t) {
    // The alien's box is 160 wide with its centre at +80, the target's is 80 wide with its centre
    // at +40, so the difference of centres is ax - box_x + 40. An alien at 100 and a target at 130
    // have centres 180 and 170, and dx is 10.
    const int64_t dx = pixel_diff(int64_t{ax} - t.box_x + 40);
    const int64_t dy = pixel_diff(int64_t{ay} - t.box_y + 40);
    return dx >= -44 && dx <= 44 && dy >= -64 && dy <= 64;
}

// Returns the lowest index in reach, not the nearest target. The index counts hidden entries too,
// because bite_target maps it back onto the full list.
std::optional<uint64_t> first_bite(int32_t ax, int32_t ay,
                                   const std::vector<const Creature*>& targets,
                                   const std::vector<bool>& hidden) {
    for (size_t i = 0; i < targets.size(); ++i) {
        if (hidden[i]) continue;
        if (within_bite(ax, ay, *targets[i])) return i;
    }
    return std::nullopt;
}

// Horizontal steering of an alien toward `aim_x`.
void steer_x(Alien& a, double aim_x) {
    // The limit is tested before the step, so the speed can end slightly past 1.8. A faster speed,
    // such as the push of a hit, is not cut down; it shrinks only when the aim lies the other way.
    if (a.x + 80.0 > aim_x && a.vx > -1.8) {
        a.vx -= 0.1;
    } else if (aim_x > a.x + 80.0 && a.vx < 1.8) {
        a.vx += 0.1;
    }
}

// Hunting (kinds other than 4 and 5). Returns false when no target is seen.
bool hunt(Alien& a, int32_t ax, int32_t ay, const std::vector<const Creature*>& targets,
          const std::vector<bool>& hidden, AlienStepResult& res) {
    // Squared pixels: a target 10000 or more pixels away is not noticed. With the strict
    // comparison below, the earlier of two equally near targets wins.
    int64_t best = 100000000;
    const Creature* nearest = nullptr;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (hidden[i]) continue;
        const Creature& t = *targets[i];
        const int64_t d = squared(int64_t{ax} - t.box_x + 40, int64_t{ay} - t.box_y + 40);
        if (d < best) {
            best = d;
            nearest = &t;
        }
    }
    if (nearest == nullptr) return false;

    const double cx = nearest->box_x + 40.0;
    const double cy = nearest->box_y + 40.0;
    steer_x(a, cx);
    if (a.y + 80.0 > cy && a.vy > -1.8) {
        a.vy -= 0.1;
    } else if (cy > a.y + 80.0 && a.vy < 1.8) {
        a.vy += 0.1;
    }

    // The creature bitten can differ from the one chased: whichever comes first in the list within
    // reach is taken.
    if (a.bite_cooldown <= 0) res.bite = first_bite(ax, ay, targets, hidden);
    return true;
}

// Food first, then fish (kind 4). Returns false when there is nothing to chase.
bool forage(Alien& a, int32_t ax, int32_t ay, const std::vector<const Creature*>& targets,
            const std::vector<bool>& hidden, const std::vector<FoodPellet>& food,
            AlienStepResult& res) {
    // Widened before adding, so a box coordinate near the 32-bit limits cannot overflow.
    const int64_t cx = int64_t{ax} + 80;
    const int64_t cy = int64_t{ay} + 80;
    int64_t best = 100000000;
    bool chasing_food = false;
    bool found = false;
    int64_t aim_x = 0;
    int64_t aim_y = 0;

    for (const FoodPellet& p : food) {
        // Pellets of origin 2 are never chased, but the eating loop below looks only at the delay,
        // so one that the alien passes over can still be eaten.
        if (p.edible_delay > 0 || p.origin == 2) continue;
        const int64_t px = int64_t{p.box_x} + 20;
        const int64_t py = int64_t{p.box_y} + 20;
        const int64_t d = squared(cx - px, cy - py);
        if (d < best) {
            aim_x = px;
            aim_y = py;
            chasing_food = true;
            found = true;
            // A pellet at squared distance 10000 leaves 7500 to beat: a later one at 8000 is
            // ignored, one at 7400 is taken. A pellet nearer than 50 pixels makes the bound
            // negative, and nothing can replace it.
            best = d - 2500;  // a later choice must be clearly closer
        }
    }
    // While the bite cooldown runs fish do not count, so without food to chase the alien wanders.
    if (a.bite_cooldown <= 0) {
        for (size_t i = 0; i < targets.size(); ++i) {
            if (hidden[i]) continue;
            const Creature& t = *targets[i];
            const int64_t d = squared(cx - (int64_t{t.box_x} + 40), cy - (int64_t{t.box_y} + 40));
            if (d < best) {
                best = d;
                found = true;
                // `chasing_food` stays set when a fish displaces a pellet, so the aim keeps the
                // pellet's offset of 20 and the faster dive below still applies.
                const int64_t off = chasing_food ? 20 : 40;
                aim_x = int64_t{t.box_x} + off;
                aim_y = int64_t{t.box_y} + off;
            }
        }
    }
    if (!found) return false;

    const double fx = static_cast<double>(aim_x);
    const double fy = static_cast<double>(aim_y);
    steer_x(a, fx);
    if (a.y + 80.0 > fy && a.vy > -1.8) {
        a.vy -= 0.1;
    } else if (fy > a.y + 80.0) {
        // Only the way down is quicker for food: steps of 0.3 up to about 3.0, against 0.1 up to
        // about 1.8.
        if (chasing_food) {
            if (a.vy < 3.0) a.vy += 0.3;
        } else if (a.vy < 1.8) {
            a.vy += 0.1;
        }
    }

    // A meal sets the cooldown to 10 and alien_step lowers it once in the same tick, so the next
    // meal can come five ticks later at the earliest, when the cooldown stands at 5.
    if (a.hit_cooldown < 6) {
        const double mx = a.x + 80.0;
        const double my = a.y + 80.0;
        for (size_t j = 0; j < food.size(); ++j) {
            const FoodPellet& p = food[j];
            if (p.edible_delay != 0) continue;
            // The alien's centre must lie within 45 pixels of the pellet's centre on both axes:
            // the centre is at +20, which gives -25 and +65.
            if (!(p.box_x - 25.0 < mx && mx < p.box_x + 65.0)) continue;
            if (!(p.box_y - 25.0 < my && my < p.box_y + 65.0)) continue;
            res.eat = j;
            // Eating costs the alien health: 4, 6 and 8 for qualities 0, 1 and 2, and 20 for
            // quality 3.
            a.health -= p.quality == 3 ? 20.0 : 2.0 * p.quality + 4.0;
            a.hit_cooldown = 10;
            break;
        }
    }

    if (a.bite_cooldown <= 0) {
        res.bite = first_bite(ax, ay, targets, hidden);
        // A bite costs this kind 15 health. The restarted hit cooldown also makes alien_hit_test
        // turn hits away and delays the next pellet.
        if (res.bite) {
            a.hit_cooldown = 10;
            a.health -= 15.0;
        }
    }
    return true;
}

// Eases `v` toward `target` by 0.1: down when above, then up when below.
void ease(double& v, double target) {
    // Both tests run in turn, so within 0.1 above the target the two steps cancel: 0.05 toward 0
    // falls to -0.05 and rises back to 0.05.
    if (v > target) v -= 0.1;
    if (v < target) v += 0.1;
}

}  // namespace

AlienStepResult alien_step(Alien& a, const std::vector<const Creature*>& targets,
                           const std::vector<bool>& hidden, const std::vector<FoodPellet>& food,
                           vexo::MersenneTwister& rng) {
    AlienStepResult res;

    double lunge = 0.0;
    // From 11 up the alien only counts down. The tick that goes from 10 to 9 is idle too, and the
    // nine ticks after it each add a lunge of 3 pixels in the direction of `vx`, 27 in all. The
    // early returns leave cooldowns, box and `dead` untouched.
    if (a.arrival >= 11) {
        a.arrival -= 1;
        return res;
    }
    if (a.arrival >= 1) {
        a.arrival -= 1;
        if (a.arrival == 9) return res;
        lunge = a.vx >= 0.0 ? 3.0 : -3.0;
    }

    // The box as the last tick left it. Reach, sight and the muzzle points are measured from it,
    // while steering uses the exact position.
    const int32_t ax = a.box_x;
    const int32_t ay = a.box_y;
    // Kind 5 does not chase, kind 4 forages and the others hunt; each falls back to wandering.
    // Wandering draws on `rng` and chasing does not, so the branch taken also shifts the later
    // draws.
    if (a.kind == 5) {
        alien_wander(a, rng);
    } else if (a.kind == 4) {
        if (!forage(a, ax, ay, targets, hidden, food, res)) alien_wander(a, rng);
    } else if (targets.empty() || !hunt(a, ax, ay, targets, hidden, res)) {
        alien_wander(a, rng);
    }

    // The position is held before the move, not after it, so an alien may stand past the edge by
    // one tick's step and is pulled back on the next. `drag` divides the velocity, so a velocity
    // of 3.0 * drag moves 3 pixels.
    const double x0 = std::clamp(a.x, -10.0, 490.0);
    const double y0 = std::clamp(a.y, 85.0, 290.0);
    a.x = x0 + a.vx / a.drag + lunge;
    a.y = y0 + a.vy / a.drag;

    if (a.hit_cooldown > 0) a.hit_cooldown -= 1;
    if (a.bite_cooldown > 0) a.bite_cooldown -= 1;

    if (a.kind == 5 && !targets.empty()) {
        // The clock runs only while there is something in the target list. fire_volley sets it
        // back and draws the next threshold.
        a.shot_clock += 1;
        if (a.shot_clock > a.shot_threshold) {
            res.shoot = true;
            // Three muzzle points on the side the alien heads for, each 15 pixels further out and
            // 5 lower than the one before.
            if (a.vx >= 0.0) {
                res.origins = {IPoint{ax + 90, ay - 35}, IPoint{ax + 105, ay - 30},
                               IPoint{ax + 120, ay - 25}};
            } else {
                res.origins = {IPoint{ax - 10, ay - 35}, IPoint{ax - 25, ay - 30},
                               IPoint{ax - 40, ay - 25}};
            }
        }
    }

    // Taken before alien_animate, whose swimming strokes can shift the position again; that shift
    // is not part of this tick's box.
    refresh_box(a);
    // On a shot fire_volley calls alien_animate itself, once the pose is set, so the animation
    // still advances once in the tick.
    if (!res.shoot) alien_animate(a);
    res.dead = a.health <= 0.0;
    return res;
}

void alien_wander(Alien& a, vexo::MersenneTwister& rng) {
    // Kind 5 wanders sideways only. The other kinds set the goal of one axis per direction, and
    // the other axis keeps the goal it had, so they can drift diagonally.
    if (a.kind == 5) {
        if (a.wander_dir == 0 || a.wander_dir == 2) a.wander_vx = -1.0;
        if (a.wander_dir == 1 || a.wander_dir == 3) a.wander_vx = 1.0;
    } else {
        switch (a.wander_dir) {
            case 0: a.wander_vx = -1.5; break;
            case 1: a.wander_vx = 1.5; break;
            case 2: a.wander_vy = -1.5; break;
            case 3: a.wander_vy = 1.5; break;
            default: break;
        }
        ease(a.vy, a.wander_vy);
    }
    ease(a.vx, a.wander_vx);

    // The clock of kind 5 stands still during its shooting pose.
    if (a.kind != 5 || a.shot_pose == 0) a.wander_clock += 1;
    if (a.wander_clock >= 21) {
        a.wander_clock = 0;
        // Every 21 ticks of the clock there is a one in ten chance of a new direction, about once
        // in 210 ticks. The second draw happens only when the first one succeeds, and it may give
        // the same direction again.
        if (below(rng, 10) == 0) a.wander_dir = static_cast<int32_t>(vexo::mt_next(rng) & 3u);
    }
}

void alien_animate(Alien& a) {
    // `facing` still holds the velocity before this change of sign. Turning to the left counts
    // down from 9 and shows frames 0 to 8; turning to the right counts up from -9 and shows frames
    // 1 to 9.
    if (a.facing > 0.0 && a.vx < 0.0) {
        a.turn = 9;
    } else if (a.facing < 0.0 && a.vx > 0.0) {
        a.turn = -9;
    } else if (a.turn > 0) {
        a.turn -= 1;
    } else if (a.turn < 0) {
        a.turn += 1;
    }

    bool posing = false;
    if (a.shot_pose > 0) {
        // Starting from the 10 that fire_volley sets, the pose shows frames 9 down to 1. It hides
        // the frames of a turn, though the turn goes on counting; at 0 the swim cycle starts
        // afresh.
        a.shot_pose -= 1;
        if (a.shot_pose > 0) {
            a.frame = a.shot_pose;
            posing = true;
        } else {
            a.swim_cycle = 0;
        }
    }

    if (!posing) {
        if (a.turn > 0) {
            a.frame = 9 - a.turn;
        } else if (a.turn < 0) {
            a.frame = a.turn + 10;
        } else {
            const int32_t c = a.swim_cycle + 1;
            // Slow aliens and kind 5 loop through ten frames of two ticks each, without extra
            // movement.
            if (a.kind == 5 || std::fabs(a.vx) <= 1.6) {
                a.swim_cycle = c < 20 ? c : 0;
                a.frame = a.swim_cycle / 2;
            } else {
                // Half of the step that alien_step has already made. The stroke holds back to 75
                // percent of normal speed for c below 7, darts at 175 percent up to 10 and glides
                // at 150 percent up to 50. Then the cycle restarts.
                const double sx = a.vx / a.drag * 0.5;
                const double sy = a.vy / a.drag * 0.5;
                a.swim_cycle = c;
                if (c < 7) {
                    a.x -= sx * 0.5;
                    a.y -= sy * 0.5;
                    a.frame = c / 2;
                } else if (c <= 10) {
                    a.x += sx * 1.5;
                    a.y += sy * 1.5;
                    a.frame = c / 2;
                } else if (c <= 39) {
                    a.x += sx;
                    a.y += sy;
                    a.frame = 6;
                } else if (c <= 50) {
                    a.x += sx;
                    a.y += sy;
                    // Runs from frame 5 at c = 40 down to frame 0 at c = 49, and stays at 0 for c
                    // = 50.
                    a.frame = c - 1 >= 49 ? 0 : (49 - (c - 1)) / 2;
                } else {
                    a.frame = 0;
                    a.swim_cycle = 0;
                }
            }
        }
    }

    // A zero velocity keeps the old facing, so a turn is still noticed when the alien stops in
    // between. A facing of 0 stays 0 and starts no turn.
    if (a.facing != 0.0 && a.vx != 0.0 && a.vx != a.facing) a.facing = a.vx;
}

int32_t alien_hit_test(Alien& a, int32_t cx, int32_t cy, int32_t damage) {
    const double x = cx;
    const double y = cy;
    // Returns 2 when the hit has no effect, 1 when it kills and 0 when the alien survives it.
    // Points exactly on the edge of the box miss.
    if (!(a.x < x && x < a.x + 160.0 && a.y < y && y < a.y + 160.0)) return 2;
    if (a.hit_cooldown > 0) return 2;

    const double w = damage;
    if (a.kind == 5) {
        // Damage 1 costs kind 5 4 health and the others 3; damage 5 costs 12 and 15.
        a.health -= 2.0 * w + 2.0;
        // During its shooting pose kind 5 takes the damage but is not pushed.
        if (a.shot_pose == 0) {
            if (x < a.x + 60.0) {
                a.vx = 3.0 * a.drag;
            } else if (x > a.x + 100.0) {
                a.vx = -3.0 * a.drag;
            }
        }
    } else {
        a.health -= 3.0 * w;
        // The hit pushes the alien away from the point. The middle 40 pixels of each axis give no
        // push along that axis. A point at (30, 30) in the box is left and top, so the alien moves
        // right and down, at first 2.5 pixels a tick each way, since multiplying by `drag` cancels
        // the later division.
        const bool left = x < a.x + 60.0;
        const bool right = x > a.x + 100.0;
        const bool top = y < a.y + 60.0;
        const bool bottom = y > a.y + 100.0;
        if (left || right) {
            const double side = left ? 1.0 : -1.0;
            if (top) {
                a.vx = side * 2.5 * a.drag;
                a.vy = 2.5 * a.drag;
            } else if (bottom) {
                a.vx = side * 2.5 * a.drag;
                a.vy = -2.5 * a.drag;
            } else {
                a.vx = side * 3.0 * a.drag;
            }
        } else if (top) {
            a.vy = 3.0 * a.drag;
        } else if (bottom) {
            a.vy = -3.0 * a.drag;
        }
    }

    if (a.health <= 0.0) return 1;
    a.hit_cooldown = 10;
    return 0;
}

std::vector<Creature> starcatcher_proxies(const std::vector<StarcatcherRec>& starcatchers) {
    // Every stand-in is made from a generator seeded anew with 0, so all of
    // them draw alike and differ only in their place: the record is made once
    // and copied, which spares the seeding of a generator per stand-in at
    // every alien's turn.
    static const Creature model = [] {
        vexo::MersenneTwister fresh = vexo::mt_seed(0);
        Creature c = creature_new(0, 0, fresh);
        c.stage = 5;
        return c;
    }();
    std::vector<Creature> out;
    out.reserve(starcatchers.size());
    for (const StarcatcherRec& s : starcatchers) {
        Creature c = model;
        c.x = static_cast<double>(s.box_x);
        c.y = static_cast<double>(s.box_y);
        c.box_x = s.box_x;
        c.box_y = s.box_y;
        out.push_back(c);
    }
    return out;
}

MissileOutcome missile_step(Projectile& m, std::optional<IPoint> fish) {
    // At age 0 the clock stands still and only the loss of the fish ends the missile. Once the age
    // is above 0, each tick adds one until `age_limit`.
    if (m.age > 0) {
        m.age += 1;
        if (m.age >= m.age_limit || !fish) return MissileOutcome::Expired;
    } else if (!fish) {
        return MissileOutcome::Expired;
    }
    const double tx = fish->x;
    const double ty = fish->y;

    // The nearer the missile's centre is to the fish's, the lower the speed it may build up. For a
    // fish at 200, a centre at 290 is pulled left up to 1.8, at 270 up to 1.4 and at 250 up to
    // 0.6; at exactly 240 nothing changes. The order of the tests matters, since each band relies
    // on the wider ones having failed.
    const double cx = m.x + 40.0;
    if (cx > tx + 80.0) {
        if (m.vx > -1.8) m.vx -= 0.2;
    } else if (tx > cx) {
        if (m.vx < 1.8) m.vx += 0.2;
    } else if (cx > tx + 60.0) {
        if (m.vx > -1.4) m.vx -= 0.2;
    } else if (tx + 20.0 > cx) {
        if (m.vx < 1.4) m.vx += 0.2;
    } else if (tx + 40.0 > cx) {
        if (m.vx < 0.6) m.vx += 0.2;
    } else if (cx != tx + 40.0) {
        if (m.vx > -0.6) m.vx -= 0.2;
    }

    // The same bands as across, but the innermost one uses steps of 0.1 and a limit of 0.2, so the
    // missile levels out more gently.
    const double cy = m.y + 40.0;
    if (cy > ty + 80.0) {
        if (m.vy > -1.8) m.vy -= 0.2;
    } else if (ty > cy) {
        if (m.vy < 1.8) m.vy += 0.2;
    } else if (cy > ty + 60.0) {
        if (m.vy > -1.4) m.vy -= 0.2;
    } else if (ty + 20.0 > cy) {
        if (m.vy < 1.4) m.vy += 0.2;
    } else if (ty + 40.0 > cy) {
        if (m.vy < 0.2) m.vy += 0.1;
    } else if (cy != ty + 40.0) {
        if (m.vy > -0.2) m.vy -= 0.1;
    }

    // Tested before the move, against the inner 60 by 60 pixels of the fish's box. A missile that
    // hits is not moved any more; projectile_pass removes it.
    if (tx + 10.0 < cx && cx < tx + 70.0 && ty + 10.0 < cy && cy < ty + 70.0) {
        return MissileOutcome::HitFish;
    }

    m.x = std::clamp(m.x, 10.0, 550.0) + m.vx / m.drag;
    m.y = std::clamp(m.y, 95.0, 370.0) + m.vy / m.drag;
    if (m.launch > 0) m.launch -= 1;
    refresh_box(m);

    // Heading: 0 right, 4 up, 8 left, 12 down.
    const bool right = m.vx > 0.0;
    // Frames go round in sixteenths of a turn. A nearly upright flight shows only up or down;
    // otherwise `vy` picks the tilt and the sign of `vx` the side. With vx 1.0 and vy -1.7 the
    // frame is 2, halfway between right and up.
    if (std::fabs(m.vx) < 0.8) {
        m.frame = m.vy > 0.0 ? 12 : 4;
    } else if (m.vy > 2.5) {
        m.frame = 12;
    } else if (m.vy < -2.5) {
        m.frame = 4;
    } else if (m.vy > 2.0) {
        m.frame = right ? 13 : 11;
    } else if (m.vy < -2.0) {
        m.frame = right ? 3 : 5;
    } else if (m.vy > 1.5) {
        m.frame = right ? 14 : 10;
    } else if (m.vy < -1.5) {
        m.frame = right ? 2 : 6;
    } else if (m.vy > 1.0) {
        m.frame = right ? 15 : 9;
    } else if (m.vy < -1.0) {
        m.frame = right ? 1 : 7;
    } else {
        m.frame = right ? 0 : 8;
    }
    return MissileOutcome::Flying;
}

namespace {

// Steering of a strike along one axis: `c` is the strike's centre, `a` the
// alien's box coordinate; `fine` is the step near the middle (0.2 across,
// 0.1 up and down) and `limit` its speed limit there.
void steer_strike(double& v, double c, double a, double fine, double limit) {
    // The alien's box is 160 wide, so its middle is at +80. For a box at 300, a centre beyond 500
    // or below 260 allows 1.8, one beyond 410 or below 350 allows 1.4, and the fine steps rule in
    // between, around 380.
    if (c > a + 200.0) {
        if (v > -1.8) v -= 0.2;
    } else if (a - 40.0 > c) {
        if (v < 1.8) v += 0.2;
    } else if (c > a + 110.0) {
        if (v > -1.4) v -= 0.2;
    } else if (a + 50.0 > c) {
        if (v < 1.4) v += 0.2;
    } else if (a + 80.0 > c) {
        if (v < limit) v += fine;
    } else if (c != a + 80.0) {
        if (v > -limit) v -= fine;
    }
}

// What is left of a zero speed after rounding: every real speed of a strike
// is a sum of steps of 0.1 or more.
constexpr double STILL_SPEED = 0.05;

}  // namespace

StrikeOutcome strike_step(Projectile& s, std::optional<IPoint> alien, bool aliens_exist) {
    StrikeOutcome out;
    // A spent strike, or one without a target, keeps its velocity and flies on until it leaves the
    // tank.
    const bool steered = aliens_exist && s.spent == 0 && alien.has_value();
    if (steered) {
        steer_strike(s.vx, s.x + 25.0, alien->x, 0.2, 0.6);
        steer_strike(s.vy, s.y + 25.0, alien->y, 0.1, 0.2);
    }

    bool hit = false;
    if (s.spent == 0 && alien) {
        const double ax = alien->x;
        const double ay = alien->y;
        const double cx = s.x + 25.0;
        const double cy = s.y + 25.0;
        if (ay + 140.0 > cy && cy > ay + 20.0 && ax + 20.0 < cx && cx < ax + 140.0) {
            hit = true;
            out.code = StrikeOutcome::HitAlien;
            out.damage = 15;
            // The target is read before the reset below. The reset matters as well: it keeps this
            // strike out of the removal in remove_alien, should the hit kill the alien.
            out.alien = s.target.value_or(0);
            // Spent strikes are neither steered nor tested again, so a strike hits once. It
            // bounces back with its velocity reversed.
            s.spent = 1;
            s.target.reset();
            s.drag = 1.5;
            s.vx = -s.vx;
            s.vy = -s.vy;
        }
    }

    // Judged by the position before this tick's move, so a strike that crosses the border is
    // reported as gone on the next tick.
    if (s.x < -20.0 || s.y < 45.0 || s.x > 580.0 || s.y > 380.0) {
        return StrikeOutcome{.code = StrikeOutcome::Left};
    }
    // Without steering a strike's speed never changes again: one that stands
    // still would stay in the tank for good and the attack would never end.
    if (!steered && !hit && std::fabs(s.vx) < STILL_SPEED && std::fabs(s.vy) < STILL_SPEED) {
        return StrikeOutcome{.code = StrikeOutcome::Left};
    }

    // A small pull downward after the bounce. A strike that came in with vy 0.2 leaves with about
    // 0, and the test for standing strikes takes it next tick if `vx` is near 0 too.
    if (hit) s.vy += 0.2;
    s.x += s.vx / s.drag;
    s.y += s.vy / s.drag;
    if (s.launch > 0) s.launch -= 1;
    refresh_box(s);

    const int32_t step = hit ? 1 : 2;
    if (s.vx < 0.0) {
        // `spin` stays within 0 to 19, two steps for each of ten frames: 19 + 2 wraps to 1, and 1
        // - 2 to 19. The second remainder keeps a negative value from giving a negative frame.
        s.spin = ((s.spin + step) % 20 + 20) % 20;
    } else {
        s.spin -= step;
        if (s.spin < 0) s.spin += 20;
    }
    s.frame = s.spin / 2;
    return out;
}

std::vector<int32_t> dead_fish_serials(const std::vector<Creature>& guppies,
                                       const std::vector<Creature>& carnivores) {
    std::vector<int32_t> out;
    for (const auto* list : {&guppies, &carnivores}) {
        for (const Creature& c : *list) {
            // The mark is tested as well, because remove_projectile clears only `targeted` and
            // leaves the old serial in place.
            if (c.dead != 0 && c.targeted != 0) out.push_back(c.target_serial);
        }
    }
    return out;
}

}  // namespace finwhirl

// ---- The passes of the tick and the removals ----

namespace finwhirl {

namespace {

// Sound and guard numbers are counted separately and need not match: the missile's sound is 46 and
// its guard 34.
constexpr SoundId kSoundExplode = 23;
constexpr SoundId kSoundExplosion = 24;
constexpr SoundId kSoundSfx = 44;
constexpr SoundId kSoundMissile = 46;

constexpr int32_t kGuardExplode = 23;
constexpr int32_t kGuardExplosion = 24;
constexpr int32_t kGuardMissile = 34;
constexpr int32_t kGuardSfx = 48;

// The attack is over once no alien and no projectile is left.
void end_attack_if_clear(Board& b) {
    // Called after a removal from either list, so the last one to go, alien or projectile, ends
    // the attack. A spent strike still in flight holds the end back.
    if (b.aliens.empty() && b.projectiles.empty()) {
        b.click_cooldown = 36;
        b.music_cue = MusicCue::AliensGone;
    }
}

void spawn(Board& b, int32_t x, int32_t y, int32_t kind) {
    spawn_bubble(b.particles, b.rng_a, x, y, kind);
}

// What an alien sees in its turn: the fish and the starcatchers' stand-ins
// as the lists stand now, with the targets hidden by the attractor.
struct TargetView {
    // `list` points into this vector, so it must not change while the view is in use.
    std::vector<Creature> proxies;
    std::vector<const Creature*> list;
    std::vector<bool> hidden;
};

void build_targets(const Board& b, TargetView& view) {
    view.proxies = starcatcher_proxies(b.starcatchers);
    view.list.clear();
    view.hidden.clear();
    const auto add = [&](const Creature& c) {
        view.list.push_back(&c);
        // Hidden creatures stay in the list, so an index still fits guppies, carnivores and
        // starcatchers counted in that order.
        view.hidden.push_back(b.attractor_on == 1 && c.kind != 1 && c.stage < 2);
    };
    for (const Creature& c : b.guppies) add(c);
    for (const Creature& c : b.carnivores) add(c);
    for (const Creature& c : view.proxies) add(c);
}

// A kind-5 volley from alien `i`: up to three missiles, each at the farthest
// unmarked fish.
void fire_volley(Board& b, size_t i, const std::array<IPoint, 3>& origins) {
    const int64_t cx = int64_t{b.aliens[i].box_x} + 80;
    const int64_t cy = int64_t{b.aliens[i].box_y} + 80;
    int made = 0;
    for (size_t k = 0; k < origins.size(); ++k) {
        Creature* fish = nullptr;
        // With a strict comparison from 0, a fish centred exactly on the alien is not chosen.
        int64_t best = 0;
        for (auto* list : {&b.guppies, &b.carnivores}) {
            const bool guppies = list == &b.guppies;
            for (Creature& f : *list) {
                // Each missile marks its fish at once, so the next one of the volley looks for
                // another. When none is left the volley ends early.
                if (f.targeted != 0) continue;
                if (guppies && b.attractor_on == 1 && f.stage < 2) continue;
                const int64_t d =
                    squared(int64_t{f.box_x} + 40 - cx, int64_t{f.box_y} + 40 - cy);
                if (d > best) {
                    best = d;
                    fish = &f;
                }
            }
        }
        if (fish == nullptr) break;

        const int32_t serial = b.next_serial;
        b.next_serial += 1;
        // The variant comes from `rng_b`, which leaves the sequence of `rng_a` alone.
        const uint32_t v = vexo::mt_next(b.rng_b);
        Projectile m;
        m.kind = PROJECTILE_MISSILE;
        m.x = origins[k].x;
        m.y = origins[k].y;
        m.drag = 0.8;
        m.launch = 15;
        m.frame = 1;
        m.variant = static_cast<int32_t>(v & 3u);
        m.serial = serial;
        m.age_limit = 10;
        m.box_x = origins[k].x;
        m.box_y = origins[k].y;
        b.projectiles.push_back(m);
        fish->targeted = 1;
        fish->target_serial = serial;
        made += 1;
        if (k == 0) play_sound_guarded(b, kGuardMissile, kSoundMissile);
    }

    Alien& a = b.aliens[i];
    // Restarted even if no missile was made, so an alien without an unmarked fish waits a whole
    // period, 150 to 199 ticks, before it tries again. The pose is set only after a real shot.
    a.shot_clock = 0;
    a.shot_threshold = 150 + below(b.rng_a, 50);
    if (made > 0) a.shot_pose = 10;
    alien_animate(a);
}

// Alien `i` eats pellet `j`.
void eat_pellet(Board& b, size_t i, size_t j) {
    if (b.food[j].quality == 3) {
        // The star potion explodes inside the alien.
        const int32_t ax = b.aliens[i].box_x;
        const int32_t ay = b.aliens[i].box_y;
        play_sound_guarded(b, kGuardExplode, kSoundExplode);
        const int32_t n = below(b.rng_a, 3) + 1;
        for (int32_t r = 0; r < n; ++r) {
            int32_t t = below(b.rng_a, 3);
            // Each draw is a statement of its own: as arguments of one call their order would be
            // unspecified, and the sequence could differ between compilers.
            int32_t dy = below(b.rng_a, 40);
            int32_t dx = below(b.rng_a, 40);
            spawn(b, ax + 10 + dx, ay + 10 + dy, t + 3);
            t = below(b.rng_a, 3);
            dy = below(b.rng_a, 20);
            dx = below(b.rng_a, 20);
            spawn(b, ax + 20 + dx, ay + 20 + dy, t + 3);
        }
    }
    // The health loss was already taken in forage; only the sound and the pellet are left to do
    // here.
    play_slurp(b);
    b.food.erase(b.food.begin() + static_cast<std::ptrdiff_t>(j));
}

// An alien bites target `k` of its target list (guppies, carnivores, then
// starcatchers). The bitten creature leaves no corpse and drops nothing.
void bite_target(Board& b, uint64_t k) {
    const uint64_t guppies = b.guppies.size();
    const uint64_t carnivores = b.carnivores.size();
    int32_t tx = 0;
    int32_t ty = 0;
    if (k < guppies) {
        tx = b.guppies[k].box_x;
        ty = b.guppies[k].box_y;
        // A missile aimed at this fish finds no marked fish with its serial any more and expires
        // on its next step.
        b.guppies.erase(b.guppies.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (k < guppies + carnivores) {
        const uint64_t c = k - guppies;
        tx = b.carnivores[c].box_x;
        ty = b.carnivores[c].box_y;
        b.carnivores.erase(b.carnivores.begin() + static_cast<std::ptrdiff_t>(c));
        carnivore_lost_hints(b);
    } else {
        const uint64_t s = k - guppies - carnivores;
        if (s >= b.starcatchers.size()) return;
        tx = b.starcatchers[s].box_x;
        ty = b.starcatchers[s].box_y;
        // Read before the erase destroys the record; the hints follow only when its hunger had run
        // out.
        const bool starving = b.starcatchers[s].hunger <= 0;
        b.starcatchers.erase(b.starcatchers.begin() + static_cast<std::ptrdiff_t>(s));
        if (starving) starcatcher_lost_hints(b);
    }

    play_chomp(b);
    const int32_t n = below(b.rng_a, 3) + 2;
    for (int32_t r = 0; r < n; ++r) {
        const int32_t dy = below(b.rng_a, 20);
        const int32_t dx = below(b.rng_a, 20);
        spawn(b, tx + 15 + dx, ty + 15 + dy, 1);
    }
}

// The fish of a missile: the first marked fish with its serial, guppies
// first. `carnivore` tells which list it is in.
Creature* missile_fish(Board& b, int32_t serial, bool& carnivore) {
    for (auto* list : {&b.guppies, &b.carnivores}) {
        for (Creature& f : *list) {
            if (f.targeted != 0 && f.target_serial == serial) {
                carnivore = list == &b.carnivores;
                return &f;
            }
        }
    }
    return nullptr;
}

// A missile hits its fish: the fish dies and leaves its corpse.
void missile_kills(Board& b, Creature& fish, bool carnivore) {
    fish_killed(b, fish, carnivore);
    std::vector<Creature>& list = carnivore ? b.carnivores : b.guppies;
    // The index is worked out from the address, so `fish` must be an element of the list that
    // `carnivore` names.
    list.erase(list.begin() + (&fish - list.data()));
}

}  // namespace

void warp_in_pass(Board& b) {
    std::erase_if(b.warp_ins, [](WarpIn& w) {
        // An entry with countdown 3 survives three passes and goes in the fourth.
        if (w.countdown <= 0) return true;
        w.countdown -= 1;
        return false;
    });
}

void alien_pass(Board& b) {
    TargetView view;
    for (size_t i = 0; i < b.aliens.size();) {
        build_targets(b, view);
        const AlienStepResult r = alien_step(b.aliens[i], view.list, view.hidden, b.food, b.rng_a);

        // The results are applied before the alien is removed, so one that dies in this tick still
        // gets its bite or meal. Volley and meal leave the creature lists in order, so the bite's
        // index still fits.
        if (r.shoot) fire_volley(b, i, r.origins);
        if (r.eat && *r.eat < b.food.size()) eat_pellet(b, i, static_cast<size_t>(*r.eat));
        if (r.bite) bite_target(b, *r.bite);

        if (r.dead) {
            // The next alien slides into slot `i`, so the index advances only past a survivor.
            defeat_alien(b, i);
        } else {
            ++i;
        }
    }
}

void projectile_pass(Board& b) {
    for (size_t j = 0; j < b.projectiles.size();) {
        Projectile& p = b.projectiles[j];
        if (p.kind != PROJECTILE_MISSILE) {
            std::optional<IPoint> alien;
            if (p.target && *p.target < b.aliens.size()) {
                const Alien& a = b.aliens[static_cast<size_t>(*p.target)];
                alien = IPoint{a.box_x, a.box_y};
            }
            const StrikeOutcome out = strike_step(p, alien, !b.aliens.empty());
            if (out.code == StrikeOutcome::Left) {
                // `p` refers into this list and is not used after the erase; the next projectile
                // now stands at `j`.
                b.projectiles.erase(b.projectiles.begin() + static_cast<std::ptrdiff_t>(j));
                end_attack_if_clear(b);
                continue;
            }
            // Advanced before the effects, because the alien's removal can take projectiles out
            // from under the index.
            ++j;
            if (out.code == StrikeOutcome::HitAlien && out.alien < b.aliens.size()) {
                play_sound_guarded(b, kGuardSfx, kSoundSfx);
                const auto i = static_cast<size_t>(out.alien);
                // Strike damage ignores the alien's hit cooldown.
                b.aliens[i].health -= out.damage;
                if (b.aliens[i].health <= 0.0) {
                    // The removal takes the strikes still aimed at this alien
                    // with it; the pass goes on with the projectile that
                    // followed this strike, wherever that now stands.
                    size_t earlier = 0;
                    // Suppose strikes 0, 1 and 2 aim at one alien and number 2 kills it. `j` is
                    // already 3 and two earlier strikes vanish, so `j` becomes 1, just behind the
                    // strike that hit, now at 0.
                    for (size_t q = 0; q + 1 < j; ++q) {
                        const Projectile& o = b.projectiles[q];
                        if (o.target && *o.target == out.alien) earlier += 1;
                    }
                    defeat_alien(b, i);
                    j -= earlier;
                }
            }
            continue;
        }

        bool carnivore = false;
        Creature* fish = missile_fish(b, p.serial, carnivore);
        std::optional<IPoint> at;
        if (fish != nullptr) at = IPoint{fish->box_x, fish->box_y};
        switch (missile_step(p, at)) {
            case MissileOutcome::Flying: {
                if (below(b.rng_a, 3) == 0) {
                    const int32_t dx = below(b.rng_a, 5);
                    const int32_t dy = below(b.rng_a, 5);
                    // The bubble trails behind the flight, against the direction of the velocity.
                    // Here dx is drawn before dy, unlike in the bursts elsewhere.
                    const int32_t x = p.box_x + dx - 20 * whole_pixel(p.vx) + 17;
                    const int32_t y = p.box_y + dy - 16 * whole_pixel(p.vy) + 17;
                    spawn(b, x, y, 8);
                }
                ++j;
                break;
            }
            case MissileOutcome::Expired:
                remove_projectile(b, j);
                break;
            case MissileOutcome::HitFish:
                // A hit is reported only when a fish was passed in, so the pointer is set here.
                // The fish goes first; afterwards the pointer must not be used.
                missile_kills(b, *fish, carnivore);
                remove_projectile(b, j);
                break;
        }
    }
}

void remove_alien(Board& b, size_t index) {
    if (index >= b.aliens.size()) return;
    // A copy, because the coin, the blasts and the death animation need the alien after its erase.
    const Alien a = b.aliens[index];
    b.aliens.erase(b.aliens.begin() + static_cast<std::ptrdiff_t>(index));
    b.aliens_present = !b.aliens.empty();

    // Strikes at this alien vanish; those at later aliens follow the shift.
    const uint64_t gone = index;
    std::erase_if(b.projectiles, [gone](const Projectile& p) { return p.target && *p.target == gone; });
    for (Projectile& p : b.projectiles) {
        // Targets are indexes: with alien 1 gone, a strike at alien 2 now aims at 1.
        if (p.target && *p.target > gone) *p.target -= 1;
    }

    b.coins.push_back(new_coin(4, -1.0, IPoint{a.box_x + 25, a.box_y + 25}));

    end_attack_if_clear(b);

    const int32_t f = a.kind == 4 ? 1 : 0;
    // Debris: its draws only.
    int32_t rounds = static_cast<int32_t>(vexo::mt_next(b.rng_a) & 1u) + 2 * f;
    for (int32_t r = 0; r < rounds; ++r) {
        below(b.rng_a, 70);
        below(b.rng_a, 70);
        below(b.rng_a, 50);
        below(b.rng_a, 50);
    }
    // None to two blasts, four to six for kind 4, each of two particles of kinds 3 to 5.
    const int32_t blasts = below(b.rng_a, 3) + 4 * f;
    for (int32_t r = 0; r < blasts; ++r) {
        int32_t t = below(b.rng_a, 3);
        int32_t dy = below(b.rng_a, 50);
        int32_t dx = below(b.rng_a, 50);
        spawn(b, a.box_x + 20 + dx, a.box_y + 20 + dy, t + 3);
        t = below(b.rng_a, 3);
        dy = below(b.rng_a, 30);
        dx = below(b.rng_a, 30);
        spawn(b, a.box_x + 40 + dx, a.box_y + 40 + dy, t + 3);
    }
    rounds = static_cast<int32_t>(vexo::mt_next(b.rng_a) & 1u) + 2 * f;
    for (int32_t r = 0; r < rounds; ++r) {
        uint32_t u = vexo::mt_next(b.rng_a);
        int32_t dy = below(b.rng_a, 50);
        int32_t dx = below(b.rng_a, 50);
        spawn(b, a.box_x + 20 + dx, a.box_y + 20 + dy, 6 + static_cast<int32_t>(u & 1u));
        u = vexo::mt_next(b.rng_a);
        dy = below(b.rng_a, 30);
        dx = below(b.rng_a, 30);
        spawn(b, a.box_x + 40 + dx, a.box_y + 40 + dy, 6 + static_cast<int32_t>(u & 1u));
    }

    play_sound_guarded(b, kGuardExplode, kSoundExplode);
    play_sound_guarded(b, kGuardExplosion, kSoundExplosion);

    // Kind 4 leaves no death animation.
    if (a.kind != 4) {
        DeathAnim d;
        d.box_x = whole_pixel(a.x);
        d.box_y = whole_pixel(a.y);
        d.x = d.box_x;
        d.y = d.box_y;
        d.vx = 0.0;
        d.vy = 0.0;
        d.alpha = 1.0;
        d.countdown = 125;
        d.kind = a.kind;
        d.look = a.frame;
        d.facing_right = a.vx > 0.0 ? 1 : 0;
        b.death_anims.push_back(d);
    }
}

void defeat_alien(Board& b, size_t index) {
    // The index at which remove_alien appends its death animation, if it adds one.
    const size_t before = b.death_anims.size();
    remove_alien(b, index);
    step_death_anims(b, before);
}

void remove_projectile(Board& b, size_t index) {
    if (index >= b.projectiles.size()) return;
    const Projectile p = b.projectiles[index];
    b.projectiles.erase(b.projectiles.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto* list : {&b.guppies, &b.carnivores}) {
        for (Creature& f : *list) {
            // Frees the fish so that a later volley can choose it again.
            if (f.targeted != 0 && f.target_serial == p.serial) f.targeted = 0;
        }
    }
    end_attack_if_clear(b);
    burst_particles(b, p.box_x, p.box_y);
}

}  // namespace finwhirl
