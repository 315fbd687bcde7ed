/*
 * Moves the starcatchers, which walk the tank floor, eat falling stars and die when their hunger
 * counter runs out. starcatcher_pass steps each one in turn; starcatcher_step changes only the
 * record and the generator, and reports through StarcatcherResult what was eaten or whether it
 * died. The pass then applies that to the board's coins, corpses, sounds and hints. Within a step
 * the creature either steers to the nearest star or wanders, then limits, animation and movement
 * follow. Some draws are made only to advance the shared generator.
 */
#include "finwhirl/starcatcher.hpp"

#include <algorithm>
#include <optional>

#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

bool is_star(const Coin& c) { return !c.collected && (c.kind == 3 || c.kind == 10 || c.kind == 18); }

// The nearest star by the squared distance of whole-pixel differences
// between centres; the first in list order wins a tie.
std::optional<size_t> nearest_star(const StarcatcherRec& s, const std::vector<Coin>& coins) {
    std::optional<size_t> best;
    uint64_t best_d = 0;
    for (size_t i = 0; i < coins.size(); ++i) {
        const Coin& c = coins[i];
        if (!is_star(c)) continue;
        const uint64_t d = squared_pixel_distance(c.box_x + 36.0, c.box_y + 36.0,
                                                  s.x + 40.0, s.y + 40.0);
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Acts at most once in five ticks. With box_x 100 the star's centre is 136: a centre beyond 146 or
// below 126 gets the strong push, one nearer the weak push, and exactly 136 none. The speed limit
// is tested before the push, so a hungry -5.9 can become -8.4.
void steer(StarcatcherRec& s, const Coin& star) {
    if (s.steer_timer < 5) return;
    s.steer_timer = 0;
    const bool hungry = s.hunger <= 300;
    const double mx = s.x + 40.0;
    const double cx = star.box_x;
    if (mx > cx + 46.0) {
        if (s.vx > (hungry ? -6.0 : -4.5)) s.vx -= hungry ? 2.5 : 1.8;
    } else if (mx < cx + 26.0) {
        if (s.vx < (hungry ? 6.0 : 4.5)) s.vx += hungry ? 2.5 : 1.8;
    } else if (mx > cx + 36.0) {
        if (s.vx > (hungry ? -2.5 : -1.5)) s.vx -= hungry ? 1.2 : 1.0;
    } else if (mx < cx + 36.0) {
        if (s.vx < (hungry ? 2.5 : 1.5)) s.vx += hungry ? 1.2 : 1.0;
    }
}

// The first star in list order inside the mouth is eaten.
void catch_star(StarcatcherRec& s, const std::vector<Coin>& coins, StarcatcherResult& r) {
    const double mx = s.x + 40.0;
    const double my = s.y + 40.0;
    for (size_t i = 0; i < coins.size(); ++i) {
        const Coin& c = coins[i];
        if (!is_star(c)) continue;
        if (!(c.box_x + 16.0 < mx && mx < c.box_x + 56.0 && c.box_y + 16.0 < my && my < c.box_y + 66.0)) {
            continue;
        }
        if (s.hunger >= 301) {
            // The old hunger counts for at most 400: 850 becomes 1300, not 1750. At 300 or below
            // the full 900 is added, so 50 becomes 950.
            s.hunger = std::min(s.hunger, 400) + 900;
        } else {
            s.hunger += 900;
            if (s.gulp == 0) {
                s.gulp_up = 0;
                s.gulp = 5;
            }
        }
        r.ate = true;
        r.coin = i;
        r.drop = IPoint{s.box_x + 5, s.box_y - 12};
        return;
    }
}

void wander(StarcatcherRec& s) {
    static constexpr double kCruise[9] = {0.0, -0.5, 0.5, -1.0, 1.0, 0.0, 0.0, -2.5, 2.5};
    // starcatcher_new can draw 9, which has no table entry; the test then leaves cruise as it was.
    if (s.wander >= 0 && s.wander <= 8) s.cruise = kCruise[s.wander];
    if (s.vx > s.cruise) {
        // Slows only if that does not pass the cruise speed, while speeding up may pass it by less
        // than 0.1. With cruise 0.5, 0.45 goes to 0.55 and then stays there.
        if (s.vx - 0.1 >= s.cruise) s.vx -= 0.1;
    } else if (s.vx < s.cruise) {
        s.vx += 0.1;
    }
}

}  // namespace

// The flags are tested from the later hint to the earlier; testing 34 first would hide the last
// message once both are set.
void starcatcher_lost_hints(Board& b) {
    if (b.tank != 2 || b.level != 2) return;
    if (b.hints_shown[35]) {
        show_message(b.hint_line, b.hints_shown, MSG_POTION_STARS, false, 36);
    } else if (b.hints_shown[34]) {
        show_message(b.hint_line, b.hints_shown, MSG_STARCATCHER_STARS, false, 35);
    } else {
        show_message(b.hint_line, b.hints_shown, MSG_STARCATCHER_DIED, false, 34);
    }
}

StarcatcherRec starcatcher_new(vexo::MersenneTwister& rng) {
    static constexpr double kSpeeds[3] = {2.7, 2.5, 2.6};
    const auto a = static_cast<int32_t>(vexo::mt_next_below(rng, 520));
    // The result is dropped, but the draw moves the generator on and so affects the speed, hunger
    // and wander drawn next.
    vexo::mt_next_below(rng, 5);
    const uint32_t i = vexo::mt_next_below(rng, 3);
    const auto hunger = static_cast<int32_t>(vexo::mt_next_below(rng, 200));
    const auto wander = static_cast<int32_t>(vexo::mt_next_below(rng, 10));
    StarcatcherRec s;
    s.x = 20.0 + a;
    s.y = 65.0;
    s.speed = kSpeeds[i];
    s.hunger = 900 + hunger;
    s.wander = wander;
    s.box_x = 20 + a;
    s.box_y = 65;
    return s;
}

// Hunger falls only when there is no attack. From 900 up it wanders, below that it seeks stars,
// and at 0 or less it is reported dead. A dying step does not search, so ate and died are never
// both set.
StarcatcherResult starcatcher_step(StarcatcherRec& s, bool attack, const std::vector<Coin>& coins,
                                   vexo::MersenneTwister& rng) {
    StarcatcherResult r;

    if (s.gulp > 0) {
        if (s.gulp_up) {
            s.gulp = s.gulp >= 5 ? 0 : s.gulp + 1;
        } else {
            --s.gulp;
        }
    }

    // Whether this tick searches for a star (else it wanders).
    bool search = false;
    bool decided = false;
    if (!attack) {
        --s.hunger;
        // The gulp counter starts climbing four ticks before hunger reaches 300, where steer and
        // catch_star switch to their hungry rules.
        if (s.hunger == 304) {
            s.gulp_up = 1;
            s.gulp = 1;
            search = !coins.empty();
            decided = true;
        }
        if (s.hunger < -1000) s.hunger = -1000;
    }
    if (!decided) {
        if (s.hunger <= 0) {
            r.died = true;
        } else if (s.hunger < 900) {
            search = !coins.empty();
        }
    }

    std::optional<size_t> star;
    if (search) star = nearest_star(s, coins);
    if (star) {
        steer(s, coins[*star]);
        catch_star(s, coins, r);
    } else {
        wander(s);
    }

    ++s.steer_timer;
    ++s.wander_timer;
    // Rolls every 21 ticks in open water but on each tick near a side wall, with one chance in ten
    // of a new wander value.
    if (s.wander_timer > 20 || s.x <= 10.0 || s.x >= 540.0) {
        s.wander_timer = 0;
        if (below(rng, 10) == 0) s.wander = below(rng, 9);
    }

    if (s.x > 550.0) s.x = 550.0;
    if (s.x < 10.0) s.x = 10.0;

    if (s.y > 359.0) {
        s.y = 359.0;
        s.vy = 0.0;
    }
    if (s.splash > 0) {
        // Both inner draws are discarded; they only keep the random sequence in step.
        if (below(rng, s.splash >= 36 ? 8 : 5) == 0) {
            vexo::mt_next(rng);
            vexo::mt_next(rng);
        }
        --s.splash;
    }
    if (s.y <= 359.0 && s.splash == 0 && s.y < 95.0) s.y = 95.0;

    if (s.x > 535.0 && s.vx > 0.1) s.vx -= 0.1;
    if (s.x < 15.0 && s.vx < -0.1) s.vx += 0.1;

    if (s.y < 359.0) s.vy += 0.4;

    if (s.vx >= 1.0) {
        s.anim = (s.anim + 1) % 20;
        s.cell = s.anim / 2;
    } else if (s.vx <= -1.0) {
        // Adding 19 modulo 20 steps one frame back without going negative; 39 modulo 40 does the
        // same for the slow cycle. Both cycles give cells 0 to 9.
        s.anim = (s.anim + 19) % 20;
        s.cell = s.anim / 2;
    } else {
        s.anim = (s.anim + (s.vx > 0.0 ? 1 : 39)) % 40;
        s.cell = s.anim / 4;
    }

    // speed is a divisor, so a larger value moves slower: vx 5.0 with speed 2.5 gives 2 pixels.
    s.x += s.vx / s.speed;
    s.y += s.vy / s.speed;
    refresh_box(s);
    return r;
}

void starcatcher_pass(Board& b) {
    size_t i = 0;
    while (i < b.starcatchers.size()) {
        const StarcatcherResult r =
            starcatcher_step(b.starcatchers[i], !b.aliens.empty(), b.coins, b.rng_a);
        if (r.ate && r.coin < b.coins.size()) {
            // Removed at once, so a later starcatcher in this pass cannot eat the same coin.
            b.coins.erase(b.coins.begin() + static_cast<std::ptrdiff_t>(r.coin));
            b.coins.push_back(new_coin(5, 1.5, r.drop));
            play_sound_guarded(b, 11, 11);
        }
        if (r.died) {
            // Copied before the erase, after which index i refers to the next starcatcher. That is
            // also why i does not advance here.
            const StarcatcherRec dead = b.starcatchers[i];
            b.starcatchers.erase(b.starcatchers.begin() + static_cast<std::ptrdiff_t>(i));
            play_sound_guarded(b, 17, 13);
            Corpse corpse = starcatcher_corpse(dead);
            // run_passes has already run corpse_pass this tick, so the new corpse gets its first
            // step here.
            corpse_step(corpse);
            b.corpses.push_back(corpse);
            starcatcher_lost_hints(b);
        } else {
            ++i;
        }
    }
}

}  // namespace finwhirl
