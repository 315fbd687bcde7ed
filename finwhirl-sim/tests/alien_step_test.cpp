// The alien's own steps: arrival, hunting, the food rule, wandering, the
// volley timing, the animation and the click hit test.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alien_fixtures.hpp"
#include "draws.hpp"
#include "finwhirl/alien.hpp"

namespace {

using finwhirl::Alien;
using finwhirl::alien_animate;
using finwhirl::alien_hit_test;
using finwhirl::alien_step;
using finwhirl::alien_wander;
using finwhirl::AlienStepResult;
using finwhirl::Creature;
using finwhirl::FoodPellet;
using finwhirl::IPoint;
using finwhirl::StarcatcherRec;
using finwhirl::testing::advanced;
using finwhirl::testing::fish_at;
using finwhirl::testing::pellet_at;
using finwhirl::testing::ready_alien;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// The target list the pass would hand over, all visible unless `hidden`.
struct Targets {
    // These point into the fish vector handed to the constructor, so that vector has to outlive
    // this object and must not grow meanwhile. Entry i of hidden belongs to entry i of list.
    std::vector<const Creature*> list;
    std::vector<bool> hidden;

    // An empty hide stands for one false per fish. A non-empty one is taken as it is, so it needs
    // an entry for each fish, in the same order.
    explicit Targets(const std::vector<Creature>& fish, std::vector<bool> hide = {}) {
        for (const Creature& c : fish) list.push_back(&c);
        hidden = hide.empty() ? std::vector<bool>(fish.size(), false) : std::move(hide);
    }
};

// Runs one tick with target lists built afresh from the caller's fish. The pointers are needed
// only until the call returns, because a bite is reported as an index into fish, not as a pointer.
AlienStepResult step(Alien& a, const std::vector<Creature>& fish, vexo::MersenneTwister& rng,
                     const std::vector<FoodPellet>& food = {}, std::vector<bool> hide = {}) {
    Targets t(fish, std::move(hide));
    return alien_step(a, t.list, t.hidden, food, rng);
}

// Kinds 1 to 5 have their own values. Numbers outside that range, here 0, 6 and -3, fall back to
// the values of kind 1 instead of failing.
TEST(AlienTables, HealthAndSpeedByKindWithDefault) {
    const struct {
        int32_t kind;
        double health, speed;
    } rows[] = {{1, 50, 2.0}, {2, 60, 1.6}, {3, 130, 1.2}, {4, 100, 1.6},
                {5, 150, 1.2}, {0, 50, 2.0}, {6, 50, 2.0},  {-3, 50, 2.0}};
    for (const auto& r : rows) {
        EXPECT_EQ(finwhirl::alien_health(r.kind), r.health) << r.kind;
        EXPECT_EQ(finwhirl::alien_speed(r.kind), r.speed) << r.kind;
    }
}

// The arrival counter starts at 15 and splits into two phases. From 15 down to 10 a tick lowers
// the counter and does nothing else; from 9 down to 1 the alien moves normally and is also carried
// 3 px a tick in the direction of vx.
TEST(AlienStep, StandsStillSixTicksThenLungesNineWithoutDrawing) {
    for (const double start_vx : {3.0, -3.0}) {
        Alien a = ready_alien(1, 200.0, 150.0);
        a.arrival = 15;
        a.bite_cooldown = 100;
        a.vx = start_vx;
        a.facing = start_vx > 0 ? 1.0 : -1.0;
        // A target far off at the alien's own height keeps it hunting (no
        // wandering draws) and never in reach.
        const std::vector<Creature> fish{fish_at(start_vx > 0 ? 500 : -300, 190)};
        auto rng = mt_seed(5);
        // A copy of the untouched generator. Comparing it at the end proves that neither phase,
        // nor hunting itself, consumes a draw.
        const auto rng0 = rng;

        for (int t = 0; t < 6; ++t) {
            const Alien before = a;
            const AlienStepResult r = step(a, fish, rng);
            EXPECT_EQ(r, AlienStepResult{});
            // The whole record is compared, so the bite cooldown has to stay at 100 as well:
            // nothing but the arrival counter runs during these six ticks.
            Alien expect = before;
            expect.arrival -= 1;
            EXPECT_EQ(a, expect) << "tick " << t;
        }
        EXPECT_EQ(a.arrival, 9);

        const double lunge = start_vx > 0 ? 3.0 : -3.0;
        for (int t = 0; t < 9; ++t) {
            const double x0 = a.x;
            // Hunting adds 0.1 a tick, so without this reset the speed would climb from 1.0 to 1.6
            // in six ticks and the stroke would add its own movement. With it, a step to the right
            // covers 1.1 / 2 + 3 = 3.55 px.
            a.vx = start_vx > 0 ? 1.0 : -1.0;  // no swimming stroke below 1.6
            step(a, fish, rng);
            EXPECT_EQ(a.x, x0 + a.vx / a.drag + lunge) << "lunge tick " << t;
        }
        EXPECT_EQ(a.arrival, 0);
        // With the counter at 0 the same step covers just the speed over the drag, which shows
        // that the lunge ends by itself after nine ticks.
        const double x0 = a.x;
        a.vx = start_vx > 0 ? 1.0 : -1.0;
        step(a, fish, rng);
        EXPECT_EQ(a.x, x0 + a.vx / a.drag) << "no lunge once arrived";
        EXPECT_EQ(rng, rng0);
    }
}

TEST(AlienStep, LungeOfAStandingAlienGoesRight) {
    // vx exactly 0 counts as "0 or more". The target's centre is the
    // alien's, so nothing steers.
    Alien a = ready_alien(1, 200.0, 150.0);
    // A value from 1 to 9 puts the alien straight into the lunging phase, so one step is enough:
    // 200 + 0 / 2 + 3 = 203.
    a.arrival = 5;
    a.bite_cooldown = 100;
    auto rng = mt_seed(1);
    step(a, {fish_at(240, 190)}, rng);
    EXPECT_EQ(a.vx, 0.0);
    EXPECT_EQ(a.x, 203.0);
}

// A fresh alien decides on its first wandering tick. The first draw decides whether to turn, one
// chance in ten, and only then is a second draw spent on the direction. The number of draws
// therefore depends on the outcome, and later draws of the game shift with it.
TEST(AlienStep, FirstWanderingTickDrawsAtOnce) {
    bool new_dir = false, kept_dir = false;
    // Sixty seeds are tried so that both outcomes turn up; the two flags make the test fail if one
    // of them was not exercised.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Alien a = ready_alien(1, 200.0, 150.0);
        // Being outside the drawable range 0 to 3, a 7 that is still there afterwards can only
        // mean that the old direction was kept.
        a.wander_dir = 7;  // changes nothing
        auto rng = mt_seed(seed);
        // This looks ahead without moving rng. The step below has to start from the seed state, or
        // the comparisons with one and two draws would not hold.
        const auto d = raw_draws(rng, 2);
        step(a, {}, rng);
        EXPECT_EQ(a.wander_clock, 0);
        if (d[0] % 10 == 0) {
            new_dir = true;
            EXPECT_EQ(rng, advanced(mt_seed(seed), 2));
            EXPECT_EQ(a.wander_dir, static_cast<int32_t>(d[1] & 3));
        } else {
            kept_dir = true;
            EXPECT_EQ(rng, advanced(mt_seed(seed), 1));
            EXPECT_EQ(a.wander_dir, 7);
        }
        // Nothing more is drawn for 20 ticks.
        const auto later = rng;
        for (int t = 0; t < 20; ++t) alien_wander(a, rng);
        EXPECT_EQ(rng, later);
    }
    EXPECT_TRUE(new_dir && kept_dir);
}

