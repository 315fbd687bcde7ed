// The alien pass, the projectile pass, the warp-ins and the two removals on
// small boards, with their draws checked against reference generators.

#include <gtest/gtest.h>

#include <vector>

#include "alien_fixtures.hpp"
#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace {

using finwhirl::Alien;
using finwhirl::Board;
using finwhirl::Coin;
using finwhirl::Creature;
using finwhirl::DeathAnim;
using finwhirl::FoodPellet;
using finwhirl::MusicCue;
using finwhirl::Particle;
using finwhirl::Projectile;
using finwhirl::SoundRequest;
using finwhirl::StarcatcherRec;
using finwhirl::WarpIn;
using finwhirl::testing::advanced;
using finwhirl::testing::fish_at;
using finwhirl::testing::pellet_at;
using finwhirl::testing::raw_draws;
using finwhirl::testing::ready_alien;
using vexo::mt_seed;

// The two generators get different seeds, so a draw taken from the wrong one shows up in the
// closing state checks. With seed 7, rng_a starts as mt_seed(7) and rng_b as mt_seed(1007). Tick
// 500 gives the sound guards a known present: the tests close a guard by storing this tick, or one
// just before it, in sound_guards.
Board quiet_board(uint32_t seed = 11) {
    Board b;
    b.rng_a = mt_seed(seed);
    b.rng_b = mt_seed(seed + 1000);
    b.tick = 500;
    return b;
}

// Keeps the order in which the sounds were requested and drops the other field of each request, so
// tests can compare ids alone.
std::vector<finwhirl::SoundId> sound_ids(const Board& b) {
    std::vector<finwhirl::SoundId> ids;
    for (const SoundRequest& r : b.sounds) ids.push_back(r.sound);
    return ids;
}

// Fills the particle list so that no particle can be added.
void fill_particles(Board& b) { b.particles.assign(20, Particle{.kind = 1, .life = 99}); }

// `target` is an index into Board::aliens, not a lasting id, so it is right only for the order in
// which the test fills that list. The box is derived from x and y, which is why refresh_box comes
// after both are set.
Projectile strike_at(double x, double y, uint64_t target) {
    Projectile s;
    s.kind = finwhirl::PROJECTILE_STRIKE;
    s.target = target;
    s.x = x;
    s.y = y;
    s.drag = 0.4;
    finwhirl::refresh_box(s);
    return s;
}

// A missile finds its fish through `serial`, which must equal the target_serial of a marked fish.
// Its `target` stays unset, as that field is for strikes.
Projectile missile_at(double x, double y, int32_t serial) {
    Projectile m;
    m.kind = finwhirl::PROJECTILE_MISSILE;
    m.x = x;
    m.y = y;
    m.serial = serial;
    finwhirl::refresh_box(m);
    return m;
}

// Reads reference draws in order.
struct Draws {
    // Copied out before the pass under test runs. The board's own generator is not touched, and
    // the two can be compared afterwards.
    std::vector<uint32_t> d;
    // Counts the draws consumed so far. Tests pass it to advanced() to prove that the code took
    // exactly this many, so skipped draws must be added here by hand.
    size_t at = 0;
    // `n` must cover the longest path of the test, because the readers below do not check the end
    // of the vector.
    Draws(const vexo::MersenneTwister& g, size_t n) : d(raw_draws(g, n)) {}
    // Reduces a raw draw by remainder, giving 0 to n - 1. Calls must follow the order of the draws
    // in the code under test: swapping two of them changes the expected values even when the total
    // stays the same.
    int32_t below(uint32_t n) { return static_cast<int32_t>(d[at++] % n); }
    uint32_t next() { return d[at++]; }
};

// --- Warp-ins and arrival ---------------------------------------------------------------

TEST(WarpInPass, CountsDownAndLeavesInThe37thPass) {
    Board b = quiet_board();
    // The entries cover a full countdown, one at zero, one below zero and one about to reach zero.
    // An entry at zero or less leaves; any other loses one and stays, so 1 becomes 0 and survives
    // this pass.
    b.warp_ins = {WarpIn{36, 10, 20}, WarpIn{0, 1, 1}, WarpIn{-5, 2, 2}, WarpIn{1, 3, 3}};
    finwhirl::warp_in_pass(b);
    ASSERT_EQ(b.warp_ins.size(), 2u);
    EXPECT_EQ(b.warp_ins[0], (WarpIn{35, 10, 20}));
    EXPECT_EQ(b.warp_ins[1], (WarpIn{0, 3, 3}));
    // These 35 passes bring the first entry from 35 to 0. The entry at (3, 3) was already at 0 and
    // leaves in the first of them, so one is left.
    for (int pass = 2; pass <= 36; ++pass) finwhirl::warp_in_pass(b);
    ASSERT_EQ(b.warp_ins.size(), 1u);
    EXPECT_EQ(b.warp_ins[0].countdown, 0);
    finwhirl::warp_in_pass(b);
    EXPECT_TRUE(b.warp_ins.empty());
    // Warp-ins use no random numbers, so the generator is still in its starting state.
    EXPECT_EQ(b.rng_a, mt_seed(11));
}

