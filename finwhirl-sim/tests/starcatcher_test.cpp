/*
 * Checks how a starcatcher advances by one tick and how the board's pass applies the outcome. The
 * step tests place a record, call starcatcher_step with an attack flag, a coin list and a
 * generator, then read the changed record and the returned result. Random draws are part of the
 * checked behaviour: where they matter, the generator left behind is compared with a copy advanced
 * by an exact count. The pass tests run starcatcher_pass on a Board and check what a result turns
 * into: a star replaced by a new coin, a corpse, a sound or a hint.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "coins.hpp"
#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/starcatcher.hpp"
#include "passes.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;
using vexo::MersenneTwister;

// A starcatcher on the sand, done splashing, that keeps its cruise.
StarcatcherRec sc_at(double x, double y, int32_t hunger) {
    StarcatcherRec s;
    s.x = x;
    s.y = y;
    // Movement is divided by speed, so a vx of 0.5 shifts x by 0.5 / 2.5 = 0.2 in one tick.
    s.speed = 2.5;
    s.hunger = hunger;
    s.splash = 0;
    // 99 lies outside the choices 0 to 8, which overwrite cruise, so a cruise set by a test stays
    // as it is.
    s.wander = 99;
    // Has to follow the writes to x and y, so that the box fields match the new place.
    refresh_box(s);
    return s;
}

using finwhirl::testing::coin_at;

// ---- starcatcher_step ----

TEST(StarcatcherStep, HungerFallsOutsideAttacksAndStarvingKills) {
    // Hunger drops by one before the other checks look at it, unless an attack holds it. A gulp
    // starts when hunger arrives at 304 by falling (305 to 304), not when it merely stands there.
    // Death is judged on the value after the fall, so 1 starves outside an attack and survives
    // during one, while 0 dies either way. The fall stops at -1000.
    const struct {
        const char* name;
        int32_t hunger;
        bool attack;
        int32_t ehunger;
        bool died;
        int32_t gulp;
    } cases[] = {
        {"falls", 1000, false, 999, false, 0},
        {"holds during an attack", 1000, true, 1000, false, 0},
        {"gulps at 304", 305, false, 304, false, 1},
        {"no gulp while holding at 304", 304, true, 304, false, 0},
        {"starves at 0", 1, false, 0, true, 0},
        {"holds but survives", 1, true, 1, false, 0},
        {"starved dies even during an attack", 0, true, 0, true, 0},
        {"held at -1000", -1000, false, -1000, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarcatcherRec s = sc_at(200, 359, c.hunger);
        MersenneTwister g = mt_seed(1);
        // The empty coin list keeps eating and chasing out, so a change in hunger can come from
        // the fall alone.
        const StarcatcherResult r = starcatcher_step(s, c.attack, {}, g);
        EXPECT_EQ(s.hunger, c.ehunger);
        EXPECT_EQ(r.died, c.died);
        EXPECT_EQ(s.gulp, c.gulp);
        EXPECT_EQ(s.gulp_up, c.gulp);
    }
}

// gulp_up gives the direction. Going up, the counter runs from 1 to 5 and then drops straight to
// 0; going down, it counts 5, 4, 3, 2, 1, 0. At 0 it rests. A hunger of 2000 stays far above 304
// for the six ticks, so no new gulp starts in between.
TEST(StarcatcherStep, GulpCountsUpToFiveAndBackOrDownToZero) {
    MersenneTwister g = mt_seed(1);
    StarcatcherRec up = sc_at(200, 359, 2000);
    up.gulp = 1;
    up.gulp_up = 1;
    StarcatcherRec down = sc_at(200, 359, 2000);
    down.gulp = 5;
    std::vector<int32_t> ups, downs;
    for (int i = 0; i < 6; ++i) {
        starcatcher_step(up, false, {}, g);
        starcatcher_step(down, false, {}, g);
        ups.push_back(up.gulp);
        downs.push_back(down.gulp);
    }
    EXPECT_EQ(ups, (std::vector<int32_t>{2, 3, 4, 5, 0, 0}));
    EXPECT_EQ(downs, (std::vector<int32_t>{4, 3, 2, 1, 0, 0}));
}

// Eating is decided on the hunger after the fall: 901 becomes 900 and refuses, 900 becomes 899 and
// eats. A star adds 900 with a ceiling of 1300, so 350 gives 1250 while 899 gives 1300 rather than
// 1799. At 300 or less the meal also starts a gulp at 5 that counts down, except when a gulp is
// already running: the one at 3 going up simply moves on to 4.
TEST(StarcatcherStep, EatsAStarInItsMouthByHunger) {
    // The mouth is at (240, 399); a star at (204, 363) lies right on it.
    const struct {
        const char* name;
        int32_t hunger;  // before this tick's fall
        int32_t gulp;
        uint8_t gulp_up;
        bool ate;
        int32_t ehunger, egulp;
        uint8_t egulp_up;
    } cases[] = {
        {"full ignores it", 950, 0, 0, false, 949, 0, 0},
        {"just full ignores it", 901, 0, 0, false, 900, 0, 0},
        {"just hungry eats", 900, 0, 0, true, 1300, 0, 0},
        {"350 becomes 1250", 351, 0, 0, true, 1250, 0, 0},
        {"at 301 tops up from the smaller", 302, 0, 0, true, 1201, 0, 0},
        {"below 301 gulps", 301, 0, 0, true, 1200, 5, 0},
        {"starving gulps", 11, 0, 0, true, 910, 5, 0},
        {"a running gulp goes on", 101, 3, 1, true, 1000, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarcatcherRec s = sc_at(200, 359, c.hunger);
        s.gulp = c.gulp;
        s.gulp_up = c.gulp_up;
        MersenneTwister g = mt_seed(1);
        // The kind 1 coin shares the star's place and comes first, so it would be picked if the
        // kind were not checked.
        const StarcatcherResult r = starcatcher_step(s, false, {coin_at(1, 204, 363), coin_at(3, 204, 363)}, g);
        EXPECT_EQ(r.ate, c.ate);
        if (c.ate) {
            // The result's coin is an index into the list as passed, here 1, because the skipped
            // kind 1 coin still counts. The drop point lies 5 to the right of the starcatcher's
            // position and 12 above it: 200 + 5 and 359 - 12.
            EXPECT_EQ(r.coin, 1u);
            EXPECT_EQ(r.drop, IPoint(205, 347));
        }
        EXPECT_EQ(s.hunger, c.ehunger);
        EXPECT_EQ(s.gulp, c.egulp);
        EXPECT_EQ(s.gulp_up, c.egulp_up);
        EXPECT_FALSE(r.died);
    }
}

// Kinds 3, 10 and 18 are edible unless already collected. The catch box excludes its edges: with
// the starcatcher at (200, 359), a star's x must lie strictly between 184 and 224 and its y
// strictly between 333 and 383. Measured from the star position on the mouth, (204, 363), that is
// 20 to either side, 30 upwards and 20 downwards.
TEST(StarcatcherStep, WhatCountsAsAStarAndTheCatchBox) {
    auto collected = [](Coin c) {
        c.collected = 1;
        return c;
    };
    const struct {
        const char* name;
        Coin coin;
        bool ate;
    } cases[] = {
        {"kind 3", coin_at(3, 204, 363), true},
        {"kind 10", coin_at(10, 204, 363), true},
        {"kind 18", coin_at(18, 204, 363), true},
        {"kind 1", coin_at(1, 204, 363), false},
        {"kind 5", coin_at(5, 204, 363), false},
        {"collected", collected(coin_at(3, 204, 363)), false},
        {"left edge", coin_at(3, 224, 363), false},
        {"inside left", coin_at(3, 223, 363), true},
        {"right edge", coin_at(3, 184, 363), false},
        {"inside right", coin_at(3, 185, 363), true},
        {"top edge", coin_at(3, 204, 383), false},
        {"inside top", coin_at(3, 204, 382), true},
        {"bottom edge", coin_at(3, 204, 333), false},
        {"inside bottom", coin_at(3, 204, 334), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarcatcherRec s = sc_at(200, 359, 500);
        // Steering waits until this timer has reached 5. Starting at 0 keeps the starcatcher from
        // being pushed towards the star, so the edge cases measure the catch box with it standing
        // still.
        s.steer_timer = 0;
        MersenneTwister g = mt_seed(1);
        EXPECT_EQ(starcatcher_step(s, false, {c.coin}, g).ate, c.ate);
    }
}

TEST(StarcatcherStep, ChasesTheEarlierOfTwoEqualStarsButEatsTheFirstInReach) {
    // Two stars 200 to each side: the earlier one in the list is chased.
    for (const bool left_first : {true, false}) {
        StarcatcherRec s = sc_at(200, 359, 500);
        MersenneTwister g = mt_seed(1);
        const Coin left = coin_at(3, 4, 363);
        const Coin right = coin_at(3, 404, 363);
        starcatcher_step(s, false, left_first ? std::vector<Coin>{left, right} : std::vector<Coin>{right, left}, g);
        // The sign of vx tells which star was chased. Both are equally far, so a later star must
        // be strictly nearer to replace an earlier one.
        EXPECT_EQ(s.vx, left_first ? -1.8 : 1.8);
    }
    // The nearest star (index 1) is steered at; the first one inside the
    // catch box (index 0) is eaten.
    StarcatcherRec s = sc_at(200, 359, 500);
    MersenneTwister g = mt_seed(1);
    // The star at (186, 340) is inside the catch box but 18 left of and 23 above the mouth.
    // Chasing it would give an offset of 240 - 186 = 54 and a push of -1.8. The second star has
    // offset 36, where there is no push, so vx staying 0 proves that the nearest one was used for
    // steering.
    const StarcatcherResult r = starcatcher_step(s, false, {coin_at(10, 186, 340), coin_at(3, 204, 363)}, g);
    EXPECT_TRUE(r.ate);
    EXPECT_EQ(r.coin, 0u);
    EXPECT_EQ(s.vx, 0.0);  // right over the nearest: no steering
}

// An offset of 47 or more pushes left by 1.8, 37 to 46 by 1.0, 36 not at all, 26 to 35 right by
// 1.0, and 25 or less by 1.8. Hungry pushes are 2.5 and 1.2. The speed limit (4.5 and 1.5, hungry
// 6.0 and 2.5) is compared before the push is added, so a result may exceed it: -4.4 becomes -6.2,
// while -4.5 stays.
TEST(StarcatcherStep, SteersByBandsHarderWhenHungry) {
    // offset = (x + 40) - the star's box_x.
    const struct {
        double offset, vx;
        bool hungry;
        double expected;
    } cases[] = {
        {47, 0.0, false, -1.8},  {47, -4.4, false, -6.2}, {47, -4.5, false, -4.5},
        {47, -5.9, true, -8.4},  {47, -6.0, true, -6.0},  {46, 0.0, false, -1.0},
        {46, -1.5, false, -1.5}, {46, -2.4, true, -3.6},  {37, 0.0, true, -1.2},
        {36, 0.5, false, 0.5},   {35, 0.0, false, 1.0},   {35, 1.5, false, 1.5},
        {26, 2.4, true, 3.6},    {26, 2.5, true, 2.5},    {25, 0.0, false, 1.8},
        {25, 4.5, false, 4.5},   {25, 5.9, true, 8.4},    {10, 6.0, true, 6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.vx) + (c.hungry ? " hungry" : ""));
        const int32_t cx = 300;
        // Solves the offset formula for x: x + 40 - cx gives back the offset. Hunger 301 falls to
        // 300, which counts as hungry, and 302 falls to 301, which does not. The star at y 100 is
        // far above the catch box, so it can be chased but not eaten.
        StarcatcherRec s = sc_at(cx + c.offset - 40, 359, c.hungry ? 301 : 302);
        s.vx = c.vx;
        s.steer_timer = 5;
        MersenneTwister g = mt_seed(1);
        starcatcher_step(s, false, {coin_at(3, cx, 100)}, g);
        EXPECT_DOUBLE_EQ(s.vx, c.expected);
        // Steering clears the timer and the same tick counts it up again, hence 1. This happens
        // even at offset 36, where no push is given.
        EXPECT_EQ(s.steer_timer, 1);
    }
    // Not before the timer has reached 5.
    StarcatcherRec s = sc_at(200, 359, 500);
    s.steer_timer = 4;
    MersenneTwister g = mt_seed(1);
    // The offset of 220 would earn a push of -1.8. The timer is compared before it is counted, so
    // the tick that brings it to 5 still does not steer.
    starcatcher_step(s, false, {coin_at(3, 20, 100)}, g);
    EXPECT_EQ(s.vx, 0.0);
    EXPECT_EQ(s.steer_timer, 5);
}

TEST(StarcatcherStep, WandersByItsChoiceAndEases) {
    const double cruise[] = {0.0, -0.5, 0.5, -1.0, 1.0, 0.0, 0.0, -2.5, 2.5};
    // From 0.05: down only when it stays at or above the target; up in any case.
    const double eased[] = {0.05, -0.05, 0.15, -0.05, 0.15, 0.05, 0.05, -0.05, 0.15};
    for (int32_t w = 0; w < 9; ++w) {
        StarcatcherRec s = sc_at(200, 359, 1000);
        s.wander = w;
        // 7.0 belongs to none of the nine choices, so a choice that failed to set cruise would
        // show up.
        s.cruise = 7.0;
        // Easing moves vx by 0.1 per tick. With a target of 0, 0.05 - 0.1 would fall below it, so
        // vx stays; with a target of -0.5 it goes to -0.05.
        s.vx = 0.05;
        MersenneTwister g = mt_seed(1);
        starcatcher_step(s, false, {}, g);
        EXPECT_EQ(s.cruise, cruise[w]) << w;
        EXPECT_DOUBLE_EQ(s.vx, eased[w]) << w;
    }
    // A starcatcher that searches in vain wanders in the same tick.
    StarcatcherRec s = sc_at(200, 359, 500);
    s.wander = 4;
    MersenneTwister g = mt_seed(1);
    starcatcher_step(s, false, {coin_at(1, 200, 359)}, g);
    EXPECT_EQ(s.cruise, 1.0);
    EXPECT_DOUBLE_EQ(s.vx, 0.1);
}

// A chance of one in ten is drawn when the wander timer passes 20 or when x is at most 10 or at
// least 540, and a second draw below 9 picks the choice if the first gave 0. The timer then
// restarts at 0. Away from the walls with a lower timer, no draw is taken at all.
TEST(StarcatcherStep, ChancesOfANewChoice) {
    // Tries seeds upwards until the first draw wins the one in ten chance, so the cases that draw
    // take both draws and get a known choice.
    const MersenneTwister lucky = [] {
        for (uint32_t seed = 1;; ++seed) {
            if (raw_draws(mt_seed(seed), 1)[0] % 10 == 0) return mt_seed(seed);
        }
    }();
    const int32_t choice = static_cast<int32_t>(raw_draws(lucky, 2)[1] % 9);
    const struct {
        const char* name;
        double x;
        int32_t wander_timer;
        size_t draws;
        int32_t etimer;
    } cases[] = {
        {"quiet", 200, 3, 0, 4},       {"timer past 20", 200, 20, 2, 0},
        {"at the left wall", 10, 0, 2, 0}, {"at the right wall", 540, 0, 2, 0},
        {"near the right wall", 539, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarcatcherRec s = sc_at(c.x, 359, 1000);
        s.wander_timer = c.wander_timer;
        MersenneTwister g = lucky;
        starcatcher_step(s, false, {}, g);
        EXPECT_EQ(g, advanced(lucky, c.draws));
        EXPECT_EQ(s.wander, c.draws ? choice : 99);
        EXPECT_EQ(s.wander_timer, c.etimer);
    }
    // Standing at x 10 it draws a chance in every tick.
    StarcatcherRec s = sc_at(10, 359, 1000);
    s.wander = 0;
    MersenneTwister g = mt_seed(5);
    MersenneTwister ref = mt_seed(5);
    for (int i = 0; i < 30; ++i) {
        starcatcher_step(s, false, {}, g);
        // The reference takes its second draw just when the first gave 0, as the step does. One
        // draw too many or too few would shift the tick at fault and those after it.
        if (vexo::mt_next_below(ref, 10) == 0) vexo::mt_next_below(ref, 9);
        ASSERT_EQ(g, ref) << i;
        ASSERT_EQ(s.wander_timer, 0);
        // A won chance may set it moving away from the wall, which would end the draw in every
        // tick. Putting x, vx and wander back keeps the condition alive for all 30 ticks.
        s.x = 10.0;
        s.vx = 0.0;
        s.wander = 0;
    }
}

// Follows a fresh starcatcher through its whole splash, predicting the number of draws first and
// comparing the generator afterwards.
TEST(StarcatcherStep, DropsInWithItsSplashDrawsAndSettlesOnTheSand) {
    MersenneTwister g = mt_seed(2024);
    StarcatcherRec s = starcatcher_new(g);
    s.wander = 0;  // stands still, away from the walls
    ASSERT_GT(s.x, 15.0);
    ASSERT_LT(s.x, 535.0);

    // Reference: a wandering chance at ticks 21 and 42, then the splash draw
    // (below 8 while the splash is 36 or more, else below 5; two more on 0).
    const MersenneTwister start = g;
    // 200 is ample: 45 ticks take at most three splash draws each, plus two wandering chances of
    // at most two draws.
    const auto d = raw_draws(start, 200);
    size_t k = 0;
    for (int32_t t = 1; t <= 45; ++t) {
        // The wandering chance has to come before the splash draw within a tick, since both read
        // from the same sequence.
        if (t % 21 == 0 && d[k++] % 10 == 0) ++k;
        // The splash value before this tick's countdown: 45 at tick 1, 36 at tick 10 and 35 at
        // tick 11, where the chance changes from one in eight to one in five.
        const int32_t splash = 46 - t;
        if (d[k++] % (splash >= 36 ? 8u : 5u) == 0) k += 2;
    }
    for (int32_t t = 1; t <= 45; ++t) {
        starcatcher_step(s, false, {}, g);
        ASSERT_EQ(s.splash, 45 - t);
        if (t < 10) {
            ASSERT_LT(s.y, 95.0);  // not held at the top line while it splashes
        }
    }
    EXPECT_EQ(g, advanced(start, k));

    // It sinks to 359 and stays.
    for (int t = 0; t < 60; ++t) starcatcher_step(s, false, {}, g);
    // The fall ends exactly on 359 with vy cleared, so a starcatcher at rest there has no vertical
    // motion left.
    EXPECT_EQ(s.y, 359.0);
    EXPECT_EQ(s.vy, 0.0);
    EXPECT_EQ(s.box_y, 359);
}

// The chance looks at the splash before it is counted down: 36 still uses below 8 and 35 already
// uses below 5. A draw of 0 costs two more draws, making three. At 0 nothing is drawn and the
// countdown stays at 0.
TEST(StarcatcherStep, SplashDrawsByItsCountdown) {
    // First raw draws that tell below(8) from below(5).
    auto where = [](bool by8, bool by5) {
        for (uint32_t seed = 1;; ++seed) {
            const uint32_t d = raw_draws(mt_seed(seed), 1)[0];
            if ((d % 8 == 0) == by8 && (d % 5 == 0) == by5) return mt_seed(seed);
        }
    };
    const struct {
        int32_t splash;
        bool by8, by5;
        size_t draws;
    } cases[] = {
        {45, true, false, 3}, {36, true, false, 3}, {36, false, true, 1},
        {35, false, true, 3}, {35, true, false, 1}, {1, false, true, 3},
        {0, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.splash) + (c.by8 ? " 0 mod 8" : "") + (c.by5 ? " 0 mod 5" : ""));
        const MersenneTwister start = where(c.by8, c.by5);
        StarcatcherRec s = sc_at(200, 359, 1000);
        s.splash = c.splash;
        MersenneTwister g = start;
        starcatcher_step(s, false, {}, g);
        EXPECT_EQ(g, advanced(start, c.draws));
        EXPECT_EQ(s.splash, c.splash > 0 ? c.splash - 1 : 0);
    }
}

// The splash counts down before the line is applied, so a value of 1 is already over and y 50 is
// lifted to 95, while a value of 2 leaves it at 50. The sinking comes after that: vy gains 0.4,
// which moves y by 0.4 / 2.5 = 0.16.
TEST(StarcatcherStep, TopLineOnlyOnceTheSplashIsOver) {
    const struct {
        int32_t splash;
        double y;
    } cases[] = {{0, 95.0 + 0.4 / 2.5}, {1, 95.0 + 0.4 / 2.5}, {2, 50.0 + 0.4 / 2.5}};
    for (const auto& c : cases) {
        StarcatcherRec s = sc_at(200, 50, 1000);
        s.splash = c.splash;
        MersenneTwister g = mt_seed(1);
        starcatcher_step(s, false, {}, g);
        EXPECT_DOUBLE_EQ(s.y, c.y) << c.splash;
    }
}

// From a speed of 1.0 in either direction the animation runs in a cycle of 20 with two steps per
// cell, below that in a cycle of 40 with four, so both cover cells 0 to 9. Moving right counts up,
// standing or moving left counts down. For instance 25 at full speed becomes 26 - 20 = 6, cell 3.
TEST(StarcatcherStep, EdgesSlowItDownAndTheAnimationSteps) {
    const struct {
        const char* name;
        double x, vx;
        int32_t anim;
        double evx;
        int32_t eanim, ecell;
    } cases[] = {
        {"right edge", 536, 0.5, 0, 0.4, 1, 0},
        {"right edge slow", 536, 0.1, 0, 0.1, 1, 0},
        {"left edge", 14, -0.5, 0, -0.4, 39, 9},
        {"fast right wraps at 20", 300, 1.5, 19, 1.5, 0, 0},
        {"fast right", 300, 1.0, 25, 1.0, 6, 3},
        {"fast left wraps", 300, -1.5, 0, -1.5, 19, 9},
        {"slow right", 300, 0.5, 39, 0.5, 0, 0},
        {"standing steps back", 300, 0.0, 0, 0.0, 39, 9},
        {"slow left", 300, -0.5, 20, -0.5, 19, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarcatcherRec s = sc_at(c.x, 359, 1000);
        s.vx = c.vx;
        // With cruise equal to vx there is nothing to ease towards, so a changed vx can come from
        // the edge alone.
        s.cruise = c.vx;
        s.anim = c.anim;
        MersenneTwister g = mt_seed(1);
        starcatcher_step(s, false, {}, g);
        EXPECT_DOUBLE_EQ(s.vx, c.evx);
        EXPECT_EQ(s.anim, c.eanim);
        EXPECT_EQ(s.cell, c.ecell);
        // The move uses the speed after the edge has slowed it: 536 + 0.4 / 2.5 = 536.16.
        EXPECT_DOUBLE_EQ(s.x, c.x + c.evx / 2.5);
    }
}

// ---- the pass ----

TEST(StarcatcherPass, EatenStarBecomesARisingCoinAtTheMouth) {
    Board b;
    b.tick = 10;
    b.rng_a = mt_seed(3);
    b.starcatchers = {sc_at(200, 359, 500)};
    // The star sits between two other coins, so the test also shows that the rest keep their order
    // and the new coin goes to the end.
    b.coins = {coin_at(1, 500, 100), coin_at(3, 204, 363), coin_at(2, 20, 100)};
    starcatcher_pass(b);

    Coin made;
    made.x = 205.0;
    made.y = 347.0;
    made.box_x = 205;
    made.box_y = 347;
    made.factor = 1.5;
    made.kind = 5;
    made.multiplier = 1;
    EXPECT_EQ(b.coins, (std::vector<Coin>{coin_at(1, 500, 100), coin_at(2, 20, 100), made}));
    EXPECT_EQ(b.starcatchers[0].hunger, 1300);
    // Sound 11 is let through and its guard slot remembers the current tick, 10.
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, 11}}));
    EXPECT_EQ(b.sound_guards[11], 10);

    // The made coin rises from the mouth.
    CoinOutcome out = coin_step(b.coins[2], false, false);
    EXPECT_EQ(out.code, CoinOutcome::Keep);
    EXPECT_LT(b.coins[2].y, 347.0);
}

TEST(StarcatcherPass, StarvedOnesLeaveACorpseAndTheOthersStepOn) {
    Board b;
    b.tick = 10;
    b.rng_a = mt_seed(4);
    b.aliens.push_back(Alien{});  // an attack: hunger holds
    b.starcatchers = {sc_at(100, 300, 0), sc_at(200, 359, 0), sc_at(300, 359, 700)};
    const MersenneTwister start = b.rng_a;

    // The same steps on copies tell where each ends.
    std::vector<StarcatcherRec> stepped = b.starcatchers;
    MersenneTwister g = start;
    // One generator runs through the copies in list order, as in the pass. The starved ones take
    // their full step too, so their draws count.
    for (StarcatcherRec& s : stepped) starcatcher_step(s, true, {}, g);

    starcatcher_pass(b);
    EXPECT_EQ(b.rng_a, g);
    ASSERT_EQ(b.starcatchers.size(), 1u);
    EXPECT_EQ(b.starcatchers[0], stepped[2]);
    EXPECT_EQ(b.starcatchers[0].hunger, 700);
    ASSERT_EQ(b.corpses.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        Corpse c = starcatcher_corpse(stepped[i]);
        // A corpse is made from the record after its last step and is itself stepped once within
        // the same pass.
        corpse_step(c);
        EXPECT_EQ(b.corpses[i], c);
        EXPECT_EQ(b.corpses[i].kind, 8);
    }
    // The second death in the same tick is refused by the guard.
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, 13}}));
    EXPECT_EQ(b.hint_line.hint_id, -1);
}

// The count of deaths lives in the board, so the three hints come in turn and a fourth death
// brings none. Hunger 1 makes the new starcatcher starve in its first step.
TEST(StarcatcherPass, DeathHintsEscalateOnTankTwoLevelTwo) {
    for (const auto& [tank, level] : {std::pair{2, 2}, std::pair{2, 3}, std::pair{1, 2}}) {
        Board b;
        b.tank = tank;
        b.level = level;
        std::vector<int32_t> ids;
        for (int i = 0; i < 4; ++i) {
            b.starcatchers = {sc_at(200, 359, 1)};
            // Cleared before each pass, so that an id left from the previous death is not taken
            // for a new hint.
            b.hint_line.hint_id = -1;
            starcatcher_pass(b);
            ids.push_back(b.hint_line.hint_id);
        }
        if (tank == 2 && level == 2) {
            EXPECT_EQ(ids, (std::vector<int32_t>{34, 35, 36, -1}));
            EXPECT_EQ(b.hint_line.line_text, MSG_POTION_STARS);
        } else {
            EXPECT_EQ(ids, (std::vector<int32_t>{-1, -1, -1, -1}));
        }
    }
}

}  // namespace
