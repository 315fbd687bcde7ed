/*
 * Checks the per-tick rules for food, coins, corpses, particles and death animations by building
 * an object by hand, stepping it and comparing its fields with worked-out numbers. Tables cover
 * single ticks at the limits, and loops check that those ticks add up to the expected schedules.
 * Where a step draws random numbers, the test repeats the draws on a copy of the generator and
 * compares the final state too, so the number and order of draws are part of the rule.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "coins.hpp"
#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/shop.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// The speeds are non-zero although drift is left unset, so a step that applied them to an unthrown
// pellet would show up as a wrong position in the plain falling cases.
FoodPellet pellet_at(double x, double y) {
    FoodPellet p;
    p.x = x;
    p.y = y;
    p.vx = -3.0;
    p.vy = -2.0;
    p.anim_frames = 3;
    refresh_box(p);
    return p;
}

using finwhirl::testing::coin_at;

// ---- food_step ----

struct FoodCase {
    const char* name;
    FoodPellet before;
    FoodOutcome outcome;
    double x, y;
    int32_t linger;
};

// Works on a copy, so a table row states just its difference from pellet_at. The box is not
// refreshed afterwards, so changing x or y here would leave it stale.
FoodPellet with(FoodPellet p, void (*change)(FoodPellet&)) {
    change(p);
    return p;
}

// A thrown pellet's speed is eased before it is added: vx 3.0 becomes 2.95 and x goes from 100 to
// 102.95. A collected pellet covers a seventh of the way to (550, 30) per tick, and the box made
// by that same tick decides whether it banks: y 41 gives about 39.43, box 39, and banks, while 42
// gives about 40.29, box 40, and flies on.
TEST(FoodStep, OneTickByCase) {
    // The height limits are strict. From 409 the pellet would reach 410.5, so it is put back to
    // 410 with linger 15; from 408.5 it reaches exactly 410 and is still falling. A potion's limit
    // of 400 works the same way.
    const FoodCase cases[] = {
        {"falls 1.5", pellet_at(100, 200), FoodOutcome::Keep, 100, 201.5, 0},
        {"lands and lingers", pellet_at(100, 409), FoodOutcome::Keep, 100, 410, 15},
        {"exactly 410 still falls", pellet_at(100, 408.5), FoodOutcome::Keep, 100, 410, 0},
        {"lingering counts down",
         with(pellet_at(100, 410), [](FoodPellet& p) { p.linger = 5; }), FoodOutcome::Keep, 100, 410, 4},
        {"last lingering tick",
         with(pellet_at(100, 410), [](FoodPellet& p) { p.linger = 1; }), FoodOutcome::Remove, 100, 410, 0},
        {"potion bursts past 400",
         with(pellet_at(100, 399), [](FoodPellet& p) { p.quality = 3; }), FoodOutcome::Burst, 100, 400.5, 0},
        {"potion at 400 keeps falling",
         with(pellet_at(100, 398.5), [](FoodPellet& p) { p.quality = 3; }), FoodOutcome::Keep, 100, 400, 0},
        {"collectable pellet leaves at the floor",
         with(pellet_at(100, 409), [](FoodPellet& p) { p.origin = 2; }), FoodOutcome::Remove, 100, 410.5, 0},
        {"rises fast far below the line",
         with(pellet_at(100, 300), [](FoodPellet& p) { p.rises = 1; }), FoodOutcome::Keep, 100, 292, 0},
        {"rises 2.5 from 135",
         with(pellet_at(100, 135), [](FoodPellet& p) { p.rises = 1; }), FoodOutcome::Keep, 100, 132.5, 0},
        {"rises 1.5 from 130",
         with(pellet_at(100, 134.5), [](FoodPellet& p) { p.rises = 1; }), FoodOutcome::Keep, 100, 133, 0},
        {"rises 1.0 from 125",
         with(pellet_at(100, 125), [](FoodPellet& p) { p.rises = 1; }), FoodOutcome::Keep, 100, 124, 0},
        {"rises 0.5 from 120",
         with(pellet_at(100, 120), [](FoodPellet& p) { p.rises = 1; }), FoodOutcome::Keep, 100, 119.5, 0},
        {"above the line turns to sinking without moving",
         with(pellet_at(100, 119.5), [](FoodPellet& p) { p.rises = 1; }), FoodOutcome::Keep, 100, 119.5, 0},
        {"risen sinks",
         with(pellet_at(100, 119.5), [](FoodPellet& p) { p.rises = p.risen = 1; }), FoodOutcome::Keep, 100, 121,
         0},
        {"thrown right drifts and rises",
         with(pellet_at(100, 200), [](FoodPellet& p) { p.drift = 2; p.vx = 3.0; }), FoodOutcome::Keep,
         100 + (3.0 - 0.05), 201.5 + (-2.0 + 0.05), 0},
        {"thrown left drifts",
         with(pellet_at(100, 200), [](FoodPellet& p) { p.drift = 1; }), FoodOutcome::Keep, 100 + (-3.0 + 0.05),
         201.5 + (-2.0 + 0.05), 0},
        {"thrown right held at 550",
         with(pellet_at(549, 200), [](FoodPellet& p) { p.drift = 2; p.vx = 3.0; p.vy = 0.0; }),
         FoodOutcome::Keep, 550, 201.5, 0},
        {"thrown left held at 20",
         with(pellet_at(21, 200), [](FoodPellet& p) { p.drift = 1; p.vy = 0.5; }), FoodOutcome::Keep, 20, 201.5,
         0},
        {"an unthrown pellet ignores its speeds", pellet_at(600, 200), FoodOutcome::Keep, 600, 201.5, 0},
        {"collected flies and is not yet home",
         with(pellet_at(200, 100), [](FoodPellet& p) { p.collected = 1; }), FoodOutcome::Keep,
         200 + (550 - 200) / 7.0, 100 + (30 - 100) / 7.0, 0},
        {"collected arrives when the new box is above 40",
         with(pellet_at(500, 41), [](FoodPellet& p) { p.collected = 1; }), FoodOutcome::Bank,
         500 + (550 - 500) / 7.0, 41 + (30 - 41) / 7.0, 0},
        {"collected not home while the new box is 40",
         with(pellet_at(500, 42), [](FoodPellet& p) { p.collected = 1; }), FoodOutcome::Keep,
         500 + (550 - 500) / 7.0, 42 + (30 - 42) / 7.0, 0},
    };
    for (const FoodCase& tc : cases) {
        FoodPellet p = tc.before;
        EXPECT_EQ(food_step(p), tc.outcome) << tc.name;
        EXPECT_DOUBLE_EQ(p.x, tc.x) << tc.name;
        EXPECT_DOUBLE_EQ(p.y, tc.y) << tc.name;
        EXPECT_EQ(p.linger, tc.linger) << tc.name;
        if (tc.outcome == FoodOutcome::Keep && tc.before.linger == 0) {
            EXPECT_EQ(p.box_x, whole_pixel(p.x)) << tc.name;
            EXPECT_EQ(p.box_y, whole_pixel(p.y)) << tc.name;
        }
    }
}

// Falling 1.5 a tick from 100, the pellet is at 409 after 206 ticks, and tick 207 would pass 410,
// so it lands with linger 15. Fifteen more ticks use that up, which gives 222.
TEST(FoodStep, PelletFallsLandsAndLeavesOnSchedule) {
    FoodPellet p = pellet_at(100, 100);
    p.quality = 1;
    p.edible_delay = 20;
    int landed = 0, removed = 0;
    for (int t = 1; t <= 300 && removed == 0; ++t) {
        const FoodOutcome r = food_step(p);
        if (t <= 20) {
            EXPECT_EQ(p.edible_delay, 20 - t);
        }
        if (landed == 0 && p.linger == 15) landed = t;
        if (r == FoodOutcome::Remove) removed = t;
    }
    EXPECT_EQ(landed, 207);
    EXPECT_EQ(removed, 222);
    EXPECT_EQ(p.y, 410.0);
}

// Ten counts belong to each frame, so three frames wrap after 30 steps and four after 40, well
// before the pellet can land.
TEST(FoodStep, AnimationWrapsByFrameCount) {
    for (int32_t frames : {3, 4}) {
        FoodPellet p = pellet_at(100, 100);
        p.anim_frames = frames;
        for (int t = 1; t < 10 * frames; ++t) {
            food_step(p);
            EXPECT_EQ(p.anim, t);
        }
        food_step(p);
        EXPECT_EQ(p.anim, 0) << frames;
    }
}

// Losing 0.05 a tick, vx 3.0 is used up after about 60 ticks and 88.5 pixels. From 300 the pellet
// stops near 388.5, while from 500 it meets the limit of 550 first.
TEST(FoodStep, ThrownPelletStopsDriftingOnceItsSpeedCrossesZero) {
    for (double start : {300.0, 500.0}) {
        FoodPellet p = pellet_at(start, 200);
        p.drift = 2;
        p.vx = 3.0;
        for (int t = 0; t < 100; ++t) {
            food_step(p);
            EXPECT_LE(p.x, 550.0);
        }
        EXPECT_LE(p.vx, 0.0);
        const double stopped = p.x;
        food_step(p);
        EXPECT_EQ(p.x, stopped);
    }
}

// ---- coin_step ----

struct CoinCase {
    const char* name;
    Coin before;
    // The flags passed to coin_step. They choose the floor wait: 20 ticks with neither, 150 when
    // patient, and 200 when slow, even if patient is set too.
    bool patient, slow;
    CoinOutcome outcome;
    double y;
    // count has two uses: ticks on the floor for ordinary coins, and steps lived for pearls and
    // rising text. vanish runs down from 5 once the floor wait is over.
    int32_t count, vanish, frame;
};

Coin coin_with(Coin c, void (*change)(Coin&)) {
    change(c);
    return c;
}

// A collected coin is judged by the box it had before the step, unlike a pellet: the one at 39
// banks at once. The amount is value times multiplier, as in 200 * 3 = 600 for kind 4. Collected
// is looked at before vanish, so a clicked coin flies off even on its last vanishing tick.
TEST(CoinStep, OneTickByCase) {
    // On the floor, count is raised first and then compared with the wait, so 19 becomes 20 and
    // starts the vanishing, or the explosion for kind 17. Text is also tested before it moves, so
    // a removed text keeps its y.
    const CoinCase cases[] = {
        {"falls 1.5", coin_at(1, 100, 200), false, false, {CoinOutcome::Keep, 0}, 201.5, 0, 0, 0},
        {"falls 0.8 when slow", coin_at(1, 100, 200), false, true, {CoinOutcome::Keep, 0}, 200.8, 0, 0, 0},
        {"lands at 370 and counts", coin_at(2, 100, 369), false, false, {CoinOutcome::Keep, 0}, 370, 1, 0, 0},
        {"floor wait 20 ends in vanishing",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.count = 19; }), false, false, {CoinOutcome::Keep, 0},
         370, 20, 5, 0},
        {"patient wait 150 not yet",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.count = 19; }), true, false, {CoinOutcome::Keep, 0}, 370,
         20, 0, 0},
        {"patient wait 150 reached",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.count = 149; }), true, false, {CoinOutcome::Keep, 0}, 370,
         150, 5, 0},
        {"slow wait 200 beats patient",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.count = 149; }), true, true, {CoinOutcome::Keep, 0}, 370,
         150, 0, 0},
        // A wait that shrank below the count (the slowing pet left) fires at once.
        {"wait already passed",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.count = 120; }), false, false, {CoinOutcome::Keep, 0},
         370, 121, 5, 0},
        {"explosive coin explodes at the end of its wait",
         coin_with(coin_at(17, 100, 370), [](Coin& c) { c.count = 19; }), false, false,
         {CoinOutcome::Explode, 0}, 370, 20, 0, 0},
        {"vanishing counts down",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.vanish = 3; }), false, false, {CoinOutcome::Keep, 0}, 370,
         0, 2, 0},
        {"last vanishing tick",
         coin_with(coin_at(2, 100, 370), [](Coin& c) { c.vanish = 1; }), false, false, {CoinOutcome::Remove, 0},
         370, 0, 0, 0},
        {"rising kind climbs", coin_at(5, 100, 300), false, false, {CoinOutcome::Keep, 0}, 292, 0, 0, 0},
        {"rising kind 18 climbs slowly near the line", coin_at(18, 100, 122), false, false, {CoinOutcome::Keep, 0},
         121.5, 0, 0, 0},
        {"rising kind stops above the line", coin_at(8, 100, 119), false, false, {CoinOutcome::Keep, 0}, 119, 0, 0,
         0},
        {"risen coin falls", coin_with(coin_at(14, 100, 119), [](Coin& c) { c.risen = 1; }), false, false,
         {CoinOutcome::Keep, 0}, 120.5, 0, 0, 0},
        {"text rises", coin_with(coin_at(16, 100, 200), [](Coin& c) { c.variant = 2; }), false, false,
         {CoinOutcome::Keep, 0}, 199, 1, 0, 0},
        {"text of variant 0 ends above 50", coin_with(coin_at(16, 100, 49.5), [](Coin& c) { c.variant = 0; }),
         false, false, {CoinOutcome::Remove, 0}, 49.5, 1, 0, 0},
        {"text of variant 1 goes on to -50", coin_with(coin_at(16, 100, 49.5), [](Coin& c) { c.variant = 1; }),
         false, false, {CoinOutcome::Keep, 0}, 48.5, 1, 0, 0},
        {"text of variant 3 ends at 51",
         coin_with(coin_at(16, 100, 200), [](Coin& c) { c.variant = 3; c.count = 50; }), false, false,
         {CoinOutcome::Remove, 0}, 200, 51, 0, 0},
        {"text ends past 100",
         coin_with(coin_at(16, 100, 200), [](Coin& c) { c.variant = 2; c.count = 100; }), false, false,
         {CoinOutcome::Remove, 0}, 200, 101, 0, 0},
        {"pearl stays", coin_with(coin_at(15, 100, 200), [](Coin& c) { c.count = 215; }), false, false,
         {CoinOutcome::Keep, 0}, 200, 216, 0, 0},
        {"pearl gone at 217", coin_with(coin_at(15, 100, 200), [](Coin& c) { c.count = 216; }), false, false,
         {CoinOutcome::Remove, 0}, 200, 217, 0, 0},
        {"collected coin banks from the stored box",
         coin_with(coin_at(6, 500, 39), [](Coin& c) { c.collected = 1; }), false, false,
         {CoinOutcome::Bank, 500}, 39 + (30 - 39) / 7.0, 0, 0, 0},
        {"collected coin still on its way",
         coin_with(coin_at(7, 500, 45), [](Coin& c) { c.collected = 1; }), false, false, {CoinOutcome::Keep, 0},
         45 + (30 - 45) / 7.0, 0, 0, 0},
        {"collected pearl is worth 250",
         coin_with(coin_at(15, 500, 20), [](Coin& c) { c.collected = 1; c.count = 216; }), false, false,
         {CoinOutcome::Bank, 250}, 20 + (30 - 20) / 7.0, 216, 0, 0},
        {"value times multiplier",
         coin_with(coin_at(4, 500, 20), [](Coin& c) { c.collected = 1; c.multiplier = 3; }), false, false,
         {CoinOutcome::Bank, 600}, 20 + (30 - 20) / 7.0, 0, 0, 0},
        {"unknown kind is worth nothing",
         coin_with(coin_at(40, 500, 20), [](Coin& c) { c.collected = 1; }), false, false, {CoinOutcome::Bank, 0},
         20 + (30 - 20) / 7.0, 0, 0, 0},
        {"a click rescues a vanishing coin",
         coin_with(coin_at(3, 100, 370), [](Coin& c) { c.vanish = 1; c.collected = 1; }), false, false,
         {CoinOutcome::Keep, 0}, 370 + (30 - 370) / 7.0, 0, 0, 0},
        {"frame by anim", coin_with(coin_at(1, 100, 200), [](Coin& c) { c.anim = 30; }), false, false,
         {CoinOutcome::Keep, 0}, 201.5, 0, 0, 5},
        {"slow frame", coin_with(coin_at(1, 100, 200), [](Coin& c) { c.anim = 30; }), false, true,
         {CoinOutcome::Keep, 0}, 200.8, 0, 0, 7},
        {"explosive frame has five cells", coin_with(coin_at(17, 100, 200), [](Coin& c) { c.anim = 30; }), false,
         true, {CoinOutcome::Keep, 0}, 200.8, 0, 0, 0},
        {"anim wraps at 80", coin_with(coin_at(1, 100, 200), [](Coin& c) { c.anim = 79; }), false, false,
         {CoinOutcome::Keep, 0}, 201.5, 0, 0, 0},
    };
    for (const CoinCase& tc : cases) {
        Coin c = tc.before;
        const CoinOutcome r = coin_step(c, tc.patient, tc.slow);
        EXPECT_EQ(r.code, tc.outcome.code) << tc.name;
        EXPECT_EQ(r.amount, tc.outcome.amount) << tc.name;
        EXPECT_DOUBLE_EQ(c.y, tc.y) << tc.name;
        EXPECT_EQ(c.count, tc.count) << tc.name;
        EXPECT_EQ(c.vanish, tc.vanish) << tc.name;
        EXPECT_EQ(c.frame, tc.frame) << tc.name;
        EXPECT_EQ(c.age, tc.before.age + 1) << tc.name;
    }
}

// The 7 is unrelated to x, so a full box refresh would overwrite it and be noticed, while box_y
// has to follow y from 200 to 199.
TEST(CoinStep, RisingTextMovesOnlyItsBoxY) {
    Coin c = coin_at(16, 100.7, 200.0);
    c.variant = 2;
    c.box_x = 7;  // whatever made it; the step does not refresh it
    coin_step(c, false, false);
    EXPECT_EQ(c.box_x, 7);
    EXPECT_EQ(c.box_y, 199);
}

// Each kept step raises the text by one pixel, from 200 to 100 in 100 steps. The next one brings
// count to 101 and removes the text before it moves, so y is still 100.
TEST(CoinStep, FloatingTextLivesOneHundredSteps) {
    Coin c = coin_at(16, 100, 200);
    c.variant = 2;
    int steps = 0;
    while (coin_step(c, false, false).code == CoinOutcome::Keep) ++steps;
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(c.y, 100.0);
}

// The bank test reads the box left by the previous tick, so the tick that first brings the box
// under 40 still returns Keep and the next one banks.
TEST(CoinStep, CollectedCoinBanksOneTickAfterItsBoxPassesForty) {
    Coin c = coin_at(4, 300, 300);
    c.collected = 1;
    int first_below = 0, banked = 0;
    for (int t = 1; t < 100 && banked == 0; ++t) {
        const CoinOutcome r = coin_step(c, false, false);
        if (r.code == CoinOutcome::Bank) {
            banked = t;
            EXPECT_EQ(r.amount, 200);
        } else if (first_below == 0 && c.box_y < 40) {
            first_below = t;
        }
    }
    // This also rules out a coin banked on tick 1: first_below would still be 0, and the
    // comparison below would hold as 1 == 0 + 1.
    ASSERT_GT(first_below, 0);
    EXPECT_EQ(banked, first_below + 1);
}

// The landing tick already counts as 1. With a wait of 20, count reaches 20 nineteen ticks after
// landing and sets vanish to 5, and five more ticks end it. That is 24 ticks after landing, or 25
// with the landing tick included.
TEST(CoinStep, CoinOnTheFloorWaitsThenVanishes) {
    struct Wait {
        bool patient, slow;
        int lie;  // ticks from landing to removal
    };
    for (const Wait w : {Wait{false, false, 20 + 5}, Wait{true, false, 150 + 5}, Wait{false, true, 200 + 5},
                         Wait{true, true, 200 + 5}}) {
        Coin c = coin_at(1, 100, 365);
        int landed = 0, gone = 0;
        for (int t = 1; t < 1000 && gone == 0; ++t) {
            const CoinOutcome r = coin_step(c, w.patient, w.slow);
            if (landed == 0 && c.count == 1) landed = t;
            if (r.code == CoinOutcome::Remove) gone = t;
        }
        EXPECT_EQ(gone - landed + 1, w.lie) << w.patient << w.slow;
    }
}

// The point must lie strictly inside an inner part of the fish's box. For a fish at (100, 200), x
// has to be between 110 and 170, so 110 and 170 miss and 110.5 hits; y 210 misses and 269.9 hits.
TEST(CoinHitsFish, StrictInnerBoxGuppiesFirstDeadSkipped) {
    Creature g;
    g.box_x = 100;
    g.box_y = 200;
    Creature k = g;
    k.kind = 1;
    std::vector<Creature> guppies{g};
    std::vector<Creature> carnivores{k};

    EXPECT_EQ(coin_hits_fish(140, 240, guppies, carnivores), std::optional<uint64_t>(0));
    EXPECT_EQ(coin_hits_fish(110, 240, guppies, carnivores), std::nullopt);
    EXPECT_EQ(coin_hits_fish(110.5, 240, guppies, carnivores), std::optional<uint64_t>(0));
    EXPECT_EQ(coin_hits_fish(170, 240, guppies, carnivores), std::nullopt);
    EXPECT_EQ(coin_hits_fish(140, 210, guppies, carnivores), std::nullopt);
    EXPECT_EQ(coin_hits_fish(140, 269.9, guppies, carnivores), std::optional<uint64_t>(0));

    // Dead fish are passed over but keep their place in the numbering, which runs through the
    // guppies and then the carnivores. The carnivore is therefore index 1 behind one dead guppy
    // and 2 behind two.
    guppies[0].dead = 1;
    EXPECT_EQ(coin_hits_fish(140, 240, guppies, carnivores), std::optional<uint64_t>(1));
    guppies.push_back(g);
    EXPECT_EQ(coin_hits_fish(140, 240, guppies, carnivores), std::optional<uint64_t>(1));
    guppies[1].dead = 1;
    EXPECT_EQ(coin_hits_fish(140, 240, guppies, carnivores), std::optional<uint64_t>(2));
    carnivores[0].dead = 1;
    EXPECT_EQ(coin_hits_fish(140, 240, guppies, carnivores), std::nullopt);
}

TEST(AddMoney, SaturatesAboveAndKeepsAShortfall) {
    EXPECT_EQ(add_money(200, 15), 215);
    EXPECT_EQ(add_money(9'999'990, 15), MONEY_MAX);
    EXPECT_EQ(add_money(MONEY_MAX, 2000), MONEY_MAX);
    EXPECT_EQ(add_money(-100, 40), -60);  // a purchase paid with coins still flying
    // The 64-bit amount must meet the cap at full width. Cut to 32 bits first, INT64_MAX would
    // become -1 and lower the balance.
    EXPECT_EQ(add_money(0, INT64_MAX), MONEY_MAX);
    EXPECT_EQ(add_money(-5, 0), -5);
}

// ---- Corpses ----

TEST(FishCorpse, KickByHeightAndSpeed) {
    // kick is what the corpse's vy gains over the fish's. It is -2 for a fish at y 115 or more
    // whose vy is not below -3, and -1 otherwise, so 115.0 and -3.0 get the larger kick while
    // 114.9 and -3.5 get the smaller.
    struct Case {
        double y, vy, kick;
    };
    for (const Case c : {Case{300.7, -1.0, -2.0}, Case{300.0, -3.0, -2.0}, Case{300.0, -3.5, -1.0},
                         Case{114.9, 0.5, -1.0}, Case{115.0, 0.5, -2.0}}) {
        Creature f;
        f.x = 123.9;
        f.y = c.y;
        f.vx = -0.7;
        f.vy = c.vy;
        f.speed = 1.8;
        f.stage = 3;
        const Corpse k = fish_corpse(f);
        EXPECT_EQ(k.x, 123.0);
        EXPECT_EQ(k.y, static_cast<double>(static_cast<int32_t>(c.y)));
        EXPECT_EQ(k.vy, c.vy + c.kick) << c.y << " " << c.vy;
        EXPECT_EQ(k.vx, -0.7);
        EXPECT_EQ(k.mass, 1.8);
        EXPECT_EQ(k.kind, 3);
        EXPECT_EQ(k.life, 125);
        EXPECT_EQ(k.revive, 100);
        EXPECT_EQ(k.facing_right, 0);
    }
}

// Life starts at 125. The turn uses 20 of it at two ticks per cell, then life holds at 105 until
// the corpse reaches the floor, so the first reading of 104 marks the first tick spent lying.
TEST(CorpseStep, TurnsSinksLiesFadesAndLeaves) {
    Creature f;
    f.x = 200;
    f.y = 300;
    f.vx = 1.0;
    f.vy = 0.0;
    f.speed = 2.0;
    Corpse k = fish_corpse(f);
    EXPECT_EQ(k.vy, -2.0);
    EXPECT_EQ(k.facing_right, 1);

    std::vector<int32_t> cells;
    int ticks = 0;
    int reached_floor = 0;
    while (corpse_step(k)) {
        ++ticks;
        if (cells.size() < 20) cells.push_back(k.frame);
        if (reached_floor == 0 && k.life == 104) reached_floor = ticks;
        ASSERT_LT(ticks, 1000);
        EXPECT_GE(k.y, 85.0);
        EXPECT_LE(k.y, 380.0);
    }
    const std::vector<int32_t> turning{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9};
    EXPECT_EQ(cells, turning);
    EXPECT_EQ(k.life, 0);
    EXPECT_EQ(k.alpha, 0.0);
    EXPECT_GT(k.y, 370.0);
    // 20 ticks of turning, the sinking, then 105 ticks on the floor; the
    // tick that finds life 0 leaves.
    EXPECT_EQ(ticks - reached_floor, 104);
    EXPECT_EQ(k.vx, 0.0);
}

// Life here is the value before the step, and each row starts from a copy with full alpha. At 105
// the corpse still shows cell 9 undimmed; from 104 down a tick takes 0.02 off alpha and the cells
// go 8, 8, 7, 7, then stay at 6.
TEST(CorpseStep, LyingCellsAndFade) {
    Corpse k;
    k.y = 380;
    k.mass = 2.0;
    struct Cell {
        int32_t life, frame;
    };
    for (const Cell c : {Cell{106, 9}, Cell{105, 9}, Cell{104, 8}, Cell{103, 8}, Cell{102, 7}, Cell{101, 7},
                         Cell{100, 6}, Cell{3, 6}}) {
        Corpse s = k;
        s.life = c.life;
        corpse_step(s);
        EXPECT_EQ(s.frame, c.frame) << c.life;
        EXPECT_EQ(s.alpha, c.life <= 104 ? 0.98 : 1.0) << c.life;
    }
    Corpse star = k;
    star.kind = 8;
    star.life = 104;
    corpse_step(star);
    EXPECT_EQ(star.frame, 9);
    EXPECT_EQ(star.y, 370.0);  // a starcatcher lies higher
}

// Revival and decay run side by side. The second corpse has 3 ticks of life left and is dropped
// before its revival ends, so it sends no request. The first shows its revive count as its cell
// and on the tenth step leaves the list and returns a request.
TEST(StepCorpses, RevivalCountsDownAndAsksForAFish) {
    Creature f;
    f.x = 150;
    f.y = 250;
    f.vx = -1.0;
    f.stage = 2;
    std::vector<Corpse> corpses{fish_corpse(f), fish_corpse(f)};
    corpses[0].revive = 10;
    corpses[1].revive = 10;
    corpses[1].life = 3;  // runs out before the revival ends
    corpses[1].y = 375;

    std::vector<int32_t> cells;
    std::vector<RevivalRequest> got;
    for (int t = 0; t < 10; ++t) {
        got = step_corpses(corpses);
        // The tenth step empties the list, so an unchecked corpses[0] would read out of bounds.
        // This is also why nine cells are collected.
        if (!corpses.empty()) cells.push_back(corpses[0].frame);
        if (t < 9) {
            EXPECT_TRUE(got.empty()) << t;
        }
    }
    EXPECT_EQ(cells, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(corpses.empty());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 2);
    EXPECT_EQ(got[0].facing_right, 0);
}

// ---- Particles ----

TEST(StepParticles, LifetimesAndFirstFrames) {
    struct Case {
        int32_t kind, life, lasts, first_frame, rise;
    };
    const Case cases[] = {
        {0, 255, 14, 0, 0}, {1, 100, 10, -1, 0},  {2, 100, 29, -1, 0}, {3, 100, 19, -1, 0},
        {4, 151, 9, 0, 0},  {5, 150, 19, -1, 0},  {6, 200, 39, -1, 2}, {7, 60, 39, -1, 2},
        {8, 200, 9, 0, 0},  {8, 100, 19, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<Particle> ps{Particle{c.kind, 0, 0, 0, c.life, 300, 300}};
        step_particles(ps);
        ASSERT_EQ(ps.size(), 1u);
        EXPECT_EQ(ps[0].frame, c.first_frame) << c.kind;
        int lasted = 1;
        while (true) {
            step_particles(ps);
            if (ps.empty()) break;
            ++lasted;
        }
        EXPECT_EQ(lasted, c.lasts) << c.kind << " life " << c.life;
    }
    // Rising 2 pixels a step for 39 steps gives 78. at() throws if the particle left too soon,
    // where operator[] would read past the end.
    std::vector<Particle> smoke{Particle{6, 0, 0, 0, 60, 300, 300}};
    for (int t = 0; t < 39; ++t) step_particles(smoke);
    EXPECT_EQ(smoke.at(0).y, 300 - 78);
}

TEST(StepParticles, DelayHoldsAndOrderIsKept) {
    std::vector<Particle> ps{Particle{0, 0, 14, 0, 255, 1, 1}, Particle{1, 2, 0, 0, 60, 2, 2},
                             Particle{3, 0, 0, 0, 60, 3, 3}};
    step_particles(ps);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].x, 2);
    EXPECT_EQ(ps[0].delay, 1);
    EXPECT_EQ(ps[0].counter, 0);
    EXPECT_EQ(ps[1].x, 3);
}

// Room is tested before the draw. With 19 particles the bubble takes the last of 20 places and one
// draw gives it a life of 50 to 249; with 20 the generator must not move, or later random events
// would shift.
TEST(SpawnBubble, DrawsOnlyWhenRoomIsLeft) {
    auto rng = mt_seed(5);
    const auto d = raw_draws(rng, 1);
    std::vector<Particle> ps(19);
    spawn_bubble(ps, rng, 10, 20, 1);
    ASSERT_EQ(ps.size(), 20u);
    EXPECT_EQ(ps.back(), (Particle{1, 0, 0, 0, static_cast<int32_t>(d[0] % 200) + 50, 10, 20}));
    const auto before = rng;
    spawn_bubble(ps, rng, 10, 20, 1);
    EXPECT_EQ(ps.size(), 20u);
    EXPECT_EQ(rng, before);
}

// Unlike the bubble, a burst draws even with no room. A full list skips just the draw for life, so
// with 19 present the first particle takes four draws and each later one three.
TEST(BurstParticles, DrawsForEveryParticleEvenWhenFull) {
    for (size_t present : {0u, 19u, 20u}) {
        Board b;
        b.rng_a = mt_seed(11);
        b.tick = 50;
        b.particles.resize(present);
        auto ref = b.rng_a;
        // ref repeats the expected draws in order: a count of 2 to 4, then for each particle a
        // kind of 3 to 5, the y offset, the x offset and, if it fits, a life. Swapping the two
        // offsets would change the positions.
        const uint32_t n = vexo::mt_next_below(ref, 3) + 2;
        std::vector<Particle> expect;
        size_t count = present;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t k = static_cast<int32_t>(vexo::mt_next_below(ref, 3));
            const int32_t a = static_cast<int32_t>(vexo::mt_next_below(ref, 30));
            const int32_t x = static_cast<int32_t>(vexo::mt_next_below(ref, 30));
            if (count < 20) {
                const int32_t l = static_cast<int32_t>(vexo::mt_next_below(ref, 200));
                expect.push_back(Particle{k + 3, 0, 0, 0, l + 50, 100 - 10 + x, 200 - 10 + a});
                ++count;
            }
        }
        burst_particles(b, 100, 200);
        EXPECT_EQ(b.rng_a, ref) << present;
        EXPECT_EQ(std::vector<Particle>(b.particles.begin() + static_cast<std::ptrdiff_t>(present),
                                        b.particles.end()),
                  expect);
        EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, 23}}));
        EXPECT_EQ(b.sound_guards[23], 50);
        // Refused by its guard within three ticks; the draws still come.
        b.tick = 52;
        b.sounds.clear();
        burst_particles(b, 100, 200);
        EXPECT_TRUE(b.sounds.empty());
    }
}

// ---- Death animations ----

DeathAnim dying(int32_t countdown, int32_t kind = 1) {
    DeathAnim d;
    d.x = 100;
    d.y = 100;
    d.countdown = countdown;
    d.kind = kind;
    refresh_box(d);
    return d;
}

TEST(StepDeathAnims, OnlyTheOldestExplosionSoundsWithRisingVolume) {
    Board b;
    b.rng_a = mt_seed(3);
    b.tick = 1000;
    b.death_anims = {dying(116), dying(121)};
    step_death_anims(b, 0);
    // 116: c - 1 = 115 is a multiple of 5 but the other one is older.
    // 121: c - 1 = 120, volume (121 - 26) / 100.
    ASSERT_EQ(b.sounds.size(), 1u);
    EXPECT_EQ(b.sounds[0].sound, 23);
    EXPECT_DOUBLE_EQ(b.sounds[0].volume, 0.95);

    b.death_anims = {dying(56)};
    b.tick += 3;
    b.sounds.clear();
    step_death_anims(b, 0);
    ASSERT_EQ(b.sounds.size(), 1u);
    EXPECT_DOUBLE_EQ(b.sounds[0].volume, 0.30);

    // At 51 the explosions have stopped.
    b.death_anims = {dying(51)};
    // The tick is moved on so the sound guard is open again; the silence then comes from the
    // countdown and not from a refused sound.
    b.tick += 3;
    b.sounds.clear();
    step_death_anims(b, 0);
    EXPECT_TRUE(b.sounds.empty());
}

// The tick brings 57 to 56 and sets off a blast. It uses four draws that place no particle, then
// makes four particles, two of kind 3 to 5 and two of kind 6 or 7.
TEST(StepDeathAnims, BlastDrawsAndParticles) {
    for (size_t present : {0u, 19u}) {
        Board b;
        b.rng_a = mt_seed(9);
        b.particles.resize(present);
        b.death_anims = {dying(57)};  // 56 is a multiple of 7
        auto ref = b.rng_a;
        for (uint32_t n : {70u, 70u, 50u, 50u}) vexo::mt_next_below(ref, n);
        std::vector<Particle> expect;
        size_t count = present;
        for (int i = 0; i < 4; ++i) {
            // Particles 0 and 2 land 20 to 69 pixels from the corner, 1 and 3 in the tighter 40 to
            // 69. With 19 present the first one alone fits, so the other three must skip their
            // draw for life.
            const uint32_t spread = i % 2 == 0 ? 50 : 30;
            const int32_t off = i % 2 == 0 ? 20 : 40;
            const int32_t kind = i < 2 ? static_cast<int32_t>(vexo::mt_next_below(ref, 3)) + 3
                                       : 6 + static_cast<int32_t>(vexo::mt_next(ref) & 1u);
            const int32_t a = static_cast<int32_t>(vexo::mt_next_below(ref, spread));
            const int32_t x = static_cast<int32_t>(vexo::mt_next_below(ref, spread));
            if (count < 20) {
                const int32_t l = static_cast<int32_t>(vexo::mt_next_below(ref, 200));
                expect.push_back(Particle{kind, 0, 0, 0, l + 50, 100 + x + off, 100 + a + off});
                ++count;
            }
        }
        step_death_anims(b, 0);
        EXPECT_EQ(b.rng_a, ref);
        EXPECT_EQ(std::vector<Particle>(b.particles.begin() + static_cast<std::ptrdiff_t>(present),
                                        b.particles.end()),
                  expect);
    }
}

// Speed changes before position: vx 0.5 loses 0.03 and x moves by 0.47. Fading begins as the
// countdown drops to 104. The entry that reaches 0 stays in the list until the next step finds it
// there.
TEST(StepDeathAnims, MovesFadesAndLeavesAfterItsCountdown) {
    Board b;
    b.death_anims = {dying(105, 5), dying(1)};
    b.death_anims[0].y = 300;
    b.death_anims[0].vx = 0.5;
    step_death_anims(b, 0);
    // This reference is last read before the next step, which erases an entry from the vector and
    // could leave it pointing at something else.
    const DeathAnim& d = b.death_anims[0];
    EXPECT_EQ(d.countdown, 104);
    EXPECT_DOUBLE_EQ(d.alpha, 0.98);
    EXPECT_DOUBLE_EQ(d.vx, 0.47);
    EXPECT_DOUBLE_EQ(d.x, 100.47);
    EXPECT_DOUBLE_EQ(d.y, 280.05);  // kinds 5 and 6 are held at 280 first
    EXPECT_EQ(b.death_anims[1].countdown, 0);
    step_death_anims(b, 0);
    ASSERT_EQ(b.death_anims.size(), 1u);
    // A start index leaves the earlier entries alone.
    b.death_anims.push_back(dying(90));
    step_death_anims(b, 1);
    EXPECT_EQ(b.death_anims[0].countdown, 103);
    EXPECT_EQ(b.death_anims[1].countdown, 89);
}

}  // namespace
