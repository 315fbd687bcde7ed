/*
 * Advances food, coins, corpses, death animations, particles and rising drops on a Board by one
 * tick. Most step functions change a single entity and report its fate, while the pass functions
 * walk the Board's lists, remove finished entries and apply side effects such as money, sounds,
 * particles and revived fish. Coin income is gathered in TickNotes by coin_pass and paid into
 * money by pearl_and_text_pass, so the coin pass has to run first within a tick. Random draws
 * share the Board's rng_a, which makes the number and order of draws part of the behaviour.
 */
#include "finwhirl/items.hpp"

#include <algorithm>
#include <limits>

#include "finwhirl/board.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/shop.hpp"
#include "finwhirl/starcatcher.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

constexpr SoundId kSoundExplode = 23;
// Dying aliens and burst_particles both go through this guard, so their explosion sounds compete
// for the same one.
constexpr int32_t kGuardExplode = 23;

int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

// How far a rising pellet or coin climbs in one tick, by its height.
double rise_step(double y) {
    // The steps shrink towards the turning height of 120, so the climb eases out: from 160 the
    // height goes to 152, 144, 141.5 and so on.
    if (y >= 150.0) return 8.0;
    if (y >= 135.0) return 2.5;
    if (y >= 130.0) return 1.5;
    if (y >= 125.0) return 1.0;
    return 0.5;
}

// One seventh of the way to the money display.
template <class Entity>
void fly_to_money(Entity& e) {
    // The step shrinks with the distance, so the target is approached but not reached exactly.
    // That is why the callers bank at box_y below 40 instead of waiting for 30.
    e.x += (550.0 - e.x) / 7.0;
    e.y += (30.0 - e.y) / 7.0;
}

bool rising_kind(int32_t kind) {
    return kind == 5 || (kind >= 8 && kind <= 14) || kind == 18;
}

// Moves v by step toward 0 without passing it.
double toward_zero(double v, double step) {
    if (v > 0.0) return std::max(v - step, 0.0);
    if (v < 0.0) return std::min(v + step, 0.0);
    return v;
}

// Runs `step` on every entry in order and takes out those for which it
// returns true, keeping the order of the rest.
template <class T, class Step>
void step_and_sweep(std::vector<T>& list, Step step) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (step(list[i])) continue;
        // Skips moving an entry onto itself, which could empty members that own memory.
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

}  // namespace

// ---- Food and coins ----

FoodOutcome food_step(FoodPellet& p) {
    // Order matters here: a lingering pellet returns before any movement, even if collected, and a
    // collected one returns before the rise, drift and floor rules.
    if (p.edible_delay != 0) p.edible_delay -= 1;
    p.anim = p.anim + 1 > 10 * p.anim_frames - 1 ? 0 : p.anim + 1;

    if (p.linger != 0) {
        p.linger -= 1;
        return p.linger == 0 ? FoodOutcome::Remove : FoodOutcome::Keep;
    }

    if (p.collected) {
        fly_to_money(p);
        refresh_box(p);
        return p.box_y < 40 ? FoodOutcome::Bank : FoodOutcome::Keep;
    }

    if (p.rises && !p.risen) {
        // The tick that sets risen moves nothing vertically by itself; from the next tick on the
        // pellet sinks at 1.5.
        if (p.y < 120.0) {
            p.risen = 1;
        } else {
            p.y -= rise_step(p.y);
        }
    } else {
        p.y += 1.5;
    }

    if (p.drift != 0) {
        // Drift is a sideways and upward push that decays by 0.05 a tick. It is added on top of
        // the normal rise or sink, and the clamp to the tank's width applies to drifting pellets
        // alone.
        if (p.vy < 0.0) {
            p.vy += 0.05;
            p.y += p.vy;
        }
        if (p.drift == 2 && p.vx > 0.0) {
            p.vx -= 0.05;
            p.x += p.vx;
        } else if (p.drift == 1 && p.vx < 0.0) {
            p.vx += 0.05;
            p.x += p.vx;
        }
        p.x = std::clamp(p.x, 20.0, 550.0);
    }

    if (p.y > 410.0) {
        if (p.quality == 3) return FoodOutcome::Burst;
        if (p.origin == 2) return FoodOutcome::Remove;
        // The pellet rests on the floor for 15 further calls, and the fifteenth returns Remove.
        p.linger = 15;
        p.y = 410.0;
    } else if (p.quality == 3 && p.y > 400.0) {
        return FoodOutcome::Burst;
    }

    refresh_box(p);
    return FoodOutcome::Keep;
}