TEST(AlienArrive, RecordEffectDrawsAndSound) {
    // The point passed in is (300, 200) for each row. Kind 5 lands 80 lower, at y 280, and the
    // others at y 200. The warp effect sits 40 above the alien and 30 to its right, so 280 gives
    // 240 and 300 gives 330.
    const struct {
        int32_t kind;
        double y, health, drag;
        int32_t warp_y;
        finwhirl::SoundId sound;
    } rows[] = {{1, 200, 50, 2.0, 160, 16}, {3, 200, 130, 1.2, 160, 16},
                {4, 200, 100, 1.6, 160, 45}, {5, 280, 150, 1.2, 240, 47}};
    for (const auto& r : rows) {
        for (uint32_t seed : {3u, 4u}) {
            Board b = quiet_board(seed);
            // Read before the call, which advances the generator. The first draw picks the
            // direction and the second wander_dir; the third is covered only by the count of
            // three.
            const auto d = raw_draws(b.rng_a, 3);
            finwhirl::alien_arrive(b, r.kind, finwhirl::IPoint{300, 200});
            EXPECT_EQ(b.rng_a, advanced(mt_seed(seed), 3));
            ASSERT_EQ(b.aliens.size(), 1u);
            const Alien& a = b.aliens[0];
            // The low bit decides both the speed and the facing, so the two must agree in sign.
            const bool odd = (d[0] & 1) != 0;
            EXPECT_EQ(a.vx, odd ? 3.0 : -3.0);
            EXPECT_EQ(a.facing, odd ? 1.0 : -1.0);
            EXPECT_EQ(a.wander_dir, static_cast<int32_t>(d[1] % 10));
            EXPECT_EQ(a.x, 300.0);
            EXPECT_EQ(a.y, r.y);
            EXPECT_EQ(a.box_y, static_cast<int32_t>(r.y));
            EXPECT_EQ(a.health, r.health);
            EXPECT_EQ(a.max_health, r.health);
            EXPECT_EQ(a.drag, r.drag);
            EXPECT_EQ(a.arrival, 15);
            EXPECT_EQ(a.bite_cooldown, 100);
            EXPECT_EQ(a.wander_clock, 20);
            EXPECT_EQ(a.shot_threshold, 75);
            EXPECT_EQ(b.warp_ins, (std::vector<WarpIn>{WarpIn{36, 330, r.warp_y}}));
            EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{SoundRequest{1.0, r.sound}}));
        }
    }
}

// --- Bites ------------------------------------------------------------------------------

TEST(AlienPass, BiteRemovesTheTargetWithChompAndBubbles) {
    for (const bool guard_open : {true, false}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            Board b = quiet_board(seed);
            // Closes the chomp guard two ticks before the present. The bite must then take no
            // sound draw, which moves every later draw one place forward.
            if (!guard_open) b.sound_guards[13] = b.tick - 2;
            b.aliens = {ready_alien(1, 200.0, 150.0)};
            // With centres 80 into an alien and 40 into a fish, the third guppy is at distance 0
            // and the second about 7 away. List order decides the bite, so reordering these
            // entries would change the victim.
            b.guppies = {fish_at(20, 400), fish_at(245, 185), fish_at(240, 190)};
            Draws d(b.rng_a, 20);

            finwhirl::alien_pass(b);

            // The nearest is the third, but the first in reach is the second.
            ASSERT_EQ(b.guppies.size(), 2u);
            // The second guppy was erased and the third moved up into its slot.
            EXPECT_EQ(b.guppies[1].box_x, 240);
            std::vector<finwhirl::SoundId> want;
            // The draw belongs to the sound and happens only when the guard lets it play. One
            // result in three gives 22, the rest 21.
            if (guard_open) want.push_back(d.below(3) == 0 ? 22 : 21);
            EXPECT_EQ(sound_ids(b), want);
            // Two to four bubbles, drawn after the sound.
            const int32_t n = d.below(3) + 2;
            ASSERT_EQ(b.particles.size(), static_cast<size_t>(n));
            for (const Particle& p : b.particles) {
                // The vertical offset is drawn before the horizontal one, although the particle
                // stores x first. The bubbles are placed from the eaten fish's box at (245, 185),
                // not from the alien's.
                const int32_t dy = d.below(20);
                const int32_t dx = d.below(20);
                const int32_t life = d.below(200) + 50;
                EXPECT_EQ(p, (Particle{1, 0, 0, 0, life, 245 + 15 + dx, 185 + 15 + dy}));
            }
            // An exact count also rules out hidden draws, for example for wandering in a tick in
            // which the alien bites.
            EXPECT_EQ(b.rng_a, advanced(mt_seed(seed), d.at));
            // An eaten fish leaves no corpse, unlike one killed by a missile.
            EXPECT_TRUE(b.corpses.empty());
            EXPECT_TRUE(b.coins.empty());
        }
    }
}

TEST(AlienPass, LostCarnivoresAndStarcatchersBringTheirHints) {
    struct Case {
        const char* name;
        int32_t tank, level;
        bool carnivore;
        int32_t hunger;
        std::vector<int32_t> shown_before;
        // The hint expected on the hint line after the pass, or -1 for none.
        int32_t hint_after;
    };
    // The hints form chains of three, 27 to 29 for carnivores and 34 to 36 for starcatchers, and
    // the first one not yet shown is used. Carnivore hints need tank 1, level 3; starcatcher hints
    // need tank 2, level 2 and a hunger of 0 or less, so a hunger of 1 brings none.
    const Case cases[] = {
        {"carnivore, first", 1, 3, true, 0, {}, 27},
        {"carnivore, second", 1, 3, true, 0, {27}, 28},
        {"carnivore, third", 1, 3, true, 0, {27, 28}, 29},
        {"carnivore elsewhere", 1, 2, true, 0, {}, -1},
        {"starving starcatcher", 2, 2, false, 0, {}, 34},
        {"starving starcatcher, second", 2, 2, false, -7, {34}, 35},
        {"starving starcatcher, third", 2, 2, false, -7, {34, 35}, 36},
        {"fed starcatcher", 2, 2, false, 1, {}, -1},
        {"starcatcher elsewhere", 2, 3, false, 0, {}, -1},
    };
    for (const Case& c : cases) {
        Board b = quiet_board();
        b.tank = c.tank;
        b.level = c.level;
        for (int32_t id : c.shown_before) b.hints_shown[static_cast<size_t>(id)] = true;
        b.aliens = {ready_alien(2, 200.0, 150.0)};
        // Far out of reach, so the loss must come from the other list and this guppy has to
        // survive.
        b.guppies = {fish_at(600, 400)};
        if (c.carnivore) {
            b.carnivores = {fish_at(240, 190, 1, 5)};
        } else {
            StarcatcherRec s;
            s.box_x = 240;
            s.box_y = 190;
            s.hunger = c.hunger;
            b.starcatchers = {s};
        }
        finwhirl::alien_pass(b);
        EXPECT_TRUE(b.carnivores.empty()) << c.name;
        EXPECT_TRUE(b.starcatchers.empty()) << c.name;
        EXPECT_EQ(b.guppies.size(), 1u) << c.name;
        EXPECT_EQ(b.hint_line.hint_id, c.hint_after) << c.name;
    }
}