// Wandering works in two stages: the direction sets a target speed for each axis, then the real
// speed moves toward it by 0.1. The downward and the upward correction are separate checks made in
// that order, so both can apply in one tick.
TEST(AlienWander, DirectionsAndEasing) {
    const struct {
        int32_t kind, dir;
        double vx, vy;
        double wvx_after, wvy_after, vx_after, vy_after;
    } rows[] = {
        {1, 0, 0.0, 0.0, -1.5, 0.0, -0.1, 0.0},
        {1, 1, 0.0, 0.0, 1.5, 0.0, 0.1, 0.0},
        {1, 2, 0.0, 0.0, 0.0, -1.5, 0.0, -0.1},
        {1, 3, 0.0, 1.0, 0.0, 1.5, 0.0, 1.1},
        {1, 9, 0.5, -0.5, 0.0, 0.0, 0.4, -0.4},
        // within 0.1 of the target: down by 0.1, then up again by 0.1
        {1, 1, 1.55, 0.0, 1.5, 0.0, 1.55 - 0.1 + 0.1, 0.0},
        // kind 5: only sideways, 1.0; up and down mean left and right
        {5, 2, 0.0, 0.7, -1.0, 0.0, -0.1, 0.7},
        {5, 3, 0.0, -0.7, 1.0, 0.0, 0.1, -0.7},
        {5, 0, 0.0, 0.0, -1.0, 0.0, -0.1, 0.0},
    };
    for (const auto& r : rows) {
        Alien a = ready_alien(r.kind, 100, 100);
        // Directions 0 to 3 mean left, right, up and down. Another number, such as 9, leaves the
        // stored targets as they are, here 0, so the alien slows down: 0.5 becomes 0.4.
        a.wander_dir = r.dir;
        // A clock at 0 is a freshly started one. It keeps this tick from drawing, which could
        // replace the direction given by the row.
        a.wander_clock = 0;
        a.vx = r.vx;
        a.vy = r.vy;
        auto rng = mt_seed(1);
        alien_wander(a, rng);
        EXPECT_EQ(a.wander_vx, r.wvx_after) << r.kind << "/" << r.dir;
        EXPECT_EQ(a.wander_vy, r.wvy_after) << r.kind << "/" << r.dir;
        EXPECT_DOUBLE_EQ(a.vx, r.vx_after) << r.kind << "/" << r.dir;
        EXPECT_DOUBLE_EQ(a.vy, r.vy_after) << r.kind << "/" << r.dir;
        EXPECT_EQ(a.wander_clock, 1);
    }
}