CoinOutcome coin_step(Coin& c, bool patient, bool slow) {
    c.anim += 1;
    // 80 is a multiple of all three frame cycles below (10, 20 and 40 ticks), so the wrap causes
    // no jump in the animation.
    if (c.anim >= 80) c.anim = 0;
    // Stops at the largest value, since signed overflow would be undefined.
    if (c.age < std::numeric_limits<int32_t>::max()) c.age += 1;

    if (c.kind == 17) {
        c.frame = (c.anim / 2) % 5;
    } else {
        c.frame = slow ? (c.anim / 4) % 10 : (c.anim / 2) % 10;
    }

    // Collected coins skip the special handling of kinds 15 and 16 below and fly to the money
    // display like the others.
    bool flying = c.collected != 0;
    if (c.vanish != 0) {
        if (c.collected) {
            // A click rescued a vanishing coin.
            c.vanish = 0;
        } else {
            c.vanish -= 1;
            return {c.vanish == 0 ? CoinOutcome::Remove : CoinOutcome::Keep, 0};
        }
    } else if (c.kind == 16 && !c.collected) {
        // Kind 16 climbs one pixel a tick and leaves on count, variant or height. It returns
        // before refresh_box, so box_y is updated here by hand.
        c.count += 1;
        const bool past_top = c.variant == 0 ? c.y < 50.0 : c.y < -50.0;
        if (c.count > 100 || (c.count >= 51 && c.variant >= 3) || past_top) {
            return {CoinOutcome::Remove, 0};
        }
        c.y -= 1.0;
        c.box_y = whole_pixel(c.y);
        return {CoinOutcome::Keep, 0};
    } else if (c.kind == 15 && !c.collected) {
        c.count += 1;
        return {c.count >= 217 ? CoinOutcome::Remove : CoinOutcome::Keep, 0};
    }

    if (flying) {
        fly_to_money(c);
        // The arrival test reads the box of the previous tick.
        if (c.box_y < 40) {
            return {CoinOutcome::Bank, coin_value(c.kind) * static_cast<int64_t>(c.multiplier)};
        }
    } else if (rising_kind(c.kind) && !c.risen) {
        if (c.y < 120.0) {
            c.risen = 1;
        } else {
            c.y -= rise_step(c.y);
        }
    } else {
        c.y += slow ? 0.8 : 1.5;
        if (c.y >= 370.0) {
            c.y = 370.0;
            // A resting coin is pushed past 370 and put back each tick, so count measures ticks on
            // the floor. With patient set and slow unset, the 150th such tick starts the
            // vanishing, and the coin goes five ticks later unless collected.
            c.count += 1;
            const int32_t wait = slow ? 200 : patient ? 150 : 20;
            // At or past the wait: the wait shrinks when a slowing pet leaves.
            if (c.count >= wait) {
                if (c.kind == 17) return {CoinOutcome::Explode, 0};
                c.vanish = 5;
            }
        }
    }

    refresh_box(c);
    return {CoinOutcome::Keep, 0};
}

Coin new_coin(int32_t kind, double factor, IPoint at) {
    Coin c;
    c.x = at.x;
    c.y = at.y;
    c.factor = factor;
    c.kind = kind;
    c.box_x = at.x;
    c.box_y = at.y;
    return c;
}

// The returned index runs through the guppies first and then the carnivores, counting dead fish
// too; coin_kills_fish decodes it the same way. The bounds are strict: a box at 100 is hit for
// positions between 110 and 170.
std::optional<uint64_t> coin_hits_fish(double px, double py, const std::vector<Creature>& guppies,
                                       const std::vector<Creature>& carnivores) {
    uint64_t index = 0;
    for (const auto* list : {&guppies, &carnivores}) {
        for (const Creature& f : *list) {
            const double bx = f.box_x;
            const double by = f.box_y;
            if (!f.dead && bx + 10.0 < px && px < bx + 70.0 && by + 10.0 < py && py < by + 70.0) {
                return index;
            }
            ++index;
        }
    }
    return std::nullopt;
}