TEST(AlienPass, AttractorHidesSmallGuppiesOnly) {
    Board b = quiet_board();
    b.attractor_on = 1;
    b.aliens = {ready_alien(1, 200.0, 150.0)};
    // Both guppies are at the same spot, so only the stage can decide. Stage 1 is hidden by the
    // attractor and stage 2 is not, although the hidden one comes first in the list.
    b.guppies = {fish_at(240, 190, 0, 1), fish_at(240, 190, 0, 2)};
    finwhirl::alien_pass(b);
    ASSERT_EQ(b.guppies.size(), 1u);
    EXPECT_EQ(b.guppies[0].stage, 1);

    // With only small guppies it does not bite and wanders.
    Board c = quiet_board();
    c.attractor_on = 1;
    c.aliens = {ready_alien(1, 200.0, 150.0)};
    c.guppies = {fish_at(240, 190, 0, 0)};
    finwhirl::alien_pass(c);
    EXPECT_EQ(c.guppies.size(), 1u);
    EXPECT_EQ(c.aliens[0].wander_clock, 0);
}

// --- Kind 4 eating ----------------------------------------------------------------------

TEST(AlienPass, EatingAPelletSlurps) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        Board b = quiet_board(seed);
        Alien a = ready_alien(4, 200.0, 150.0);
        // The bite cooldown is still running, and the pellet is eaten all the same: eating food
        // does not wait for it.
        a.bite_cooldown = 50;
        b.aliens = {a};
        b.food = {pellet_at(230, 180, 1), pellet_at(400, 400)};
        Draws d(b.rng_a, 4);
        finwhirl::alien_pass(b);
        // One draw out of five picks the slurp: 0 gives sound 3, 1 gives sound 2, and 2 to 4 give
        // sound 1.
        const int32_t s = d.below(5);
        EXPECT_EQ(sound_ids(b), (std::vector<finwhirl::SoundId>{
                                    static_cast<finwhirl::SoundId>(s == 0 ? 3 : s == 1 ? 2 : 1)}));
        ASSERT_EQ(b.food.size(), 1u);
        EXPECT_EQ(b.food[0].box_x, 400);
        // Kind 4 starts with 100 health and a pellet of quality 1 costs it 6.
        EXPECT_EQ(b.aliens[0].health, 94.0);
        EXPECT_EQ(b.rng_a, advanced(mt_seed(seed), 1));
    }
    // The slurp guard closed: no sound and no draw.
    Board b = quiet_board();
    // A guard set to the present tick is closed. The pellet must still vanish, since the guard
    // affects the sound and its draw but not the eating.
    b.sound_guards[50] = b.tick;
    Alien a = ready_alien(4, 200.0, 150.0);
    a.bite_cooldown = 50;
    b.aliens = {a};
    b.food = {pellet_at(230, 180)};
    finwhirl::alien_pass(b);
    EXPECT_TRUE(b.sounds.empty());
    EXPECT_TRUE(b.food.empty());
    EXPECT_EQ(b.rng_a, mt_seed(11));
}

TEST(AlienPass, StarPotionExplodesInsideTheAlien) {
    for (const bool full : {false, true}) {
        Board b = quiet_board(21);
        // With no room for particles the draws differ, so both cases are needed to pin down the
        // state of the generator.
        if (full) fill_particles(b);
        Alien a = ready_alien(4, 200.0, 150.0);
        a.bite_cooldown = 50;
        b.aliens = {a};
        b.food = {pellet_at(230, 180, 3)};
        Draws d(b.rng_a, 60);
        finwhirl::alien_pass(b);

        std::vector<Particle> want;
        const int32_t n = d.below(3) + 1;
        for (int32_t r = 0; r < n; ++r) {
            // Each round makes a wide and a narrow blast. Offsets 10 and 20 keep them around the
            // same middle: the wide one covers 10 to 49 and the narrow one 20 to 39.
            for (const int32_t spread : {40, 20}) {
                const int32_t t = d.below(3);
                const int32_t dy = d.below(static_cast<uint32_t>(spread));
                const int32_t dx = d.below(static_cast<uint32_t>(spread));
                const int32_t off = spread == 40 ? 10 : 20;
                // The life is drawn only when the particle fits. A blast therefore takes four
                // draws with room and three without, so the type and both offsets must be read
                // above this test.
                if (!full) {
                    // At the alien's box after its move (it steered up and left).
                    want.push_back(Particle{t + 3, 0, 0, 0, d.below(200) + 50, 199 + off + dx,
                                            149 + off + dy});
                }
            }
        }
        // The slurp is drawn after the whole burst, and the sounds come in the same order, 23
        // first.
        const int32_t s = d.below(5);
        EXPECT_EQ(b.aliens[0].box_x, 199);
        EXPECT_EQ(b.aliens[0].box_y, 149);
        if (!full) {
            EXPECT_EQ(b.particles, want);
        }
        EXPECT_EQ(b.particles.size(), full ? 20u : static_cast<size_t>(2 * n));
        EXPECT_EQ(sound_ids(b), (std::vector<finwhirl::SoundId>{
                                    23, static_cast<finwhirl::SoundId>(s == 0 ? 3 : s == 1 ? 2 : 1)}));
        EXPECT_EQ(b.rng_a, advanced(mt_seed(21), d.at));
        // Quality 3 costs 20 of the 100 health, whether or not the particles fit.
        EXPECT_EQ(b.aliens[0].health, 80.0);
    }
}

