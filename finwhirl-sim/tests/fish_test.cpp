/*
 * Checks how a creature is drawn from a random generator and how one tick of swimming or turning
 * changes it. Creation is compared with draws read ahead from the same generator state, so both
 * the values and the number of draws are fixed. Swimming gets a table of hand-set creatures, plus
 * separate tests for the glide, the mode that uses its two generators. Turning is run tick by tick
 * and judged by the cell it leaves, while the turn, mouth and swim-cycle counters carry over
 * between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draws.hpp"
#include "finwhirl/fish.hpp"

namespace {

using finwhirl::Creature;
using finwhirl::creature_new;
using finwhirl::swim_step;
using finwhirl::turn_step;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// The order of the six draws matters as much as the formulas: two draws swapped in creature_new
// would still give plausible fish, but different ones for the same seed.
TEST(CreatureNew, SixDrawsInOrderGiveTheTraits) {
    bool saw_left = false, saw_right = false;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        auto rng = mt_seed(seed);
        // raw_draws reads ahead without moving rng. If it moved it, the comparison with a
        // generator advanced by 6 would be another 6 draws off.
        const auto d = raw_draws(rng, 6);
        const Creature c = creature_new(123, -45, rng);
        EXPECT_EQ(rng, advanced(mt_seed(seed), 6)) << seed;
        const bool left = (d[0] & 1) == 0;
        (left ? saw_left : saw_right) = true;
        EXPECT_EQ(c.vx, left ? -0.1 : 0.0);
        EXPECT_EQ(c.facing, left ? -1.0 : 1.0);
        const double speeds[3] = {2.0, 1.8, 1.6};
        EXPECT_EQ(c.speed, speeds[d[1] % 3]);
        // The remainders set the ranges: hunger 400 to 599, growth_step 4 to 6, swim_mode 0 to 9
        // and coin_interval 150 to 349. A draw of 1234, for example, gives hunger 400 + 34 = 434.
        EXPECT_EQ(c.hunger, 400 + static_cast<int32_t>(d[2] % 200));
        EXPECT_EQ(c.growth_step, 4 + static_cast<int32_t>(d[3] % 3));
        EXPECT_EQ(c.swim_mode, static_cast<int32_t>(d[4] % 10));
        EXPECT_EQ(c.coin_interval, 150 + static_cast<int32_t>(d[5] % 200));
        EXPECT_EQ(c.x, 123.0);
        EXPECT_EQ(c.y, -45.0);
        EXPECT_EQ(c.box_x, 123);
        EXPECT_EQ(c.box_y, -45);
    }
    EXPECT_TRUE(saw_left && saw_right);
}

TEST(CreatureNew, FixedStartingValues) {
    auto rng = mt_seed(77);
    const Creature c = creature_new(0, 0, rng);
    EXPECT_FALSE(c.snapshot.has_value());
    EXPECT_FALSE(c.pet_state.has_value());
    EXPECT_EQ(c.vy, -0.5);
    EXPECT_EQ(c.turn_dir, 1);
    EXPECT_EQ(c.y_max, 370);
    EXPECT_EQ(c.x_min, 10);
    EXPECT_EQ(c.x_max, 540);
    EXPECT_EQ(c.y_min, 95);
    EXPECT_EQ(c.hungry_line, 300);
    EXPECT_EQ(c.starve_mark, -1);
    EXPECT_EQ(c.hunger_hold, -1);
    EXPECT_EQ(c.swim_timer, 40);
    EXPECT_EQ(c.tutorial, 1);
    EXPECT_EQ(c.stage, 0);
    EXPECT_EQ(c.kind, 0);
    EXPECT_EQ(c.growth, 0);
    EXPECT_EQ(c.sink_time, 0);
}

// One idle-swimming case: the creature before, and what must hold after.
struct SwimCase {
    const char* name;
    int32_t mode;
    double x, y, vx, vy, speed;
    int32_t swim_timer, sink_time, turn_dir, pace, tired;
    // expected
    double vx_after, vy_after, y_after;
    int32_t timer_after, pace_after, mode_after, turn_dir_after;
};

TEST(SwimStep, PatternsByTable) {
    // Drifting and rising move y by a fixed amount divided by speed: at speed 2.0 a drift from 200
    // ends at 200 - 0.25 / 2.0 = 199.875, a rise at 200 - 0.5 / 2.0 = 199.75. The sideways push
    // waits until swim_timer is 40: "rise left" at 39 keeps vx 0.2, "rise left turns" at 40 goes
    // to -0.8. Dive and cruise rows leave y as it was, whatever vy becomes.
    const SwimCase cases[] = {
        // drifting
        {"drift holds", 0, 300, 200, 1.2, -3, 2.0, 10, 0, 1, 3, 0, 1.2, 0.5, 199.875, 10, 3, 0, 1},
        {"drift slows", 0, 300, 200, 1.2, 0, 2.0, 40, 0, 1, 3, 0, 0.7, 0.5, 199.875, 0, 0, 0, 1},
        {"drift slows left", 0, 300, 200, -1.7, 0, 1.6, 41, 0, 1, 0, 0, -1.2, 0.5, 200 - 0.25 / 1.6,
         0, 1, 0, 1},
        {"drift slow keeps vx", 0, 300, 200, 0.4, 0, 2.0, 40, 0, 1, 3, 0, 0.4, 0.5, 199.875, 0, 0, 0,
         1},
        {"drift sinking keeps vy", 0, 300, 200, 0, 7, 2.0, 0, 5, 1, 0, 0, 0, 7, 199.875, 0, 0, 0, 1},
        {"drift tired sinks", 0, 300, 200, 0, 0, 2.0, 0, 0, 1, 0, 3, 0, 1.0, 199.875, 0, 0, 0, 1},
        // rising
        {"rise right", 1, 300, 200, -0.5, 2, 2.0, 40, 0, 1, 3, 0, 0.5, -0.5, 199.75, 0, 0, 1, 1},
        {"rise above target stays", 1, 300, 200, 1.5, 0, 2.0, 40, 0, 1, 0, 0, 1.5, -0.5, 199.75, 0, 1,
         1, 1},
        {"rise far above falls", 1, 300, 200, 2.5, 0, 2.0, 40, 0, 1, 0, 0, 1.5, -0.5, 199.75, 0, 1, 1,
         1},
        {"rise left", 2, 300, 200, 0.2, 0, 1.8, 39, 0, 1, 0, 0, 0.2, -0.5, 200 - 0.5 / 1.8, 39, 0, 2,
         1},
        {"rise left turns", 2, 300, 200, 0.2, 0, 1.8, 40, 0, 1, 0, 0, 0.2 - 1.0, -0.5,
         200 - 0.5 / 1.8, 0, 0, 2, 1},
        // diving
        {"dive left", 3, 300, 100, 0, 0, 2.0, 40, 0, 1, 0, 0, -1, 1, 100, 0, 1, 3, 1},
        {"dive right passes target", 4, 300, 100, 0.5, 0, 2.0, 40, 0, 1, 0, 0, 1.5, 1, 100, 0, 1, 4,
         1},
        {"dive fast slows pace", 4, 300, 100, 0.5, 3.5, 2.0, 40, 0, 1, 5, 0, 1.5, 3.5, 100, 0, 4, 4,
         1},
        {"dive ignores sink", 3, 300, 100, 0, 0, 2.0, 10, 9, 1, 2, 0, 0, 0, 100, 10, 2, 3, 1},
        {"dive deep ends", 3, 300, 241, 0, 0, 2.0, 10, 0, 1, 2, 0, 0, 0, 241, 10, 2, 0, 1},
        {"dive deep ends after turn", 4, 300, 240.5, 0, 0, 2.0, 40, 0, 1, 2, 0, 1, 1, 240.5, 0, 3, 0,
         1},
        // cruising
        {"cruise left", 5, 300, 200, 1.0, 0, 2.0, 40, 0, -1, 0, 0, -1.0, -0.5, 200, 0, 1, 5, -1},
        {"cruise left edge", 7, 100, 200, -0.5, 0, 2.0, 40, 0, -1, 0, 0, 0.5, -0.5, 200, 0, 1, 7, 1},
        {"cruise right", 9, 200, 200, 0.5, 0, 2.0, 40, 0, 1, 0, 0, 1.5, -0.5, 200, 0, 1, 9, 1},
        {"cruise right edge", 6, 300, 200, -1.0, 0, 2.0, 40, 0, 1, 0, 0, -1.0, -0.5, 200, 0, 1, 6, -1},
        {"cruise near top", 8, 300, 110, 0, 0, 2.0, 3, 0, 1, 0, 0, 0, -0.1, 110, 3, 0, 8, 1},
        {"cruise sinking", 8, 300, 110, 0, 4, 2.0, 3, 2, 1, 0, 0, 0, 4, 110, 3, 0, 8, 1},
        {"other modes cruise", 77, 300, 200, 1.0, 0, 2.0, 40, 0, -1, 0, 0, -1.0, -0.5, 200, 0, 1, 77,
         -1},
        {"odd turn_dir", 5, 300, 200, 1.0, 0, 2.0, 40, 0, 0, 3, 0, 1.0, -0.5, 200, 0, 3, 5, 0},
        // negative modes do nothing
        {"negative", -1, 300, 200, 1.0, 2, 2.0, 40, 0, 1, 3, 0, 1.0, 2, 200, 40, 3, -1, 1},
    };
    for (const SwimCase& k : cases) {
        SCOPED_TRACE(k.name);
        auto rng = mt_seed(5);
        Creature c = creature_new(0, 0, rng);
        c.swim_mode = k.mode;
        c.x = k.x;
        c.y = k.y;
        c.vx = k.vx;
        c.vy = k.vy;
        c.speed = k.speed;
        c.swim_timer = k.swim_timer;
        c.sink_time = k.sink_time;
        c.turn_dir = k.turn_dir;
        c.pace = k.pace;
        c.tired = k.tired;
        auto first = mt_seed(1), second = mt_seed(2);
        swim_step(c, first, second);
        EXPECT_DOUBLE_EQ(c.vx, k.vx_after);
        EXPECT_DOUBLE_EQ(c.vy, k.vy_after);
        EXPECT_DOUBLE_EQ(c.y, k.y_after);
        EXPECT_EQ(c.x, k.x);
        // swim_step reads and restarts the timer but does not count it up: in the drift rows 10
        // stays 10 and 40 becomes 0.
        EXPECT_EQ(c.swim_timer, k.timer_after);
        EXPECT_EQ(c.pace, k.pace_after);
        EXPECT_EQ(c.swim_mode, k.mode_after);
        EXPECT_EQ(c.turn_dir, k.turn_dir_after);
        EXPECT_EQ(first, mt_seed(1));  // only the glide draws
        EXPECT_EQ(second, mt_seed(2));
    }
}

TEST(SwimStep, GlideEasesBigSpeedsThenPicksAPattern) {
    auto rng = mt_seed(5);
    Creature base = creature_new(0, 0, rng);
    base.swim_mode = finwhirl::SWIM_GLIDE;
    base.x = 300;
    base.vx = 3.0;
    base.vy = -2.5;
    base.mode_timer = 17;

    // Before 31: only pace and mode_timer.
    Creature c = base;
    c.swim_timer = 30;
    auto first = mt_seed(1), second = mt_seed(2);
    swim_step(c, first, second);
    EXPECT_EQ(c.vx, 3.0);
    EXPECT_EQ(c.pace, 3);
    EXPECT_EQ(c.mode_timer, 0);
    EXPECT_EQ(c.swim_mode, finwhirl::SWIM_GLIDE);

    // From 31: speeds above 2 in size shrink by 0.95, small ones stay.
    c = base;
    c.swim_timer = 31;
    c.vy = 1.5;
    swim_step(c, first, second);
    EXPECT_EQ(c.vx, 3.0 * 0.95);
    EXPECT_EQ(c.vy, 1.5);
    EXPECT_EQ(c.pace, 3);  // taken before the easing
    // The same two generators went through both calls, so this also shows that the step at
    // swim_timer 30 drew nothing.
    EXPECT_EQ(first, mt_seed(1));
    EXPECT_EQ(second, mt_seed(2));
}

TEST(SwimStep, GlideDrawsTheSecondGeneratorOnlyInsideTheMargins) {
    auto rng = mt_seed(5);
    Creature base = creature_new(0, 0, rng);
    base.swim_mode = finwhirl::SWIM_GLIDE;
    base.swim_timer = 51;
    base.vx = 1.0;
    // The margins lie 20 pixels inside these limits and count as inside: 10 + 20 = 30 and 540 - 20
    // = 520, so 30.0 and 520.0 draw while 29.9 and 520.5 do not.
    base.x_min = 10;
    base.x_max = 540;
    // (x, draws the second generator)
    const std::pair<double, bool> places[] = {{29.9, false}, {30.0, true},  {300.0, true},
                                              {520.0, true}, {520.5, false}, {-5.0, false}};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (auto [x, inside] : places) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " x " + std::to_string(x));
            Creature c = base;
            c.x = x;
            auto first = mt_seed(seed), second = mt_seed(seed + 100);
            const auto f = raw_draws(first, 1);
            const auto s = raw_draws(second, 1);
            swim_step(c, first, second);
            EXPECT_EQ(c.swim_mode, 1 + static_cast<int32_t>(f[0] % 9));
            EXPECT_EQ(c.swim_timer, 0);
            EXPECT_EQ(first, advanced(mt_seed(seed), 1));
            EXPECT_EQ(second, advanced(mt_seed(seed + 100), inside ? 1 : 0));
            // Outside the margins vx is reversed without a draw. Inside, a draw divisible by 3
            // reverses it: 7 keeps vx at 1.0, 9 gives -1.0.
            const bool keeps = inside && s[0] % 3 != 0;
            EXPECT_EQ(c.vx, keeps ? 1.0 : -1.0);
        }
    }
}

// Cells shown by consecutive turn_steps.
std::vector<int32_t> cells(Creature& c, int ticks) {
    std::vector<int32_t> out;
    for (int i = 0; i < ticks; ++i) {
        turn_step(c);
        out.push_back(c.cell);
    }
    return out;
}

// Facing and vx agree, so no turn is pending, and pace 0 moves the swim cycle by one per tick.
// Left as drawn, they could start a turn that a test did not ask for.
Creature still_fish() {
    auto rng = mt_seed(3);
    Creature c = creature_new(100, 100, rng);
    c.vx = 1.0;
    c.facing = 1.0;
    c.pace = 0;
    return c;
}

// A turn is a counter that starts at 19 in size and shrinks by one per tick, showing (19 - size) /
// 2: 19 and 18 give cell 0, 17 gives 1, and 1 gives 9. Its sign is the direction, positive towards
// negative vx. The twentieth tick brings it to 0 and already shows the swim cycle.
TEST(TurnStep, ATurnShowsCellsZeroToNineThenSwimsOn) {
    for (double vx : {-1.0, 1.0}) {
        Creature c = still_fish();
        c.facing = -vx;
        c.vx = vx;
        c.swim_cycle = 6;
        const std::vector<int32_t> turn{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9};
        EXPECT_EQ(cells(c, 19), turn);
        EXPECT_EQ(c.facing, vx);
        EXPECT_EQ(c.turn, vx < 0 ? 1 : -1);
        EXPECT_EQ(c.swim_cycle, 6);  // the swim cycle rests while turning
        EXPECT_EQ(cells(c, 2), (std::vector<int32_t>{3, 4}));
        EXPECT_EQ(c.turn, 0);
    }
}

TEST(TurnStep, FlippingBackDuringATurnStartsTheOtherTurn) {
    Creature c = still_fish();
    c.vx = -1.0;
    cells(c, 5);
    // Five ticks count 19, 18, 17, 16, 15. The reversal below does not continue from there but
    // starts afresh at -19.
    EXPECT_EQ(c.turn, 15);
    c.vx = 2.0;
    turn_step(c);
    EXPECT_EQ(c.turn, -19);
    EXPECT_EQ(c.cell, 0);
    EXPECT_EQ(c.facing, 2.0);
}

TEST(TurnStep, SwimCycleByPaceAndWrap) {
    Creature c = still_fish();
    c.pace = 1;
    c.swim_cycle = 17;
    EXPECT_EQ(cells(c, 4), (std::vector<int32_t>{9, 9, 0, 0}));  // 18, 19, 0, 1
    c.pace = 2;
    c.swim_cycle = 15;
    // Pace 2 moves the cycle by two per tick, and passing 19 resets it to 0 without carrying the
    // remainder: 21 becomes 0, not 1.
    EXPECT_EQ(cells(c, 3), (std::vector<int32_t>{8, 9, 0}));  // 17, 19, 21 -> 0
    EXPECT_EQ(c.swim_cycle, 0);
}

TEST(TurnStep, MouthCountsDownAsTheCell) {
    Creature c = still_fish();
    c.mouth = 5;
    // The cycle waits while the mouth is open: it stands at 4 for five ticks, then reaches 5,
    // shown as 5 / 2 = 2.
    c.swim_cycle = 4;
    EXPECT_EQ(cells(c, 6), (std::vector<int32_t>{7, 8, 8, 9, 9, 2}));  // mouth 4..0, then cycle 5
    EXPECT_EQ(c.mouth, 0);

    // A turn that ends with the mouth open lowers the mouth twice in that tick.
    c = still_fish();
    c.turn = 1;
    c.mouth = 3;
    turn_step(c);
    EXPECT_EQ(c.turn, 0);
    EXPECT_EQ(c.mouth, 1);
    EXPECT_EQ(c.cell, 9);
}

TEST(TurnStep, GrowFlashFacingAndPoseHold) {
    Creature c = still_fish();
    c.grow_flash = 2;
    c.vx = 0.25;
    c.pose_hold = 101;
    turn_step(c);
    EXPECT_EQ(c.grow_flash, 1);
    EXPECT_EQ(c.facing, 0.25);  // follows any nonzero vx
    EXPECT_EQ(c.cell, 4);       // a held pose wins over the swim cycle
    c.vx = 0.0;
    turn_step(c);
    // This second call checks that grow_flash stops at 0 instead of going below.
    turn_step(c);
    EXPECT_EQ(c.grow_flash, 0);
    EXPECT_EQ(c.facing, 0.25);  // a zero vx leaves the facing

    // While turning the held pose does not apply.
    c.vx = -1.0;
    turn_step(c);
    EXPECT_EQ(c.cell, 0);
    // A pose hold of exactly 100 does not hold.
    c = still_fish();
    c.pose_hold = 100;
    c.swim_cycle = 10;
    turn_step(c);
    // The cycle goes from 10 to 11 and shows 11 / 2 = 5, so it was the swim cycle that set the
    // cell.
    EXPECT_EQ(c.cell, 5);
}

}  // namespace