int32_t add_money(int32_t money, int64_t amount) {
    int64_t sum = 0;
    // The sum saturates in 64 bits first, then is limited to MONEY_MAX above and the int32_t
    // minimum below, so the final cast cannot wrap.
    if (__builtin_add_overflow(static_cast<int64_t>(money), amount, &sum)) {
        sum = amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    sum = std::min<int64_t>(sum, MONEY_MAX);
    return static_cast<int32_t>(std::max<int64_t>(sum, std::numeric_limits<int32_t>::min()));
}

// ---- Corpses, death animations, particles ----

Corpse fish_corpse(const Creature& f) {
    Corpse c;
    c.box_x = whole_pixel(f.x);
    c.box_y = whole_pixel(f.y);
    c.x = c.box_x;
    c.y = c.box_y;
    c.vx = f.vx;
    double kick = -1.0;
    // The stronger upward kick is withheld near the surface and from fish already rising faster
    // than 3.
    if (c.box_y >= 115 && f.vy >= -3.0) kick = -2.0;
    c.vy = f.vy + kick;
    // corpse_step divides the velocity by mass, so a fish with a higher speed drifts less as a
    // corpse.
    c.mass = f.speed;
    c.alpha = 1.0;
    c.kind = f.stage;
    c.frame = 0;
    c.revive = 100;
    c.life = 125;
    c.facing_right = f.vx > 0.0 ? 1 : 0;
    return c;
}

Corpse starcatcher_corpse(const StarcatcherRec& s) {
    Corpse c;
    c.box_x = whole_pixel(s.x);
    c.box_y = whole_pixel(s.y);
    c.x = c.box_x;
    c.y = c.box_y;
    c.vx = s.vx;
    c.vy = c.box_y >= 115 ? -2.0 : -1.0;
    c.mass = s.speed;
    c.alpha = 1.0;
    c.kind = 8;
    c.frame = 0;
    c.revive = 100;
    c.life = 125;
    c.facing_right = s.vx > 0.0 ? 1 : 0;
    return c;
}

// Returns false when the corpse is finished. Life falls from 125 to 105 unconditionally, then
// waits there until the corpse has sunk past the floor line, and only then runs out. Revive is
// left alone while above 10; at 10 or less it counts down and doubles as the frame, so 10 gives
// frames 9 to 0.
bool corpse_step(Corpse& k) {
    int32_t c = k.revive;
    const int32_t life = k.life;
    const bool starcatcher = k.kind == 8;

    if (c > 10) {
        if ((k.kind == 8 || k.kind == 9) && life <= 105) {
            k.frame = 9;
        } else if (life > 105) {
            // Two ticks per frame: life 125 gives frame 0 and life 106 gives frame 9.
            k.frame = 9 - (life - 106) / 2;
        } else if (life == 105) {
            k.frame = 9;
        } else if (life >= 103) {
            k.frame = 8;
        } else if (life >= 101) {
            k.frame = 7;
        } else {
            k.frame = 6;
        }
    } else {
        c -= 1;
        k.revive = c;
        k.frame = c;
    }

    if (life <= 104) k.alpha = std::max(k.alpha - 0.02, 0.0);

    if (life > 0 && c > 0) {
        const double floor_line = starcatcher ? 365.0 : 370.0;
        if (life >= 106 || k.y > floor_line) k.life -= 1;
        k.vx = toward_zero(k.vx, 0.03);
        if (k.vy < 2.0) k.vy += 0.05;
        k.x = std::clamp(k.x + k.vx / k.mass, 10.0, 540.0);
        // The lower limit must stay beyond floor_line, or life would stop at 105 and the corpse
        // would not expire.
        k.y = std::clamp(k.y + k.vy / k.mass, 85.0, starcatcher ? 370.0 : 380.0);
        refresh_box(k);
    }
    return c > 0 && life > 0;
}

std::vector<RevivalRequest> step_corpses(std::vector<Corpse>& corpses) {
    std::vector<RevivalRequest> revivals;
    step_and_sweep(corpses, [&revivals](Corpse& k) {
        if (corpse_step(k)) return false;
        // Revive reaching zero with life left means a revival; running out of life just removes
        // the corpse.
        if (k.revive <= 0 && k.life > 0) {
            revivals.push_back({k.box_x, k.box_y, k.kind, k.facing_right});
        }
        return true;
    });
    return revivals;
}

void step_death_anims(Board& b, size_t start) {
    size_t i = start;
    while (i < b.death_anims.size()) {
        if (b.death_anims[i].countdown <= 0) {
            b.death_anims.erase(b.death_anims.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const int32_t c = b.death_anims[i].countdown;
        const int32_t bx = b.death_anims[i].box_x;
        const int32_t by = b.death_anims[i].box_y;
        b.death_anims[i].countdown = c - 1;

        if (c > 51 && (c - 1) % 5 == 0) {
            // Only the loudest of the dying aliens sounds.
            const bool louder = std::any_of(b.death_anims.begin(), b.death_anims.end(),
                                            [c](const DeathAnim& d) { return d.countdown >= c; });
            if (!louder && take_sound_guard(b, kGuardExplode)) {
                // Volume fades with the countdown: 126 or more gives 1.0, 76 gives 0.5.
                const double volume = c >= 126 ? 1.0 : std::min(c - 26, 100) / 100.0;
                b.sounds.push_back(SoundRequest{volume, kSoundExplode});
            }
        }

        if (c > 51 && (c - 1) % 7 == 0) {
            // The results are dropped, but the draws advance rng_a; removing them would shift all
            // later random values.
            below(b.rng_a, 70);
            below(b.rng_a, 70);
            below(b.rng_a, 50);
            below(b.rng_a, 50);
            for (int n = 0; n < 4; ++n) {
                const uint32_t spread = n % 2 == 0 ? 50 : 30;
                const int32_t offset = n % 2 == 0 ? 20 : 40;
                int32_t kind = 0;
                if (n < 2) {
                    kind = below(b.rng_a, 3) + 3;
                } else {
                    kind = 6 + static_cast<int32_t>(vexo::mt_next(b.rng_a) & 1u);
                }
                const int32_t a = below(b.rng_a, spread);
                const int32_t d = below(b.rng_a, spread);
                spawn_bubble(b.particles, b.rng_a, bx + d + offset, by + a + offset, kind);
            }
        }

        DeathAnim& e = b.death_anims[i];
        if (e.countdown <= 104) e.alpha = std::max(e.alpha - 0.02, 0.0);
        if (e.vx > 0.0) {
            e.vx -= 0.03;
        } else {
            e.vx += 0.03;
        }
        if (e.vy < 2.0) e.vy += 0.05;
        e.x = std::clamp(e.x, -10.0, 490.0) + e.vx;
        if (e.kind == 5 || e.kind == 6) e.y = std::min(e.y, 280.0);
        e.y += e.vy;
        refresh_box(e);
        ++i;
    }
}

void step_particles(std::vector<Particle>& particles) {
    step_and_sweep(particles, [](Particle& p) {
        if (p.delay > 0) {
            p.delay -= 1;
            return false;
        }
        const bool blast = (p.kind >= 3 && p.kind <= 5) || p.kind > 7;
        const bool smoke = p.kind == 6 || p.kind == 7;
        p.counter += 1;
        // Blasts with a life above 150 age twice as fast, lasting 10 ticks instead of 20.
        if (blast && p.life > 150) p.counter += 1;
        if (smoke) p.y -= 2;
        p.frame = p.kind == 0 ? p.counter - 1 : p.counter / 2 - 1;
        int32_t limit = 19;
        if (p.kind == 0) {
            limit = 14;
        } else if (p.kind == 1) {
            limit = 10;
        } else if (p.kind == 2) {
            limit = 29;
        } else if (smoke) {
            limit = 39;
        }
        return p.counter > limit;
    });
}

void spawn_bubble(std::vector<Particle>& particles, vexo::MersenneTwister& rng, int32_t x,
                  int32_t y, int32_t kind) {
    // Returns before drawing, so a full list also changes how far the generator advances.
    if (particles.size() >= PARTICLE_LIMIT) return;
    const int32_t life = below(rng, 200) + 50;
    particles.push_back(Particle{kind, 0, 0, 0, life, x, y});
}

void burst_particles(Board& b, int32_t x, int32_t y) {
    play_sound_guarded(b, kGuardExplode, kSoundExplode);
    const int32_t n = below(b.rng_a, 3) + 2;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = below(b.rng_a, 3);
        const int32_t a = below(b.rng_a, 30);
        const int32_t d = below(b.rng_a, 30);
        spawn_bubble(b.particles, b.rng_a, x - 10 + d, y - 10 + a, k + 3);
    }
}

// ---- The passes of the tick ----

void corpse_pass(Board& b) {
    constexpr SoundId kSoundHeal = 38;
    for (const RevivalRequest& r : step_corpses(b.corpses)) {
        play_sound_guarded(b, 31, kSoundHeal);
        // The heal sound has already been requested by this point, so it also applies to kinds
        // that are not revived.
        if (r.kind > 4) continue;  // carnivores and starcatchers stay dead
        Creature fish = creature_new(r.box_x, r.box_y, b.rng_a);
        fish.stage = r.kind;
        fish.vx = r.facing_right ? 1.0 : -1.0;
        fish.facing = fish.vx;
        fish.tutorial = b.beginner ? 1 : 0;
        const uint64_t serial = add_late_guppy(b, std::move(fish));
        // Drawn only to advance rng_a, as in step_death_anims.
        below(b.rng_a, 5);
        b.revived.push_back(serial);
    }
}

void rising_drop_pass(Board& b) {
    step_and_sweep(b.rising_drops, [](RisingDrop& d) {
        d.count += 1;
        if (d.count > 100 || d.y < 50.0) return true;
        d.y -= 1.0;
        d.box_y = whole_pixel(d.y);
        return false;
    });
}

void death_anim_pass(Board& b) { step_death_anims(b, 0); }

void food_pass(Board& b) {
    int64_t banked = 0;
    size_t i = 0;
    while (i < b.food.size()) {
        const FoodOutcome r = food_step(b.food[i]);
        if (r == FoodOutcome::Keep) {
            ++i;
            continue;
        }
        // Copied before the erase because the burst needs its position. The index stays put, since
        // the next pellet has moved into this slot.
        const FoodPellet gone = b.food[i];
        b.food.erase(b.food.begin() + static_cast<std::ptrdiff_t>(i));
        if (r == FoodOutcome::Bank) banked += 1;
        if (r == FoodOutcome::Burst) burst_particles(b, gone.box_x, gone.box_y);
    }
    b.money = add_money(b.money, banked);
}

void particle_pass(Board& b) { step_particles(b.particles); }

namespace {

// An explosive coin blows up the fish it touches.
void coin_kills_fish(Board& b, size_t coin, uint64_t fish) {
    const bool carnivore = fish >= b.guppies.size();
    Creature& victim = carnivore ? b.carnivores[fish - b.guppies.size()] : b.guppies[fish];
    // Set so that coin_hits_fish passes over this fish for later coins. The coin index is used
    // again after fish_killed, which therefore must not shift this coin.
    victim.dead = 1;
    fish_killed(b, victim, carnivore);
    const Coin gone = b.coins[coin];
    b.coins.erase(b.coins.begin() + static_cast<std::ptrdiff_t>(coin));
    burst_particles(b, gone.box_x, gone.box_y);
    const int32_t k = below(b.rng_a, 3);
    spawn_bubble(b.particles, b.rng_a, gone.box_x, gone.box_y, k + 3);
}

}  // namespace

void coin_pass(Board& b, TickNotes& notes) {
    const bool patient = b.beginner;
    const bool slow = has_swimming_pet(b, 8);  // ZIDIVEZ slows the coins
    size_t i = 0;
    while (i < b.coins.size()) {
        const CoinOutcome r = coin_step(b.coins[i], patient, slow);
        const Coin& c = b.coins[i];
        if (r.code == CoinOutcome::Keep) {
            // An explosive coin is harmless for its first 30 ticks. After a hit the coin is erased
            // and c no longer refers to it, hence the immediate continue.
            if (c.kind == 17 && !c.collected && c.age > 30) {
                if (const auto fish = coin_hits_fish(c.x + 36.0, c.y + 36.0, b.guppies, b.carnivores)) {
                    coin_kills_fish(b, i, *fish);
                    continue;
                }
            }
            ++i;
            continue;
        }
        const Coin gone = c;
        b.coins.erase(b.coins.begin() + static_cast<std::ptrdiff_t>(i));
        if (r.code == CoinOutcome::Bank) notes.banked += r.amount;
        if (r.code == CoinOutcome::Explode) burst_particles(b, gone.box_x, gone.box_y);
    }
}

void pearl_and_text_pass(Board& b, TickNotes& notes) {
    const bool patient = b.beginner;
    // Starts from the coins' income so that the whole amount passes through add_money once; the
    // reset below prevents paying it again.
    int64_t banked = notes.banked;
    step_and_sweep(b.pearls_and_texts, [&](Coin& c) {
        const CoinOutcome r = coin_step(c, patient, false);
        if (r.code == CoinOutcome::Bank) banked += r.amount;
        return r.code != CoinOutcome::Keep;
    });
    b.money = add_money(b.money, banked);
    notes.banked = 0;
}

}  // namespace finwhirl