TEST(AlienPass, DyingOfFoodLeavesACoinButNoDeathAnimation) {
    Board b = quiet_board();
    Alien a = ready_alien(4, 200.0, 150.0);
    a.bite_cooldown = 50;
    // Low enough for a single pellet of quality 0 to be deadly.
    a.health = 4.0;
    b.aliens = {a};
    b.food = {pellet_at(230, 180, 0)};
    // Set by hand because the alien is put into the list directly. Otherwise the check that the
    // flag is cleared could pass without proving anything.
    b.aliens_present = true;
    finwhirl::alien_pass(b);
    EXPECT_TRUE(b.aliens.empty());
    EXPECT_FALSE(b.aliens_present);
    ASSERT_EQ(b.coins.size(), 1u);
    EXPECT_EQ(b.coins[0].kind, 4);
    EXPECT_TRUE(b.death_anims.empty());
    // No alien and no projectile is left, so the removal also ends the attack.
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    EXPECT_EQ(b.click_cooldown, 36);
}

// --- Volleys ----------------------------------------------------------------------------

// A kind-5 alien whose next step fires: at box (200, 280), centre (280, 360).
Alien gunner() {
    Alien a = ready_alien(5, 200.0, 280.0);
    // The same value as the shot_threshold that alien_arrive gives, so the clock is due at once.
    a.shot_clock = 75;
    a.wander_clock = 0;  // no wandering draw in this tick
    a.wander_dir = 9;
    a.facing = 1.0;
    return a;
}

TEST(AlienPass, VolleyAimsAtTheFarthestUnmarkedFish) {
    Board b = quiet_board(7);
    b.next_serial = 40;
    b.aliens = {gunner()};
    // At about 482 from the alien's centre this is the farthest fish of all, so it would get the
    // first missile if its mark were ignored.
    Creature marked = fish_at(600, 0);
    marked.targeted = 1;
    marked.target_serial = 3;
    b.guppies = {fish_at(250, 300), marked, fish_at(0, 100)};
    b.carnivores = {fish_at(500, 100, 1, 5)};
    // Missile variants come from the second generator, one draw each, of which the low two bits
    // count. The volley therefore moves the first generator only by the draw for the next
    // threshold.
    const auto vb = raw_draws(b.rng_b, 3);
    Draws d(b.rng_a, 1);

    finwhirl::alien_pass(b);

    const Alien& a = b.aliens[0];
    ASSERT_EQ(b.projectiles.size(), 3u);
    // The origins to the right (vx 0 or more) from the box before the move.
    const int32_t ox[] = {290, 305, 320};
    const int32_t oy[] = {245, 250, 255};
    for (size_t k = 0; k < 3; ++k) {
        const Projectile& m = b.projectiles[k];
        EXPECT_EQ(m.kind, finwhirl::PROJECTILE_MISSILE);
        EXPECT_EQ(m.x, ox[k]);
        EXPECT_EQ(m.y, oy[k]);
        EXPECT_EQ(m.box_x, ox[k]);
        EXPECT_EQ(m.serial, 40 + static_cast<int32_t>(k));
        EXPECT_EQ(m.variant, static_cast<int32_t>(vb[k] & 3));
        EXPECT_EQ(m.drag, 0.8);
        EXPECT_EQ(m.launch, 15);
        // The link runs from fish to missile by serial, so it holds when fish are erased and list
        // positions shift.
        EXPECT_FALSE(m.target.has_value());
    }
    EXPECT_EQ(b.next_serial, 43);
    // Farthest first: the carnivore, then guppy 2, then guppy 0 (close by).
    EXPECT_EQ(b.carnivores[0].target_serial, 40);
    EXPECT_EQ(b.guppies[2].target_serial, 41);
    EXPECT_EQ(b.guppies[0].target_serial, 42);
    EXPECT_EQ(b.guppies[1].target_serial, 3);
    for (const Creature& f : b.guppies) EXPECT_EQ(f.targeted, 1);
    EXPECT_EQ(sound_ids(b), (std::vector<finwhirl::SoundId>{46}));
    EXPECT_EQ(a.shot_clock, 0);
    // The next wait is 150 to 199 ticks, longer than the first threshold of 75.
    EXPECT_EQ(a.shot_threshold, 150 + d.below(50));
    EXPECT_EQ(a.shot_pose, 9);  // 10, then the animation's first tick
    EXPECT_EQ(a.frame, 9);
    EXPECT_EQ(b.rng_a, advanced(mt_seed(7), 1));
    EXPECT_EQ(b.rng_b, advanced(mt_seed(1007), 3));
}

