// Missiles and strikes on their own: steering, hits, headings, spin and
// leaving the tank.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "finwhirl/alien.hpp"

namespace {

using finwhirl::Creature;
using finwhirl::IPoint;
using finwhirl::missile_step;
using finwhirl::MissileOutcome;
using finwhirl::Projectile;
using finwhirl::strike_step;
using finwhirl::StrikeOutcome;

Projectile missile_at(double x, double y, double vx = 0.0, double vy = 0.0) {
    Projectile m;
    m.kind = finwhirl::PROJECTILE_MISSILE;
    m.x = x;
    m.y = y;
    m.vx = vx;
    m.vy = vy;
    m.drag = 0.8;
    finwhirl::refresh_box(m);
    return m;
}

Projectile strike_at(double x, double y, double vx = 0.0, double vy = 0.0) {
    Projectile s;
    s.kind = finwhirl::PROJECTILE_STRIKE;
    s.target = 0;
    s.x = x;
    s.y = y;
    s.vx = vx;
    s.vy = vy;
    s.drag = 0.4;
    finwhirl::refresh_box(s);
    return s;
}

TEST(MissileStep, HeadingFollowsTheSteeredVelocity) {
    // The missile's centre is (340, 240); the fish lies far off in one of the
    // four corners, so each speed moves by 0.2 toward it unless at its limit.
    enum Corner { LowerRight, UpperLeft, LowerLeft, UpperRight };
    const IPoint fish_at[] = {{400, 300}, {100, 100}, {100, 300}, {400, 100}};
    const struct {
        Corner corner;
        double vx, vy;              // before
        double vx_after, vy_after;  // after the steering
        int32_t frame;
    } rows[] = {
        {LowerRight, 0.3, 3.0, 0.5, 3.0, 12},  // slow sideways: straight down
        {UpperLeft, 0.2, -0.8, 0.0, -1.0, 4},  // straight up
        {LowerRight, 2.0, 2.6, 2.0, 2.6, 12},  {UpperLeft, -2.0, -2.6, -2.0, -2.6, 4},
        {LowerRight, 2.0, 2.2, 2.0, 2.2, 13},  {LowerLeft, -2.0, 2.2, -2.0, 2.2, 11},
        {UpperRight, 2.0, -2.2, 2.0, -2.2, 3}, {UpperLeft, -2.0, -2.2, -2.0, -2.2, 5},
        {LowerRight, 2.0, 1.8, 2.0, 1.8, 14},  {LowerLeft, -2.0, 1.8, -2.0, 1.8, 10},
        {UpperRight, 2.0, -1.8, 2.0, -1.8, 2}, {UpperLeft, -2.0, -1.8, -2.0, -1.8, 6},
        {LowerRight, 2.0, 1.0, 2.0, 1.2, 15},  {LowerLeft, -2.0, 1.0, -2.0, 1.2, 9},
        {UpperRight, 2.0, -1.0, 2.0, -1.2, 1}, {UpperLeft, -2.0, -1.0, -2.0, -1.2, 7},
        {LowerRight, 2.0, 0.3, 2.0, 0.5, 0},   {LowerLeft, -2.0, 0.3, -2.0, 0.5, 8},
    };
    for (const auto& r : rows) {
        Projectile m = missile_at(300.0, 200.0, r.vx, r.vy);
        EXPECT_EQ(missile_step(m, fish_at[r.corner]), MissileOutcome::Flying);
        EXPECT_DOUBLE_EQ(m.vx, r.vx_after) << r.vx << "," << r.vy;
        EXPECT_DOUBLE_EQ(m.vy, r.vy_after) << r.vx << "," << r.vy;
        EXPECT_EQ(m.frame, r.frame) << r.vx << "," << r.vy;
        EXPECT_DOUBLE_EQ(m.x, 300.0 + m.vx / 0.8);
        EXPECT_DOUBLE_EQ(m.y, 200.0 + m.vy / 0.8);
    }
}

TEST(MissileStep, SteeringBandsAroundTheFish) {
    // Fish box (200, 200); c is the missile's centre x. Far from the fish
    // vertically (it lies above), so only the horizontal speed is checked.
    const struct {
        double c, vx, vx_after;
    } rows[] = {
        {281, 0.0, -0.2}, {281, -1.8, -1.8},  // right of the fish
        {199, 0.0, 0.2},  {199, 1.8, 1.8},    // left of it
        {261, 0.0, -0.2}, {261, -1.4, -1.4},  // right part
        {219, 0.0, 0.2},  {219, 1.4, 1.4},    // left part
        {239, 0.0, 0.2},  {239, 0.6, 0.6},    // just left of the middle
        {241, 0.0, -0.2}, {241, -0.6, -0.6},  // just right of it
        {240, 0.3, 0.3},                      // on the middle
    };
    for (const auto& r : rows) {
        Projectile m = missile_at(r.c - 40.0, 50.0, r.vx, 0.0);
        missile_step(m, IPoint{200, 200});
        EXPECT_DOUBLE_EQ(m.vx, r.vx_after) << r.c << " " << r.vx;
    }
    // Vertically the middle bands use 0.1 and the limits 0.2.
    const struct {
        double c, vy, vy_after;
    } vrows[] = {
        {239, 0.0, 0.1}, {239, 0.2, 0.2}, {241, 0.0, -0.1}, {241, -0.2, -0.2}, {240, 0.1, 0.1},
        {219, 0.0, 0.2}, {261, 0.0, -0.2},
    };
    for (const auto& r : vrows) {
        Projectile m = missile_at(20.0, r.c - 40.0, 0.0, r.vy);
        missile_step(m, IPoint{200, 200});
        EXPECT_DOUBLE_EQ(m.vy, r.vy_after) << r.c << " " << r.vy;
    }
}

TEST(MissileStep, HitEndsTheStepWithoutMoving) {
    // Centre strictly inside (tx + 10, tx + 70) x (ty + 10, ty + 70).
    Projectile m = missile_at(175.0, 175.0, 1.0, 1.0);
    m.launch = 5;
    EXPECT_EQ(missile_step(m, IPoint{200, 200}), MissileOutcome::HitFish);
    EXPECT_EQ(m.x, 175.0);
    EXPECT_EQ(m.launch, 5);
    EXPECT_DOUBLE_EQ(m.vx, 1.2);  // the steering of this step stays

    Projectile edge = missile_at(170.0, 175.0);  // centre x = tx + 10: no hit
    EXPECT_EQ(missile_step(edge, IPoint{200, 200}), MissileOutcome::Flying);
}

TEST(MissileStep, ExpiresWithoutItsFishOrWhenHeldTooLong) {
    Projectile lost = missile_at(100.0, 100.0, 1.0, 1.0);
    const Projectile before = lost;
    EXPECT_EQ(missile_step(lost, std::nullopt), MissileOutcome::Expired);
    EXPECT_EQ(lost, before);

    // Caught by a pet: age counts from 1 and the missile expires when it
    // reaches its limit, even with its fish still there.
    Projectile held = missile_at(100.0, 100.0);
    held.age = 1;
    int flying = 0;
    while (missile_step(held, IPoint{400, 300}) == MissileOutcome::Flying) ++flying;
    EXPECT_EQ(flying, 8);
    EXPECT_EQ(held.age, 10);

    Projectile held_lost = missile_at(100.0, 100.0);
    held_lost.age = 3;
    EXPECT_EQ(missile_step(held_lost, std::nullopt), MissileOutcome::Expired);
    EXPECT_EQ(held_lost.age, 4);
}

TEST(MissileStep, ClampedBeforeTheMoveAndLaunchCountsDown) {
    Projectile m = missile_at(5.0, 400.0, -1.8, 1.8);
    m.launch = 1;
    missile_step(m, IPoint{0, 500});
    EXPECT_DOUBLE_EQ(m.x, 10.0 + m.vx / 0.8);
    EXPECT_DOUBLE_EQ(m.y, 370.0 + m.vy / 0.8);
    EXPECT_EQ(m.launch, 0);
    EXPECT_EQ(m.box_x, static_cast<int32_t>(m.x));
    missile_step(m, IPoint{0, 500});
    EXPECT_EQ(m.launch, 0);
}

// --- Strikes ----------------------------------------------------------------------

TEST(StrikeStep, SteeringBandsAroundTheAlien) {
    // Alien box (200, 100); c is the strike's centre x (x + 25). The strike
    // flies far below the alien so that it cannot hit.
    const struct {
        double c, vx, vx_after;
    } rows[] = {
        {401, 0.0, -0.2}, {401, -1.8, -1.8}, {159, 0.0, 0.2},  {159, 1.8, 1.8},
        {311, 0.0, -0.2}, {311, -1.4, -1.4}, {249, 0.0, 0.2},  {249, 1.4, 1.4},
        {279, 0.0, 0.2},  {279, 0.6, 0.6},   {281, 0.0, -0.2}, {281, -0.6, -0.6},
        {280, 0.4, 0.4},
    };
    for (const auto& r : rows) {
        Projectile s = strike_at(r.c - 25.0, 350.0, r.vx, 0.0);
        EXPECT_EQ(strike_step(s, IPoint{200, 100}, true).code, StrikeOutcome::Flying);
        EXPECT_DOUBLE_EQ(s.vx, r.vx_after) << r.c << " " << r.vx;
    }
    // Vertically, around ay + 80 = 180: 0.1 steps and 0.2 limits.
    const struct {
        double c, vy, vy_after;
    } vrows[] = {
        {179, 0.0, 0.1}, {179, 0.2, 0.2}, {181, 0.0, -0.1}, {181, -0.2, -0.2}, {180, 0.1, 0.1},
        {301, 0.0, -0.2}, {59, 0.0, 0.2},
    };
    for (const auto& r : vrows) {
        Projectile s = strike_at(500.0, r.c - 25.0, 0.0, r.vy);
        strike_step(s, IPoint{200, 100}, true);
        EXPECT_DOUBLE_EQ(s.vy, r.vy_after) << r.c << " " << r.vy;
    }
}

TEST(StrikeStep, HitsOnceAndBouncesOff) {
    // Centre (280, 180) in the alien box at (200, 100).
    Projectile s = strike_at(255.0, 155.0, 1.0, 0.5);
    s.target = 3;
    const StrikeOutcome out = strike_step(s, IPoint{200, 100}, true);
    EXPECT_EQ(out, (StrikeOutcome{StrikeOutcome::HitAlien, 15, 3}));
    EXPECT_EQ(s.spent, 1);
    EXPECT_FALSE(s.target.has_value());
    EXPECT_EQ(s.drag, 1.5);
    // Steering first (centre x 280 is the middle: no change; y 180 likewise),
    // then negated, then the small drop of the hit tick.
    EXPECT_EQ(s.vx, -1.0);
    EXPECT_DOUBLE_EQ(s.vy, -0.5 + 0.2);
    EXPECT_DOUBLE_EQ(s.x, 255.0 - 1.0 / 1.5);
    EXPECT_DOUBLE_EQ(s.y, 155.0 + (-0.5 + 0.2) / 1.5);
    EXPECT_EQ(s.spin, 1);  // one step on the tick of the hit, vx < 0
    EXPECT_EQ(s.frame, 0);

    // Spent: inside the alien again, it neither steers nor hits.
    const double vx = s.vx, vy = s.vy;
    const StrikeOutcome again = strike_step(s, IPoint{200, 100}, true);
    EXPECT_EQ(again.code, StrikeOutcome::Flying);
    EXPECT_EQ(s.vx, vx);
    EXPECT_EQ(s.vy, vy);
}

TEST(StrikeStep, HitZoneIsStrict) {
    const struct {
        double cx, cy;
        bool hit;
    } rows[] = {{221, 121, true}, {220, 180, false}, {339, 239, true}, {340, 180, false},
                {280, 120, false}, {280, 240, false}};
    for (const auto& r : rows) {
        Projectile s = strike_at(r.cx - 25.0, r.cy - 25.0);
        EXPECT_EQ(strike_step(s, IPoint{200, 100}, true).code == StrikeOutcome::HitAlien, r.hit)
            << r.cx << "," << r.cy;
    }
}

TEST(StrikeStep, LeavesTheTankAtTheEdgesAndLosesAHitThere) {
    const struct {
        double x, y;
    } out_of_tank[] = {{-20.5, 200}, {580.5, 200}, {300, 44.5}, {300, 380.5}};
    for (const auto& p : out_of_tank) {
        Projectile s = strike_at(p.x, p.y, 1.0, 1.0);
        s.spent = 1;
        s.target.reset();
        const Projectile before = s;
        EXPECT_EQ(strike_step(s, std::nullopt, true).code, StrikeOutcome::Left);
        EXPECT_EQ(s, before) << "nothing moves";
    }
    // Inside an alien that hangs over the left edge: the hit is lost.
    Projectile s = strike_at(-30.0, 200.0);
    EXPECT_EQ(strike_step(s, IPoint{-100, 150}, true).code, StrikeOutcome::Left);

    Projectile edge = strike_at(-20.0, 45.0, 1.0, 1.0);
    edge.spent = 1;
    EXPECT_EQ(strike_step(edge, std::nullopt, true).code, StrikeOutcome::Flying);
}

TEST(StrikeStep, SpinFollowsTheSideways) {
    const struct {
        double vx;
        int32_t spin, spin_after;
    } rows[] = {{-1.0, 0, 2}, {-1.0, 19, 1}, {1.0, 0, 18}, {1.0, 5, 3}, {0.0, 1, 19}};
    for (const auto& r : rows) {
        Projectile s = strike_at(300.0, 300.0, r.vx, 1.0);
        s.spent = 1;
        s.target.reset();
        s.spin = r.spin;
        strike_step(s, std::nullopt, false);
        EXPECT_EQ(s.spin, r.spin_after) << r.vx << " " << r.spin;
        EXPECT_EQ(s.frame, r.spin_after / 2);
    }
}

TEST(StrikeStep, UnsteeredStrikeFliesStraightAndAStillOneLeaves) {
    // Its alien is gone (no alien at its index): it flies straight on.
    Projectile moving = strike_at(300.0, 200.0, 0.5, 0.0);
    moving.target = 7;
    EXPECT_EQ(strike_step(moving, std::nullopt, true).code, StrikeOutcome::Flying);
    EXPECT_EQ(moving.vx, 0.5);
    EXPECT_DOUBLE_EQ(moving.x, 300.0 + 0.5 / 0.4);

    // Without speed it would never reach an edge: it leaves at once.
    Projectile still = strike_at(300.0, 200.0);
    still.target = 7;
    EXPECT_EQ(strike_step(still, std::nullopt, true).code, StrikeOutcome::Left);

    // A hit straight on the alien's middle with vy 0.2 before it: the bounce
    // leaves (0, -0.2 + 0.2) = (0, 0). The strike is gone on the next tick.
    Projectile s = strike_at(255.0, 155.0, 0.0, 0.2);
    EXPECT_EQ(strike_step(s, IPoint{200, 100}, true).code, StrikeOutcome::HitAlien);
    EXPECT_EQ(s.vx, 0.0);
    EXPECT_EQ(s.vy, 0.0);
    EXPECT_EQ(strike_step(s, IPoint{200, 100}, true).code, StrikeOutcome::Left);

    // Rounding leftovers count as still; a real speed of 0.1 does not.
    Projectile fuzz = strike_at(300.0, 200.0, 2.7e-17, -1e-3);
    fuzz.spent = 1;
    EXPECT_EQ(strike_step(fuzz, std::nullopt, false).code, StrikeOutcome::Left);
    Projectile slow = strike_at(300.0, 200.0, 0.0, 0.1);
    slow.spent = 1;
    EXPECT_EQ(strike_step(slow, std::nullopt, false).code, StrikeOutcome::Flying);
}

TEST(DeadFishSerials, DeadAndMarkedOnlyGuppiesFirst) {
    auto fish = [](uint8_t dead, uint8_t targeted, int32_t serial) {
        Creature c;
        c.dead = dead;
        c.targeted = targeted;
        c.target_serial = serial;
        return c;
    };
    const std::vector<Creature> guppies{fish(1, 1, 7), fish(1, 0, 8), fish(0, 1, 9), fish(1, 1, 3)};
    const std::vector<Creature> carnivores{fish(1, 1, 1), fish(0, 0, 2)};
    EXPECT_EQ(finwhirl::dead_fish_serials(guppies, carnivores), (std::vector<int32_t>{7, 3, 1}));
}

}  // namespace