// While the firing pose lasts, the clock neither advances nor draws. The pose thus lengthens the
// time kind 5 keeps its direction instead of using it up.
TEST(AlienWander, FiringPoseHoldsTheClockOfKindFive) {
    Alien a = ready_alien(5, 100, 280);
    a.shot_pose = 4;
    a.wander_clock = 20;
    auto rng = mt_seed(3);
    alien_wander(a, rng);
    EXPECT_EQ(a.wander_clock, 20);
    EXPECT_EQ(rng, mt_seed(3));
}

// The target choice shows only through the speeds: one tick of hunting adds 0.1 on each axis
// toward the chosen target, and nothing on an axis where both centres are level. A fish's centre
// lies 40 px inside its box corner.
TEST(AlienStep, NearestVisibleTargetIsHunted) {
    // Alien at (200, 150): its centre is (280, 230).
    struct Case {
        const char* name;
        std::vector<Creature> fish;
        std::vector<bool> hidden;
        double vx_after, vy_after;
    };
    const Case cases[] = {
        // Right and below: both speeds rise.
        {"one target", {fish_at(400, 300)}, {}, 0.1, 0.1},
        // The nearer one (left, above) wins over the farther one.
        {"nearer wins", {fish_at(400, 300), fish_at(150, 100)}, {}, -0.1, -0.1},
        // Equal distances: the earlier target wins.
        {"tie to earlier", {fish_at(340, 190), fish_at(140, 190)}, {}, 0.1, 0.0},
        {"tie to earlier, swapped", {fish_at(140, 190), fish_at(340, 190)}, {}, -0.1, 0.0},
        // A hidden target is not seen even when nearest.
        {"hidden skipped", {fish_at(250, 200), fish_at(100, 50)}, {true, false}, -0.1, -0.1},
        // Beyond the starting best (10,000 px apart): not seen, the alien wanders.
        {"too far", {fish_at(200 + 20000, 190)}, {}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        Alien a = ready_alien(1, 200.0, 150.0);
        // A running cooldown keeps bites out of this test but does not stop a kind 1 alien from
        // hunting.
        a.bite_cooldown = 5;
        // For the case with no visible target: this value leaves the wander targets alone, so an
        // alien that falls back to wandering keeps both speeds at 0.
        a.wander_dir = 9;
        auto rng = mt_seed(2);
        // In the nearer-wins case the squared distances are 160² + 110² = 37,700 and 90² + 90² =
        // 16,200, so the second fish is chosen although the first comes earlier in the list.
        const AlienStepResult r = step(a, c.fish, rng, {}, c.hidden);
        EXPECT_DOUBLE_EQ(a.vx, c.vx_after) << c.name;
        EXPECT_DOUBLE_EQ(a.vy, c.vy_after) << c.name;
        EXPECT_FALSE(r.bite.has_value()) << c.name;
    }
}

// At 1.8 a further push in the same direction is left out, on both axes and for both signs. The
// fish stands up and to the right, so each speed would otherwise grow.
TEST(AlienStep, SpeedLimitsOfHunting) {
    Alien a = ready_alien(1, 200.0, 150.0);
    a.vx = 1.8;
    a.vy = -1.8;
    const std::vector<Creature> fish{fish_at(500, 0)};
    auto rng = mt_seed(2);
    step(a, fish, rng);
    EXPECT_EQ(a.vx, 1.8);
    EXPECT_EQ(a.vy, -1.8);
}

// The reach is a rectangle around the alien's centre: up to 44 px sideways and 64 px up or down
// still bites, 45 and 65 do not. The cooldown is tested before the tick lowers it, so 1 still
// blocks, while 0 and negative values allow the bite.
TEST(AlienStep, BiteReachAndCooldown) {
    // Alien box (200, 150); the target's box puts its centre at the alien's
    // centre plus (dx, dy).
    const struct {
        int32_t dx, dy, cooldown;
        bool bites;
    } rows[] = {
        {0, 0, 0, true},     {44, 0, 0, true},    {-44, 64, 0, true},  {45, 0, 0, false},
        {0, -65, 0, false},  {-44, -64, -3, true}, {0, 0, 1, false},
    };
    for (const auto& r : rows) {
        Alien a = ready_alien(1, 200.0, 150.0);
        a.bite_cooldown = r.cooldown;
        // The alien's centre is (280, 230), so a fish box at (240, 190) lies exactly on it and the
        // offsets of the row can simply be added.
        const std::vector<Creature> fish{fish_at(240 + r.dx, 190 + r.dy)};
        auto rng = mt_seed(2);
        const double health = a.health;
        const AlienStepResult r2 = step(a, fish, rng);
        EXPECT_EQ(r2.bite.has_value(), r.bites) << r.dx << "," << r.dy << " cd " << r.cooldown;
        if (r.bites) {
            EXPECT_EQ(*r2.bite, 0u);
        }
        // Kinds other than 4 pay nothing for a bite; BitingAFishHurtsIt shows the opposite case.
        EXPECT_EQ(a.health, health);  // a bite does not change a hunter
        EXPECT_EQ(a.hit_cooldown, 0);
    }
}

// Hunting and biting choose separately. Fish 0 is off by (40, 50), inside the 44 by 64 reach, and
// fish 1 by (1, 1). The alien steers for the nearest, but the bite goes to the lowest index in
// reach.
TEST(AlienStep, BiteTakesTheFirstTargetInReachNotTheNearest) {
    Alien a = ready_alien(2, 200.0, 150.0);
    // Target 0 is in reach but farther than target 1, which is also in reach.
    const std::vector<Creature> fish{fish_at(280, 240), fish_at(241, 191)};
    auto rng = mt_seed(2);
    const AlienStepResult r = step(a, fish, rng);
    ASSERT_TRUE(r.bite.has_value());
    EXPECT_EQ(*r.bite, 0u);
}

// The cooldown of 100 stands still for the first 6 ticks, falls to 0 during ticks 7 to 106 and
// lets the bite through on tick 107. The step sets no new bite cooldown afterwards, so a fish left
// in reach is bitten on each later tick, 24 times up to tick 130.
TEST(AlienStep, NoBiteInTheFirstHundredTicks) {
    Alien a = ready_alien(1, 200.0, 150.0);
    a.arrival = 15;
    a.bite_cooldown = 100;
    const std::vector<Creature> fish{fish_at(240, 190)};
    auto rng = mt_seed(2);
    int first_bite = -1;
    int bites = 0;
    for (int t = 1; t <= 130; ++t) {
        a.x = 200.0;  // hold it over the fish
        a.y = 150.0;
        // Writing x and y by hand leaves the whole-pixel box behind, so it has to be brought up to
        // date before the next step.
        finwhirl::refresh_box(a);
        if (step(a, fish, rng).bite) {
            if (first_bite < 0) first_bite = t;
            ++bites;
        }
    }
    // The cooldown counts only once the alien has materialised (6 ticks).
    EXPECT_EQ(first_bite, 107);
    EXPECT_EQ(bites, 130 - 107 + 1);  // then once every tick
}

// The position is first forced into x -10 to 490 and y 85 to 290, then moved by speed over drag.
// An alien can therefore end a tick slightly outside: x -50 becomes -10, then -10.5.
TEST(AlienStep, MovementClampsThePositionBeforeTheMove) {
    const struct {
        double x, y, vx, vy, x_after, y_after;
    } rows[] = {
        {-50.0, 40.0, -1.0, -1.0, -10.0 - 0.5, 85.0 - 0.5},
        {600.0, 400.0, 1.0, 1.0, 490.0 + 0.5, 290.0 + 0.5},
        {100.0, 200.0, 1.0, -1.0, 100.5, 199.5},
    };
    for (const auto& r : rows) {
        Alien a = ready_alien(1, r.x, r.y);
        a.wander_dir = 9;
        a.wander_clock = 0;
        a.vx = r.vx;
        a.vy = r.vy;
        a.wander_vx = r.vx;  // easing keeps the speeds
        a.wander_vy = r.vy;
        auto rng = mt_seed(2);
        step(a, {}, rng);
        EXPECT_DOUBLE_EQ(a.x, r.x_after);
        EXPECT_DOUBLE_EQ(a.y, r.y_after);
        // The conversion cuts toward zero, so a position of -10.5 gives a box at -10, not -11.
        EXPECT_EQ(a.box_x, static_cast<int32_t>(r.x_after));
    }
}

// Both cooldowns fall by one only while above zero. A negative bite cooldown stays as it is and is
// not raised to 0.
TEST(AlienStep, CooldownsRunDown) {
    Alien a = ready_alien(1, 200.0, 150.0);
    a.hit_cooldown = 3;
    a.bite_cooldown = 2;
    auto rng = mt_seed(2);
    step(a, {fish_at(500, 190)}, rng);
    EXPECT_EQ(a.hit_cooldown, 2);
    EXPECT_EQ(a.bite_cooldown, 1);
    a.hit_cooldown = 0;
    a.bite_cooldown = -4;
    step(a, {fish_at(500, 190)}, rng);
    EXPECT_EQ(a.hit_cooldown, 0);
    EXPECT_EQ(a.bite_cooldown, -4);
}

// --- Kind 4: food first ------------------------------------------------------

TEST(AlienFoodRule, PelletBeatsAFishAtAboutTheSameDistance) {
    // Alien centre (280, 230). A pellet whose aim point is 50 px right, a fish
    // whose centre is 49 px left: the pellet's 2500 head start keeps it.
    Alien a = ready_alien(4, 200.0, 150.0);
    // Kind 4 takes fish into account only when its bite cooldown is 0 or less. With a higher value
    // the pellet would win here without any comparison.
    a.bite_cooldown = 0;
    const std::vector<Creature> fish{fish_at(280 - 49 - 40, 190)};
    const std::vector<FoodPellet> food{pellet_at(330 - 20, 210)};
    auto rng = mt_seed(2);
    step(a, fish, rng, food);
    // The fish is nearer, 49² = 2401 against 50² = 2500, but the lead of 99 is far below the head
    // start of 2500.
    EXPECT_DOUBLE_EQ(a.vx, 0.1) << "steers toward the pellet";

    // A pellet 100 px away (10,000 squared) loses to a fish 20 px away (400):
    // closer by more than 2500. With the food flag set the fish's aim point
    // is its box corner + 20, up and left of the alien's centre.
    Alien b = ready_alien(4, 200.0, 150.0);
    const std::vector<Creature> near{fish_at(280 - 20 - 40, 230 - 40)};
    const std::vector<FoodPellet> far_food{pellet_at(380 - 20, 210)};
    auto rng2 = mt_seed(2);
    step(b, near, rng2, far_food);
    EXPECT_DOUBLE_EQ(b.vx, -0.1);
    // The vertical speed gives the aim point away: the fish's true centre (260, 230) is level with
    // the alien and would leave vy at 0, whereas the corner plus 20 is (240, 210).
    EXPECT_DOUBLE_EQ(b.vy, -0.1);
}

// Kind 4 gains 0.3 a tick downward when the chase is for food, up to 3.0, and 0.1 up to 1.8 when
// it is for a fish. The pellet's aim point (280, 420) is straight below, so only vy matters.
TEST(AlienFoodRule, ChasingFoodDivesFaster) {
    Alien a = ready_alien(4, 200.0, 150.0);
    a.bite_cooldown = 50;
    a.hit_cooldown = 10;  // no eating
    const std::vector<FoodPellet> food{pellet_at(260, 400)};
    auto rng = mt_seed(2);
    step(a, {}, rng, food);
    EXPECT_DOUBLE_EQ(a.vy, 0.3);
    a.vy = 3.0;
    step(a, {}, rng, food);
    EXPECT_DOUBLE_EQ(a.vy, 3.0);

    // Chasing a fish below: 0.1 up to 1.8.
    Alien b = ready_alien(4, 200.0, 150.0);
    b.bite_cooldown = 0;
    b.hit_cooldown = 10;
    const std::vector<Creature> fish{fish_at(240, 330)};
    step(b, fish, rng);
    EXPECT_DOUBLE_EQ(b.vy, 0.1);
}

// Two separate rules are at work. A pellet has to qualify before it can start a chase; once a
// chase is on, an edible pellet inside the window is eaten even if it is not the one being chased.
// A hit cooldown of up to 5 still permits eating, 6 does not.
TEST(AlienFoodRule, PelletCandidatesAndEating) {
    // Alien at (200, 150): x + 80 = 280, y + 80 = 230. A pellet at box (230,
    // 180) holds that point well inside its eating window.
    struct Case {
        const char* name;
        FoodPellet pellet;
        bool bait;  // an ordinary pellet farther off to chase
        int32_t hit_cooldown;
        bool eats;
        double health_loss;
    };
    // The pellet comes in by value, so each row changes its own copy.
    auto with = [](FoodPellet p, int32_t delay, int32_t origin) {
        p.edible_delay = delay;
        p.origin = origin;
        return p;
    };
    const Case cases[] = {
        {"quality 0", pellet_at(230, 180, 0), false, 0, true, 4.0},
        {"quality 1", pellet_at(230, 180, 1), false, 5, true, 6.0},
        {"quality 2", pellet_at(230, 180, 2), false, 0, true, 8.0},
        {"star potion", pellet_at(230, 180, 3), false, 0, true, 20.0},
        {"slowed by a hit", pellet_at(230, 180, 0), false, 6, false, 0.0},
        {"not yet edible", with(pellet_at(230, 180), 3, 0), true, 0, false, 0.0},
        {"delay below zero", with(pellet_at(230, 180), -1, 0), false, 0, false, 0.0},
        // Not chased (a click pellet), but eaten when it is in the way of the chase...
        {"click pellet", with(pellet_at(230, 180), 0, 2), true, 0, true, 4.0},
        // ...and not eaten when there is nothing to chase: the alien wanders.
        {"click pellet alone", with(pellet_at(230, 180), 0, 2), false, 0, false, 0.0},
        // The window is strict: x + 80 must lie below box_x + 65.
        {"edge", pellet_at(215, 180), false, 0, false, 0.0},
        {"inside edge", pellet_at(216, 180), false, 0, true, 4.0},
    };
    for (const Case& c : cases) {
        Alien a = ready_alien(4, 200.0, 150.0);
        a.bite_cooldown = 50;
        a.hit_cooldown = c.hit_cooldown;
        auto rng = mt_seed(2);
        std::vector<FoodPellet> food{c.pellet};
        // The bait lies outside the eating window. Its one purpose is to keep the alien chasing,
        // so that the outcome depends on whether the first pellet may be eaten.
        if (c.bait) food.push_back(pellet_at(400, 300));
        const AlienStepResult r = step(a, {}, rng, food);
        EXPECT_EQ(r.eat.has_value(), c.eats) << c.name;
        EXPECT_EQ(a.health, 100.0 - c.health_loss) << c.name;
        if (c.eats) {
            EXPECT_EQ(a.hit_cooldown, 9) << c.name;  // 10, then the tick's countdown
        }
    }
}

// A meal at tick 0 sets the cooldown to 10, and the same tick lowers it to 9. Ticks 1 to 4 bring
// it down to 5, which tick 5 accepts again, giving one meal in five ticks. The step reports the
// meal but leaves the pellet in the list.
TEST(AlienFoodRule, EatsAgainOnlyAfterTheCooldownFalls) {
    Alien a = ready_alien(4, 200.0, 150.0);
    a.bite_cooldown = 1000;
    const std::vector<FoodPellet> food{pellet_at(230, 180)};
    auto rng = mt_seed(2);
    std::vector<int> eaten;
    for (int t = 0; t < 12; ++t) {
        // Without putting it back each time, the alien would drift toward the pellet and the
        // window would no longer be the same.
        a.x = 200.0;
        a.y = 150.0;
        a.vx = a.vy = 0.0;
        finwhirl::refresh_box(a);
        if (step(a, {}, rng, food).eat) eaten.push_back(t);
    }
    EXPECT_EQ(eaten, (std::vector<int>{0, 5, 10}));
}

// For kind 4 a bite costs 15 health and sets the hit cooldown just as a meal does. Health of
// exactly 0 counts as dead, so 15 is already too little to survive one.
TEST(AlienFoodRule, BitingAFishHurtsIt) {
    Alien a = ready_alien(4, 200.0, 150.0);
    const std::vector<Creature> fish{fish_at(240, 190)};
    auto rng = mt_seed(2);
    const AlienStepResult r = step(a, fish, rng);
    ASSERT_TRUE(r.bite.has_value());
    EXPECT_EQ(a.health, 85.0);
    EXPECT_EQ(a.hit_cooldown, 9);
    EXPECT_FALSE(r.dead);

    Alien weak = ready_alien(4, 200.0, 150.0);
    weak.health = 15.0;
    EXPECT_TRUE(step(weak, fish, rng).dead);
}

// The fish sits on the alien's centre and the pellet inside the window, yet the cooldown rules out
// the one and the delay the other, so the result stays empty.
TEST(AlienFoodRule, NothingToChaseWanders) {
    Alien a = ready_alien(4, 200.0, 150.0);
    a.bite_cooldown = 5;  // fish are not considered
    FoodPellet late = pellet_at(230, 180);
    late.edible_delay = 2;
    auto rng = mt_seed(9);
    const AlienStepResult r = step(a, {fish_at(240, 190)}, rng, {late});
    EXPECT_EQ(r, AlienStepResult{});
    EXPECT_NE(rng, mt_seed(9));  // the first wandering tick draws
    EXPECT_EQ(a.wander_clock, 0);
}

// --- Kind 5 ------------------------------------------------------------------

TEST(AlienKindFive, StaysLowBitesNothingAndTimesItsVolley) {
    // The fish is level with the alien's centre and at no distance from it. Another kind would
    // bite here once its cooldown ran out; this one just needs a target present for its volley
    // clock to run.
    Alien a = ready_alien(5, 200.0, 280.0);
    a.arrival = 15;
    a.bite_cooldown = 100;
    a.vy = 0.0;
    a.wander_dir = 1;
    const std::vector<Creature> fish{fish_at(240, 320)};  // in bite reach
    auto rng = mt_seed(4);
    int first_volley = -1;
    for (int t = 1; t <= 200 && first_volley < 0; ++t) {
        // Taken before the step because the shot origins are measured from the box as it stood
        // before this tick's movement.
        const int32_t ax = a.box_x, ay = a.box_y;
        const AlienStepResult r = step(a, fish, rng);
        EXPECT_FALSE(r.bite.has_value());
        EXPECT_EQ(a.y, 280.0);
        if (r.shoot) {
            first_volley = t;
            const std::array<IPoint, 3> right{IPoint{ax + 90, ay - 35}, IPoint{ax + 105, ay - 30},
                                              IPoint{ax + 120, ay - 25}};
            // The left set mirrors the right one about the box corner plus 40: 90 and -10, 105 and
            // -25, 120 and -40.
            const std::array<IPoint, 3> left{IPoint{ax - 10, ay - 35}, IPoint{ax - 25, ay - 30},
                                             IPoint{ax - 40, ay - 25}};
            EXPECT_EQ(r.origins, a.vx >= 0.0 ? right : left);
        }
    }
    // 6 ticks materialising, then the clock must exceed 75.
    EXPECT_EQ(first_volley, 6 + 76);
    EXPECT_EQ(a.shot_clock, 76);  // the pass resets it
}

// At 75 one more count would fire. The clock stands still without a target, so it resumes from
// there when one appears.
TEST(AlienKindFive, NoTargetsNoVolleyClock) {
    Alien a = ready_alien(5, 200.0, 280.0);
    a.shot_clock = 75;
    auto rng = mt_seed(4);
    const AlienStepResult r = step(a, {}, rng);
    EXPECT_FALSE(r.shoot);
    EXPECT_EQ(a.shot_clock, 75);
}

TEST(AlienKindFive, ShootingSkipsTheAnimation) {
    Alien a = ready_alien(5, 200.0, 280.0);
    a.shot_clock = 75;
    a.swim_cycle = 4;
    a.frame = 2;
    // Easing changes the speed by at most about 0.1 in a tick, so whatever direction is drawn the
    // alien still heads left and the left-hand origins apply.
    a.vx = -1.0;
    a.wander_dir = 0;
    a.facing = -1.0;
    auto rng = mt_seed(4);
    const AlienStepResult r = step(a, {fish_at(0, 300)}, rng);
    ASSERT_TRUE(r.shoot);
    EXPECT_EQ(a.swim_cycle, 4);
    EXPECT_EQ(a.frame, 2);
    EXPECT_EQ(r.origins[0], (IPoint{190, 245}));
}

// --- Animation -----------------------------------------------------------------

TEST(AlienAnimate, TurningPoseAndCells) {
    struct Case {
        const char* name;
        int32_t kind;
        double facing, vx;
        int32_t turn, shot_pose, swim_cycle;
        int32_t turn_after, frame_after, swim_after, pose_after;
        double facing_after;
    };
    const Case cases[] = {
        {"turn to the left starts", 1, 1.0, -0.5, 0, 0, 3, 9, 0, 3, 0, -0.5},
        {"turn to the right starts", 1, -1.0, 0.5, 0, 0, 3, -9, 1, 3, 0, 0.5},
        {"turn runs down", 1, 1.0, 1.0, 4, 0, 3, 3, 6, 3, 0, 1.0},
        {"turn runs up", 1, -1.0, -1.0, -4, 0, 3, -3, 7, 3, 0, -1.0},
        {"swim cycle", 1, 1.0, 1.0, 0, 0, 3, 0, 2, 4, 0, 1.0},
        {"swim cycle wraps", 1, 1.0, 1.0, 0, 0, 19, 0, 0, 0, 0, 1.0},
        {"kind 5 never strokes", 5, 1.0, 3.0, 0, 0, 11, 0, 6, 12, 0, 3.0},
        {"firing pose", 5, 1.0, 1.0, 0, 6, 3, 0, 5, 3, 5, 1.0},
        {"pose ends", 5, 1.0, 1.0, 0, 1, 13, 0, 0, 1, 0, 1.0},
        {"pose ends while turning", 5, 1.0, -1.0, 0, 1, 13, 9, 0, 0, 0, -1.0},
        {"facing 0 stays", 1, 0.0, 1.0, 0, 0, 0, 0, 0, 1, 0, 0.0},
    };
    for (const Case& c : cases) {
        Alien a = ready_alien(c.kind, 100, 100);
        a.facing = c.facing;
        a.vx = c.vx;
        a.turn = c.turn;
        a.shot_pose = c.shot_pose;
        a.swim_cycle = c.swim_cycle;
        alien_animate(a);
        EXPECT_EQ(a.turn, c.turn_after) << c.name;
        EXPECT_EQ(a.frame, c.frame_after) << c.name;
        EXPECT_EQ(a.swim_cycle, c.swim_after) << c.name;
        EXPECT_EQ(a.shot_pose, c.pose_after) << c.name;
        EXPECT_EQ(a.facing, c.facing_after) << c.name;
    }
}

// A stroke has three parts: a small recoil of half s, a surge of one and a half s, then a glide of
// s until the cycle wraps after 50. A slow alien wraps after 19 instead.
TEST(AlienAnimate, SwimmingStrokeMovesTheAlien) {
    // vx 2, vy 1, drag 2: s = (0.5, 0.25).
    const struct {
        int32_t cycle;  // before
        double dx, dy;
        int32_t frame, cycle_after;
    } rows[] = {
        {0, -0.25, -0.125, 0, 1},  {5, -0.25, -0.125, 3, 6}, {6, 0.75, 0.375, 3, 7},
        {9, 0.75, 0.375, 5, 10},   {10, 0.5, 0.25, 6, 11},   {38, 0.5, 0.25, 6, 39},
        {39, 0.5, 0.25, 5, 40},    {48, 0.5, 0.25, 0, 49},   {49, 0.5, 0.25, 0, 50},
        {50, 0.0, 0.0, 0, 0},
    };
    for (const auto& r : rows) {
        Alien a = ready_alien(1, 100, 100);
        a.vx = 2.0;
        a.vy = 1.0;
        a.swim_cycle = r.cycle;
        alien_animate(a);
        // Exact comparison works because these offsets are quarters and eighths, which a double
        // holds without rounding.
        EXPECT_EQ(a.x, 100.0 + r.dx) << r.cycle;
        EXPECT_EQ(a.y, 100.0 + r.dy) << r.cycle;
        EXPECT_EQ(a.frame, r.frame) << r.cycle;
        EXPECT_EQ(a.swim_cycle, r.cycle_after) << r.cycle;
        EXPECT_EQ(a.box_x, 100) << "the box is refreshed by the step, not here";
    }
}

// --- Click hit test ---------------------------------------------------------------

TEST(AlienHitTest, MissesOutsideTheBoxAndDuringTheCooldown) {
    const struct {
        int32_t x, y, cooldown;
    } misses[] = {{100, 150, 0}, {260, 150, 0}, {150, 100, 0}, {150, 260, 0}, {150, 150, 1}};
    for (const auto& m : misses) {
        Alien a = ready_alien(1, 100.0, 100.0);
        a.hit_cooldown = m.cooldown;
        const Alien before = a;
        EXPECT_EQ(alien_hit_test(a, m.x, m.y, 3), 2) << m.x << "," << m.y;
        EXPECT_EQ(a, before);
    }
    Alien a = ready_alien(1, 100.0, 100.0);
    a.hit_cooldown = -2;
    EXPECT_EQ(alien_hit_test(a, 101, 259, 1), 0);
}

// The push points away from the click and replaces the old speed instead of adding to it. A corner
// gives 5 on both axes, the middle of a side gives 6 on one axis, and the centre cell, with 160
// and 200 included, changes nothing.
TEST(AlienHitTest, KnockbackByRegion) {
    // Alien at (100, 100), drag 2 (kind 1): left column below x 160, right
    // above 200; top row below y 160, bottom above 200.
    const struct {
        int32_t x, y;
        double vx, vy;
    } rows[] = {
        {120, 120, 5.0, 5.0},   {120, 180, 6.0, 0.5},   {120, 240, 5.0, -5.0},
        {240, 120, -5.0, 5.0},  {240, 180, -6.0, 0.5},  {240, 240, -5.0, -5.0},
        {180, 120, 1.5, 6.0},   {180, 180, 1.5, 0.5},   {180, 240, 1.5, -6.0},
        {160, 160, 1.5, 0.5},   {200, 200, 1.5, 0.5},
    };
    for (const auto& r : rows) {
        Alien a = ready_alien(1, 100.0, 100.0);
        a.vx = 1.5;
        a.vy = 0.5;
        EXPECT_EQ(alien_hit_test(a, r.x, r.y, 4), 0);
        EXPECT_EQ(a.vx, r.vx) << r.x << "," << r.y;
        EXPECT_EQ(a.vy, r.vy) << r.x << "," << r.y;
        EXPECT_EQ(a.health, 50.0 - 12.0);
        EXPECT_EQ(a.hit_cooldown, 10);
    }
}

// Weapon 4 takes 10 from kind 5 where kind 1 loses 12. The row clicked does not matter, and during
// the firing pose the alien loses health but is not pushed at all.
TEST(AlienHitTest, KindFiveTakesLessAndIsOnlyPushedSideways) {
    const struct {
        int32_t x, y, shot_pose;
        double vx;
    } rows[] = {{120, 120, 0, 3.6}, {240, 240, 0, -3.6}, {180, 120, 0, 0.7}, {120, 120, 3, 0.7}};
    for (const auto& r : rows) {
        Alien a = ready_alien(5, 100.0, 100.0);
        a.vx = 0.7;
        a.vy = 0.2;
        a.shot_pose = r.shot_pose;
        EXPECT_EQ(alien_hit_test(a, r.x, r.y, 4), 0);
        EXPECT_DOUBLE_EQ(a.vx, r.vx);
        EXPECT_EQ(a.vy, 0.2);
        EXPECT_EQ(a.health, 150.0 - 10.0);
    }
}

// Exactly 0 health is a defeat and returns 1. The cooldown that a surviving alien gets is left out
// in that case.
TEST(AlienHitTest, ADefeatingHitSetsNoCooldown) {
    Alien a = ready_alien(2, 100.0, 100.0);
    a.health = 6.0;
    EXPECT_EQ(alien_hit_test(a, 180, 180, 2), 1);
    EXPECT_EQ(a.health, 0.0);
    EXPECT_EQ(a.hit_cooldown, 0);
}

// --- Starcatcher stand-ins -----------------------------------------------------------

TEST(StarcatcherProxies, StandAtTheStarcatchersWithStageFive) {
    StarcatcherRec s1;
    s1.box_x = 123;
    s1.box_y = 410;
    s1.x = 123.9;
    StarcatcherRec s2;
    s2.box_x = -5;
    s2.box_y = 300;
    const auto proxies = finwhirl::starcatcher_proxies({s1, s2});
    ASSERT_EQ(proxies.size(), 2u);
    EXPECT_EQ(proxies[0].box_x, 123);
    EXPECT_EQ(proxies[0].box_y, 410);
    EXPECT_EQ(proxies[1].box_x, -5);
    EXPECT_EQ(proxies[0].stage, 5);
    EXPECT_EQ(proxies[0].kind, 0);
    // Each one is the creature a generator seeded anew makes at the
    // starcatcher's whole-pixel place, field for field, however many come.
    const auto proxies_again = finwhirl::starcatcher_proxies({s2, s1, s2});
    const auto expect = [](const StarcatcherRec& s) {
        auto fresh = mt_seed(0);
        Creature c = finwhirl::creature_new(s.box_x, s.box_y, fresh);
        c.stage = 5;
        return c;
    };
    EXPECT_EQ(proxies[0], expect(s1));
    EXPECT_EQ(proxies[1], expect(s2));
    EXPECT_EQ(proxies_again, (std::vector<Creature>{expect(s2), expect(s1), expect(s2)}));
    EXPECT_TRUE(finwhirl::starcatcher_proxies({}).empty());
}

}  // namespace