TEST(AlienPass, VolleyTiesDistanceZeroAndTheAttractor) {
    // Two fish equally far: the earlier one (the guppy) gets the first
    // missile. A fish centred on the alien is never chosen.
    Board b = quiet_board();
    b.aliens = {gunner()};
    b.guppies = {fish_at(240, 320), fish_at(100, 320)};
    b.carnivores = {fish_at(380, 320, 1, 5)};
    finwhirl::alien_pass(b);
    // Only two missiles fly, since the third fish cannot be chosen; a volley never doubles up on a
    // fish. The two chosen are both 140 from the centre, on opposite sides.
    ASSERT_EQ(b.projectiles.size(), 2u);
    EXPECT_EQ(b.guppies[1].target_serial, 1);
    EXPECT_EQ(b.carnivores[0].target_serial, 2);
    EXPECT_EQ(b.guppies[0].targeted, 0);

    // With the attractor on, small guppies are left out; carnivores are not.
    Board c = quiet_board();
    c.attractor_on = 1;
    c.aliens = {gunner()};
    c.guppies = {fish_at(0, 100, 0, 1), fish_at(10, 100, 0, 2)};
    c.carnivores = {fish_at(400, 300, 1, 5)};
    finwhirl::alien_pass(c);
    ASSERT_EQ(c.projectiles.size(), 2u);
    EXPECT_EQ(c.guppies[0].targeted, 0);
    // This guppy is about 318 away and the carnivore about 161, so it comes first once the small
    // one is left out. The serials start at 1 on a new board.
    EXPECT_EQ(c.guppies[1].target_serial, 1);
    EXPECT_EQ(c.carnivores[0].target_serial, 2);
}

TEST(AlienPass, VolleyWithNoFishStillResetsTheClock) {
    Board b = quiet_board(5);
    b.aliens = {gunner()};
    Creature marked = fish_at(0, 100);
    marked.targeted = 1;
    b.guppies = {marked};
    Draws d(b.rng_a, 1);
    finwhirl::alien_pass(b);
    EXPECT_TRUE(b.projectiles.empty());
    EXPECT_TRUE(b.sounds.empty());
    EXPECT_EQ(b.aliens[0].shot_clock, 0);
    // The threshold is drawn even when nothing is fired. Without the reset the alien would stay
    // due and try again in each tick.
    EXPECT_EQ(b.aliens[0].shot_threshold, 150 + d.below(50));
    // The firing pose, the sound and the variant draws belong to a real launch, so none of them
    // appear here.
    EXPECT_EQ(b.aliens[0].shot_pose, 0);
    EXPECT_EQ(b.rng_b, mt_seed(1005));
}

// --- Death in the pass and remove_alien ----------------------------------------------------

TEST(AlienPass, ADeadAlienIsRemovedAndTheNextTakesItsTurn) {
    Board b = quiet_board();
    Alien dying = ready_alien(1, 100.5, 150.7);
    dying.health = 0.0;
    dying.wander_clock = 0;
    Alien next = ready_alien(3, 300.0, 150.0);
    // Arrival falls by one per step, which makes it a step counter: 14 means stepped once, while
    // 15 would mean that the removal made the loop skip this alien.
    next.arrival = 15;
    b.aliens = {dying, next};
    finwhirl::alien_pass(b);
    ASSERT_EQ(b.aliens.size(), 1u);
    EXPECT_EQ(b.aliens[0].arrival, 14);
    ASSERT_EQ(b.death_anims.size(), 1u);
    EXPECT_EQ(b.death_anims[0].countdown, 124);  // stepped once in the same tick
    EXPECT_EQ(b.death_anims[0].kind, 1);
    EXPECT_FALSE(b.music_cue == MusicCue::AliensGone);  // one alien is left
}

TEST(RemoveAlien, StrikesFollowTheirAlienOrVanish) {
    Board b = quiet_board();
    b.aliens = {ready_alien(1, 100, 100), ready_alien(2, 200, 100), ready_alien(3, 300, 100)};
    Projectile spent = strike_at(50, 50, 0);
    // Spent strikes have no target, so the removal of an alien must neither erase nor renumber
    // them.
    spent.target.reset();
    spent.spent = 1;
    b.projectiles = {strike_at(10, 10, 0), strike_at(20, 20, 1), strike_at(30, 30, 2), spent,
                     missile_at(60, 60, 5)};
    finwhirl::remove_alien(b, 0);
    ASSERT_EQ(b.aliens.size(), 2u);
    EXPECT_EQ(b.aliens[0].kind, 2);
    ASSERT_EQ(b.projectiles.size(), 4u);
    EXPECT_EQ(b.projectiles[0].x, 20.0);
    // Erasing alien 0 moves the others down, so strikes aimed at 1 and 2 must now point to 0 and
    // 1. Left alone they would steer at the wrong alien or past the end of the list.
    EXPECT_EQ(b.projectiles[0].target, 0u);
    EXPECT_EQ(b.projectiles[1].target, 1u);
    EXPECT_FALSE(b.projectiles[2].target.has_value());
    EXPECT_TRUE(b.aliens_present);

    finwhirl::remove_alien(b, 1);
    // A target below the removed index keeps its number; the strike at index 1 itself is gone,
    // leaving three projectiles.
    EXPECT_EQ(b.projectiles[0].target, 0u);
    EXPECT_EQ(b.projectiles.size(), 3u);
    finwhirl::remove_alien(b, 0);
    // The last alien is gone but a missile still flies: the attack goes on.
    EXPECT_FALSE(b.aliens_present);
    EXPECT_EQ(b.projectiles.size(), 2u);
    EXPECT_NE(b.music_cue, MusicCue::AliensGone);
    EXPECT_EQ(b.click_cooldown, 0);
}

TEST(RemoveAlien, RewardDebrisSoundsAndDeathAnimation) {
    for (const int32_t kind : {1, 4}) {
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            Board b = quiet_board(seed);
            fill_particles(b);  // particle draws are then the listed ones only
            Alien a = ready_alien(kind, 120.9, -30.4);
            a.frame = 7;
            a.vx = 0.5;
            a.box_x = 118;  // as an animation stroke can leave it
            b.aliens = {a};
            b.aliens_present = true;

            Draws d(b.rng_a, 200);
            finwhirl::remove_alien(b, 0);

            // Kind 4 breaks up more violently: two extra debris pieces, four extra blast rounds
            // and two extra smoke rounds on top of the random part.
            const int32_t f = kind == 4 ? 1 : 0;
            const int32_t debris = static_cast<int32_t>(d.next() & 1) + 2 * f;
            // Each debris piece takes four draws here, even with a full particle list.
            d.at += 4 * static_cast<size_t>(debris);
            const int32_t blasts = d.below(3) + 4 * f;
            // A round is two particles of three draws each, since the life is not drawn without
            // room. The smoke rounds below count the same way.
            d.at += 6 * static_cast<size_t>(blasts);
            const int32_t smoke = static_cast<int32_t>(d.next() & 1) + 2 * f;
            d.at += 6 * static_cast<size_t>(smoke);
            EXPECT_EQ(b.rng_a, advanced(mt_seed(seed), d.at)) << kind << " " << seed;

            Coin coin;
            // The coin is placed 25 right of and below the box, so the shifted box counts: 118 +
            // 25 = 143 and -30 + 25 = -5.
            coin.x = 143.0;
            coin.y = -5.0;
            coin.factor = -1.0;
            coin.kind = 4;
            coin.multiplier = 1;
            coin.box_x = 143;
            coin.box_y = -5;
            EXPECT_EQ(b.coins, (std::vector<Coin>{coin}));
            EXPECT_EQ(sound_ids(b), (std::vector<finwhirl::SoundId>{23, 24}));
            EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
            EXPECT_EQ(b.click_cooldown, 36);
            EXPECT_FALSE(b.aliens_present);
            if (kind == 4) {
                EXPECT_TRUE(b.death_anims.empty());
            } else {
                DeathAnim want;
                // The animation starts from the alien's position instead, cut toward zero: 120.9
                // gives 120 and -30.4 gives -30, where rounding down would give -31.
                want.x = 120.0;
                want.y = -30.0;
                want.box_x = 120;
                want.box_y = -30;
                want.countdown = 125;
                want.alpha = 1.0;
                want.kind = 1;
                want.look = 7;
                // Follows the sign of vx, here 0.5; the next test covers the other side with -1.
                want.facing_right = 1;
                EXPECT_EQ(b.death_anims, (std::vector<DeathAnim>{want}));
            }
        }
    }
}

TEST(RemoveAlien, BlastAndSmokeParticles) {
    Board b = quiet_board(8);
    Alien a = ready_alien(2, 100.0, 150.0);
    a.vx = -1.0;
    b.aliens = {a};
    Draws d(b.rng_a, 200);
    finwhirl::remove_alien(b, 0);

    std::vector<Particle> want;
    const int32_t debris = static_cast<int32_t>(d.next() & 1);
    // Debris uses up draws but adds nothing to the expected particles, so its draws are just
    // stepped over.
    d.at += 4 * static_cast<size_t>(debris);
    const int32_t blasts = d.below(3);
    for (int32_t r = 0; r < blasts; ++r) {
        // The wide blast covers offsets 20 to 69 and the narrow one 40 to 69. There is room here,
        // so each particle also draws a life of 50 to 249.
        for (const int32_t spread : {50, 30}) {
            const int32_t t = d.below(3);
            const int32_t dy = d.below(static_cast<uint32_t>(spread));
            const int32_t dx = d.below(static_cast<uint32_t>(spread));
            const int32_t off = spread == 50 ? 20 : 40;
            want.push_back(Particle{t + 3, 0, 0, 0, d.below(200) + 50, 100 + off + dx, 150 + off + dy});
        }
    }
    const int32_t smoke = static_cast<int32_t>(d.next() & 1);
    for (int32_t r = 0; r < smoke; ++r) {
        for (const int32_t spread : {50, 30}) {
            // Smoke takes its kind, 6 or 7, from the low bit, whereas blasts take 3 to 5 by
            // remainder. All blasts are drawn before any smoke.
            const uint32_t u = d.next();
            const int32_t dy = d.below(static_cast<uint32_t>(spread));
            const int32_t dx = d.below(static_cast<uint32_t>(spread));
            const int32_t off = spread == 50 ? 20 : 40;
            want.push_back(Particle{6 + static_cast<int32_t>(u & 1), 0, 0, 0, d.below(200) + 50,
                                    100 + off + dx, 150 + off + dy});
        }
    }
    EXPECT_EQ(b.particles, want);
    EXPECT_EQ(b.rng_a, advanced(mt_seed(8), d.at));
    ASSERT_EQ(b.death_anims.size(), 1u);
    EXPECT_EQ(b.death_anims[0].facing_right, 0);
}

// --- The projectile pass ------------------------------------------------------------------

TEST(ProjectilePass, StrikeHitHurtsAndCanDefeatTheAlien) {
    // A hit costs 15 health. Starting at 40 leaves 25, while 15 reaches exactly 0, which already
    // counts as defeat.
    for (const double health : {40.0, 15.0}) {
        Board b = quiet_board();
        Alien a = ready_alien(1, 200.0, 100.0);
        a.health = health;
        b.aliens = {a};
        b.aliens_present = true;
        b.projectiles = {strike_at(255.0, 155.0, 0)};
        finwhirl::projectile_pass(b);
        ASSERT_EQ(b.projectiles.size(), 1u) << "the strike bounces off and stays";
        EXPECT_EQ(b.projectiles[0].spent, 1);
        ASSERT_FALSE(b.sounds.empty());
        EXPECT_EQ(b.sounds[0].sound, 44);
        if (health > 15.0) {
            ASSERT_EQ(b.aliens.size(), 1u);
            EXPECT_EQ(b.aliens[0].health, 25.0);
        } else {
            EXPECT_TRUE(b.aliens.empty());
            ASSERT_EQ(b.death_anims.size(), 1u);
            // The removal starts the countdown at 125, and the same pass then steps it once.
            EXPECT_EQ(b.death_anims[0].countdown, 124);
            // The strike is still flying: the attack is not over yet.
            EXPECT_NE(b.music_cue, MusicCue::AliensGone);
        }
    }
}

TEST(ProjectilePass, KillingStrikeDoesNotMakeThePassSkipAProjectile) {
    // Strike 0 flies at alien 0 from afar; strike 1 hits and defeats alien 0,
    // whose removal takes strike 0 along. Strike 2 must still be stepped in
    // this pass, exactly once.
    Board b = quiet_board();
    Alien a = ready_alien(1, 200.0, 100.0);
    a.health = 10.0;
    b.aliens = {a, ready_alien(2, 400.0, 300.0)};
    Projectile far = strike_at(10.0, 300.0, 0);
    Projectile hit = strike_at(255.0, 155.0, 0);
    Projectile third = strike_at(100.0, 60.0, 1);
    // The launch counter serves as a step counter, as arrival does for aliens: 14 afterwards means
    // exactly one step.
    third.launch = 15;
    b.projectiles = {far, hit, third};
    finwhirl::projectile_pass(b);
    ASSERT_EQ(b.aliens.size(), 1u);
    // Two entries disappear from the front of the indexing at once: alien 0, and strike 0 before
    // the current strike. The hitting strike moves from 1 to 0 and the third from 2 to 1, so a
    // loop that simply went on to index 2 would miss it.
    ASSERT_EQ(b.projectiles.size(), 2u);
    EXPECT_EQ(b.projectiles[0].spent, 1);
    EXPECT_EQ(b.projectiles[1].target, 0u) << "still aimed at the same alien";
    EXPECT_EQ(b.projectiles[1].launch, 14);
}

TEST(ProjectilePass, LeavingStrikeEndsTheAttackWhenItWasTheLast) {
    Board b = quiet_board();
    Projectile gone = strike_at(600.0, 200.0, 0);
    gone.target.reset();
    gone.spent = 1;
    b.projectiles = {gone};
    finwhirl::projectile_pass(b);
    EXPECT_TRUE(b.projectiles.empty());
    // A strike leaves silently and without a burst, unlike a missile that loses its fish.
    EXPECT_TRUE(b.sounds.empty());
    EXPECT_TRUE(b.particles.empty());
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    EXPECT_EQ(b.click_cooldown, 36);
}

TEST(ProjectilePass, AStillStrikeLeavesSoTheNextAttackCanCome) {
    // A strike that bounced straight off leaves (0, 0): without steering its
    // speed never changes again. It leaves in the next pass and the attack
    // ends; the countdown to the next attack then runs again.
    Board b = quiet_board();
    Alien a = ready_alien(1, 200.0, 100.0);
    a.health = 15.0;
    b.aliens = {a};
    Projectile s = strike_at(255.0, 155.0, 0);
    s.vy = 0.2;
    b.projectiles = {s};
    finwhirl::projectile_pass(b);
    ASSERT_EQ(b.projectiles.size(), 1u);
    EXPECT_EQ(b.projectiles[0].vx, 0.0);
    EXPECT_EQ(b.projectiles[0].vy, 0.0);
    EXPECT_TRUE(b.aliens.empty());
    finwhirl::projectile_pass(b);
    EXPECT_TRUE(b.projectiles.empty());
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);

    // A strike whose alien index names no alien, without speed, leaves too.
    Board c = quiet_board();
    c.aliens = {ready_alien(1, 200.0, 100.0)};
    // Index 4 is past the end of a list of one alien, so the pass has to check it before looking
    // up the alien.
    c.projectiles = {strike_at(300.0, 300.0, 4)};
    finwhirl::projectile_pass(c);
    EXPECT_TRUE(c.projectiles.empty());
}

TEST(ProjectilePass, MissileTrailDrawsEvenWithoutRoom) {
    for (const bool full : {false, true}) {
        int trails = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            Board b = quiet_board(seed);
            if (full) fill_particles(b);
            Creature fish = fish_at(400, 300);
            fish.targeted = 1;
            fish.target_serial = 9;
            b.guppies = {fish};
            Projectile m = missile_at(100.0, 100.0, 9);
            m.vx = 1.6;
            m.vy = -1.0;
            b.projectiles = {m};
            // Four draws are the longest path: the one in three chance, two offsets and a life.
            Draws d(b.rng_a, 4);
            finwhirl::projectile_pass(b);
            ASSERT_EQ(b.projectiles.size(), 1u);
            const Projectile& after = b.projectiles[0];
            if (d.below(3) == 0) {
                ++trails;
                // The horizontal offset is drawn first here, the reverse of the bursts.
                const int32_t dx = d.below(5);
                const int32_t dy = d.below(5);
                if (!full) {
                    ASSERT_EQ(b.particles.size(), 1u);
                    // vx 1.8, vy -0.8 after the steering: trunc 1 and 0.
                    EXPECT_EQ(b.particles[0].kind, 8);
                    // The puff lies 20 behind the missile for each whole unit of speed. A vx of
                    // 1.8 counts as 1 and gives -20; a vy of -0.8 counts as 0, so y gets no shift.
                    EXPECT_EQ(b.particles[0].x, after.box_x + dx - 20 + 17);
                    EXPECT_EQ(b.particles[0].y, after.box_y + dy + 17);
                    EXPECT_EQ(b.particles[0].life, d.below(200) + 50);
                }
            }
            if (full) {
                EXPECT_EQ(b.particles.size(), 20u);
            }
            EXPECT_EQ(b.rng_a, advanced(mt_seed(seed), d.at)) << seed;
        }
        // Makes sure that at least one of the twelve seeds took the trail branch, or its checks
        // would never have run.
        EXPECT_GT(trails, 0);
    }
}

TEST(ProjectilePass, MissileWithoutItsFishExplodes) {
    Board b = quiet_board(3);
    Creature freed = fish_at(400, 300);
    freed.targeted = 1;
    freed.target_serial = 4;  // marked by another missile
    b.guppies = {freed};
    Projectile m = missile_at(100.0, 100.0, 9);
    b.projectiles = {m, missile_at(300.0, 300.0, 4)};
    Draws d(b.rng_a, 40);
    finwhirl::projectile_pass(b);
    ASSERT_EQ(b.projectiles.size(), 1u);
    EXPECT_EQ(b.projectiles[0].serial, 4);
    // The mark belongs to serial 4, so the end of missile 9 must not release the fish.
    EXPECT_EQ(b.guppies[0].targeted, 1);
    ASSERT_FALSE(b.sounds.empty());
    EXPECT_EQ(b.sounds[0].sound, 23);
    // The burst: two to four blast particles around the missile's box.
    const int32_t n = d.below(3) + 2;
    // A lower bound, because the surviving missile is stepped later in the pass and may add a
    // trail puff. The burst comes first, so its particles are at the front.
    ASSERT_GE(b.particles.size(), static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t t = d.below(3);
        const int32_t dy = d.below(30);
        const int32_t dx = d.below(30);
        const int32_t life = d.below(200) + 50;
        EXPECT_EQ(b.particles[static_cast<size_t>(k)], (Particle{t + 3, 0, 0, 0, life, 90 + dx, 90 + dy}));
    }
}

TEST(ProjectilePass, MissileHitKillsTheFish) {
    for (const bool carnivore : {false, true}) {
        Board b = quiet_board();
        b.tank = 1;
        b.level = 3;
        Creature fish = fish_at(200, 200, carnivore ? 1 : 0, carnivore ? 5 : 0);
        // Mark and serial must match the missile below, or it would explode without killing the
        // fish.
        fish.targeted = 1;
        fish.target_serial = 6;
        fish.vy = 1.0;
        Creature other = fish_at(20, 100);
        if (carnivore) {
            b.carnivores = {fish};
            b.guppies = {other};
        } else {
            b.guppies = {other, fish};
        }
        b.projectiles = {missile_at(175.0, 175.0, 6)};
        finwhirl::projectile_pass(b);

        EXPECT_TRUE(b.projectiles.empty());
        EXPECT_TRUE(b.carnivores.empty());
        ASSERT_EQ(b.guppies.size(), 1u);
        EXPECT_EQ(b.guppies[0].box_x, 20);
        ASSERT_EQ(b.corpses.size(), 1u);
        // Built from the local copy, which the pass never touches. One corpse_step is added
        // because the pass steps the new corpse in the same tick.
        finwhirl::Corpse want = finwhirl::fish_corpse(fish);
        finwhirl::corpse_step(want);
        EXPECT_EQ(b.corpses[0], want);
        ASSERT_GE(b.sounds.size(), 2u);
        EXPECT_EQ(b.sounds[0].sound, 13);
        EXPECT_EQ(b.sounds[1].sound, 23);
        // A carnivore lost to a missile brings the same first hint as one lost to a bite; a guppy
        // brings none.
        EXPECT_EQ(b.hint_line.hint_id, carnivore ? 27 : -1);
        EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    }
}

TEST(ProjectilePass, MissileOfAFishBittenInTheSameTickExpires) {
    Board b = quiet_board();
    b.aliens = {ready_alien(1, 200.0, 150.0), gunner()};
    Creature fish = fish_at(240, 190);
    fish.targeted = 1;
    fish.target_serial = 2;
    b.guppies = {fish, fish_at(10, 100)};
    // Marked for another missile, so the surviving guppy is no target for a volley.
    b.guppies[1].targeted = 1;
    b.guppies[1].target_serial = 3;
    // Keeps the second alien from firing, so the only projectile is the one placed below.
    b.aliens[1].shot_clock = 0;
    b.projectiles = {missile_at(500.0, 100.0, 2)};
    finwhirl::alien_pass(b);
    EXPECT_EQ(b.guppies.size(), 1u);
    // Runs after the alien pass, when the fish with serial 2 is already eaten. The missile finds
    // no match and has to explode rather than use a stale fish.
    finwhirl::projectile_pass(b);
    EXPECT_TRUE(b.projectiles.empty());
    // The sounds of both passes collect in one list, so the explosion is looked up at its end.
    EXPECT_EQ(b.sounds.back().sound, 23);
}

}  // namespace
