/*
 * Runs single fish through fish_step, mostly one tick at a time, and compares the outcome with
 * values worked out by hand. A test takes a bare board, places a fish made by fish_at, adds food,
 * prey or flags, and steps it through Stepper. Results are then read from three places: the fish
 * itself, the board (sounds, coins, particles, food, hints) and the returned context (corpses,
 * pets, stages, swallowed prey). Tests of random behaviour copy the generator before the step and
 * replay the draws, so they fix the number and order of draws as well as the results. Hunger falls
 * before it is judged, so expected numbers start one below the value set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/message.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// Gives a board without fish, food or pets. Tick 1000 leaves room to set a sound guard to the
// current tick or shortly before it. The two generators get different seeds, and the draws checked
// in these tests come from rng_a.
Board quiet_board(uint32_t seed = 1) {
    Board b;
    b.rng_a = mt_seed(seed);
    b.rng_b = mt_seed(seed + 100);
    b.tick = 1000;
    b.tank = 1;
    b.level = 4;
    return b;
}

// A calm adult-free guppy: drifting (mode 0), no timer due, not hungry.
Creature fish_at(double x, double y) {
    Creature c;
    c.x = x;
    c.y = y;
    // The box is derived from x and y, so it has to be refreshed after both are set. The coin test
    // shows the offset: a fish at (100.5, 200.5) has its box corner at (105, 210).
    refresh_box(c);
    // Speed divides the movement: vx 0.5 at speed 2.0 moves the fish 0.25 per tick. The expected
    // positions further down divide by 2.0 for this reason.
    c.speed = 2.0;
    c.vx = 0.5;
    // One tick leaves 599, which is too full to eat: a fish at 500 after the decrement already
    // refuses a pellet. Tests about food set a lower value.
    c.hunger = 600;
    c.swim_mode = 0;
    c.swim_timer = 0;
    c.mode_timer = 0;
    c.coin_interval = 1000;
    // The growth a small or medium fish needs for its next stage. The crown needs 15 times as
    // much, 75 here.
    c.growth_step = 5;
    c.tutorial = 0;
    return c;
}

FoodPellet pellet_at(int32_t x, int32_t y, int32_t quality = 0) {
    FoodPellet p;
    p.x = x;
    p.y = y;
    // The box is set by hand to the same corner, since no refresh runs for pellets here and the
    // tests place them by their box.
    p.box_x = x;
    p.box_y = y;
    p.anim_frames = 3;
    p.quality = quality;
    return p;
}

// A pellet right in the mouth of a fish at (x, y).
FoodPellet pellet_in_mouth(const Creature& c, int32_t quality = 0) {
    // The mouth is taken at (x + 40, y + 40) and the pellet's middle at (20, 10) from its corner.
    // A fish at (100, 200) therefore gets its pellet at (120, 230).
    return pellet_at(whole_pixel(c.x + 40.0) - 20, whole_pixel(c.y + 40.0) - 10, quality);
}

struct Stepper {
    Board b;
    bool under_attack = false;
    bool food_guarded = false;
    bool frozen = false;

    // Builds a fresh context for the call, so the returned lists hold the results of this tick
    // alone. Changes to food, sounds, coins and the generator land in b and carry over to the next
    // step. Without a prey list a carnivore has nothing to hunt.
    FishContext step(Creature& c, const std::vector<Creature>* prey = nullptr) {
        FishContext ctx = fish_context(b);
        ctx.prey = prey;
        fish_step(c, frozen, under_attack, food_guarded, ctx);
        return ctx;
    }
};

TEST(FishStep, FrozenOnlyAdvancesTheTargetBlink) {
    Stepper s{quiet_board()};
    s.frozen = true;
    Creature c = fish_at(100, 200);
    c.targeted = 1;
    // The blink counter wraps from 19 to 0. near_food is set to 5 to show that a frozen fish does
    // not count it down, whereas a dead one does.
    c.target_blink = 19;
    c.near_food = 5;
    Creature expect = c;
    expect.target_blink = 0;
    const auto rng = s.b.rng_a;
    s.step(c);
    EXPECT_EQ(c, expect);
    EXPECT_EQ(s.b.rng_a, rng);
}

TEST(FishStep, DeadFishOnlyCountsItsTimersDown) {
    Stepper s{quiet_board()};
    Creature c = fish_at(100, 200);
    c.dead = 1;
    c.pose_hold = 3;
    c.pet_countdown = -2;
    c.near_food = 1;
    c.pet_late_countdown = 4;
    // The full comparison also covers what must not change: pet_late_countdown stays at 4 and
    // hunger stays at 600. pet_countdown goes on below zero, from -2 to -3.
    Creature expect = c;
    expect.pose_hold = 2;
    expect.pet_countdown = -3;
    expect.near_food = 0;
    s.step(c);
    EXPECT_EQ(c, expect);
}

TEST(FishStep, HungerAndGulp) {
    struct Case {
        const char* name;
        bool under_attack;
        int32_t hunger, hunger_after, gulp_after;
    };
    const Case cases[] = {
        {"falls by one", false, 450, 449, 0},
        {"holds during an attack", true, 450, 450, 0},
        {"the hungry gulp starts at 304", false, 305, 304, 1},
        {"no gulp during an attack at 304", true, 304, 304, 0},
        {"held at -1000", false, -1000, -1000, 0},
    };
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        s.under_attack = tc.under_attack;
        Creature c = fish_at(100, 200);
        c.tutorial = 1;  // starving would end it otherwise
        // The decrement comes before the gulp test, so 305 becomes 304 and starts the gulp. Under
        // attack hunger is held, and a fish already at 304 does not gulp either.
        c.hunger = tc.hunger;
        s.step(c);
        EXPECT_EQ(c.hunger, tc.hunger_after) << tc.name;
        EXPECT_EQ(c.gulp, tc.gulp_after) << tc.name;
    }

    Stepper s{quiet_board()};
    Creature c = fish_at(100, 200);
    c.hunger = 305;
    std::vector<int32_t> gulps;
    for (int t = 0; t < 7; ++t) {
        s.step(c);
        gulps.push_back(c.gulp);
    }
    // Hunger runs from 304 down to 298. The gulp frame is 305 minus hunger for 304 to 300, giving
    // 1 to 5, and drops to 0 at 299.
    EXPECT_EQ(gulps, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0}));
}

TEST(FishStep, StarvingFishDiesAfterItsLastMovementWithThePreviousPosition) {
    Stepper s{quiet_board()};
    // The fractions make the two positions distinguishable: the corpse lies on the whole pixel
    // (100, 200), taken before the movement, while the fish keeps its fractional position and
    // moves on.
    Creature c = fish_at(100.7, 200.2);
    c.hunger = 1;
    c.vy = -1.0;
    const FishContext ctx = s.step(c);
    EXPECT_TRUE(c.dead);
    EXPECT_FALSE(c.eaten);
    ASSERT_EQ(ctx.corpses.size(), 1u);
    EXPECT_EQ(ctx.corpses[0].x, 100.0);
    EXPECT_EQ(ctx.corpses[0].y, 200.0);
    EXPECT_NE(c.y, 200.2);  // the dead fish still swam this tick
    EXPECT_EQ(s.b.sounds, (std::vector<SoundRequest>{{1.0, 13}}));
}

TEST(FishStep, TutorialFishIsWarnedAndIdlesThenDies) {
    struct Case {
        const char* name;
        int32_t hunger;  // before this tick's decrement
        bool shown21;
        int32_t hint;
        SoundId sound;  // 0: none
        bool dies, eats;
    };
    const Case cases[] = {
        {"first warning at -1", 0, false, 8, 0, false, false},
        {"really hungry at -200 sounds the alarm", -199, false, 21, 15, false, false},
        {"the alarm comes once", -199, true, -1, 0, false, false},
        {"about to die at -400", -399, false, 22, 0, false, false},
        {"still alive at -499", -498, false, -1, 0, false, true},
        {"dies at -500", -499, false, -1, 13, true, false},
    };
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        s.b.sound_guards[50] = s.b.tick;  // keep the slurp out of the way
        Creature c = fish_at(100, 200);
        c.tutorial = 1;
        c.hunger = tc.hunger;
        // With hint 21 already shown, the tick that reaches -200 gives neither hint nor sound, yet
        // the fish still leaves the pellet in its mouth alone. One row later, at -499, it eats.
        s.b.hints_shown[21] = tc.shown21;
        s.b.food.push_back(pellet_in_mouth(c));
        s.step(c);
        EXPECT_EQ(s.b.hint_line.hint_id, tc.hint) << tc.name;
        if (tc.hint >= 0) {
            EXPECT_TRUE(s.b.hint_line.blink) << tc.name;
        }
        const std::vector<SoundRequest> sounds =
            tc.sound == 0 ? std::vector<SoundRequest>{} : std::vector<SoundRequest>{{1.0, tc.sound}};
        EXPECT_EQ(s.b.sounds, sounds) << tc.name;
        EXPECT_EQ(c.dead != 0, tc.dies) << tc.name;
        // Warned or dying, the fish does not eat in this tick.
        EXPECT_EQ(s.b.food.empty(), tc.eats) << tc.name;
    }
}

TEST(FishStep, NearestPelletWinsAndTheEarlierOneWinsATie) {
    for (bool left_first : {true, false}) {
        Stepper s{quiet_board()};
        Creature c = fish_at(200, 200);
        c.hunger = 450;
        // Starting at 3 makes the reset visible: without it the counter would end at 4 instead of
        // 1.
        c.swim_timer = 3;
        c.vx = 0.0;
        const int32_t cx = 240;  // x + 40
        const FoodPellet left = pellet_at(cx - 60, 220);   // its centre 40 to the left
        const FoodPellet right = pellet_at(cx + 20, 220);  // its centre 40 to the right
        s.b.food = left_first ? std::vector<FoodPellet>{left, right} : std::vector<FoodPellet>{right, left};
        s.step(c);
        EXPECT_EQ(c.vx, left_first ? -1.0 : 1.0) << left_first;
        EXPECT_EQ(c.swim_timer, 1);  // reset by the steering, then counted
        EXPECT_EQ(c.near_food, 100);
        EXPECT_EQ(c.pace, 1);
    }
    // A nearer pellet later in the list wins.
    Stepper s{quiet_board()};
    Creature c = fish_at(200, 200);
    c.hunger = 450;
    c.swim_timer = 3;
    c.vx = 0.0;
    // The pellet centres are at 120, 320 and 238, so they lie 120, 80 and 2 away from the fish's
    // middle at 240. The last one wins, and being so close it gives the finest steering step,
    // -0.05, where a distance of 40 gave 1.0.
    s.b.food = {pellet_at(100, 220), pellet_at(300, 220), pellet_at(218, 220)};
    s.step(c);
    EXPECT_EQ(c.vx, -0.05);
}

TEST(FishStep, PelletsAFishIgnores) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one alters
        // the pellet or the fish of an otherwise edible setup, so a row differs from the first by
        // its own condition.
        void (*change)(FoodPellet&, Creature&);
        bool eats;
    };
    const Case cases[] = {
        {"plain pellet", [](FoodPellet&, Creature&) {}, true},
        {"still not edible", [](FoodPellet& p, Creature&) { p.edible_delay = 2; }, false},
        {"collected", [](FoodPellet& p, Creature&) { p.collected = 1; }, false},
        {"not hungry enough", [](FoodPellet&, Creature& c) { c.hunger = 501; }, false},
        {"collectable pellet, fish not starving", [](FoodPellet& p, Creature&) { p.origin = 2; }, false},
        {"collectable pellet, starving small fish",
         [](FoodPellet& p, Creature& c) {
             p.origin = 2;
             // Hunger 99 after the decrement makes a small fish take a pellet of origin 2, which
             // it leaves alone at 449. The same hunger does not tempt a fish of stage 3.
             c.hunger = 100;
         },
         true},
        {"collectable pellet, starving star fish",
         [](FoodPellet& p, Creature& c) {
             p.origin = 2;
             c.hunger = 100;
             c.stage = 3;
         },
         false},
    };
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        Creature c = fish_at(100, 200);
        c.hunger = 450;
        FoodPellet p = pellet_in_mouth(c);
        // Has to run before the push, because the food list stores a copy of p.
        tc.change(p, c);
        s.b.food.push_back(p);
        s.step(c);
        EXPECT_EQ(s.b.food.empty(), tc.eats) << tc.name;
    }
    // A guarded food supply (kind-4 alien) is not touched.
    Stepper s{quiet_board()};
    s.food_guarded = true;
    s.under_attack = true;
    Creature c = fish_at(100, 200);
    // The attack holds hunger at 200, far below the eating limit, so it is the guard and not a
    // full stomach that keeps the pellet in place.
    c.hunger = 200;
    s.b.food.push_back(pellet_in_mouth(c));
    s.step(c);
    EXPECT_EQ(s.b.food.size(), 1u);
}

TEST(FishStep, MealsByQuality) {
    struct Case {
        const char* name;
        int32_t quality;
        bool tutorial;
        int32_t hunger;  // before the decrement
        int32_t hunger_after, growth_after, gulp_after;
    };
    const Case cases[] = {
        {"quality 0", 0, false, 201, 700, 1, 5},
        {"quality 0, tutorial", 0, true, 201, 800, 1, 5},
        {"quality 0 tops out", 0, false, 451, 800, 1, 0},
        {"quality 1", 1, false, 201, 900, 2, 5},
        {"quality 1 tops out", 1, false, 451, 1000, 2, 0},
        {"quality 2", 2, false, 201, 1300, 3, 5},
        {"quality 2 tops out", 2, false, 451, 1400, 3, 0},
        {"an unknown quality feeds as 2", 7, false, 201, 1300, 3, 5},
        {"no gulp when not hungry before", 0, false, 302, 800, 1, 0},
    };
    // A meal caps hunger at 300 and then adds 500, 700 or 1100 for quality 0, 1 or 2, and 600 for
    // quality 0 in the tutorial. Set to 451, a fish stands at 450, is cut to 300 and ends at 800
    // after quality 0. Growth rises by quality + 1, and by 3 for the unknown quality 7.
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        Creature c = fish_at(100, 200);
        c.tutorial = tc.tutorial;
        c.hunger = tc.hunger;
        c.growth_step = 6;
        // The far pellet comes first in the list, so finding it still there proves that the eaten
        // one was removed and not simply the front element.
        s.b.food = {pellet_at(10, 10), pellet_in_mouth(c, tc.quality)};
        const auto d = raw_draws(s.b.rng_a, 1);
        const FishContext ctx = s.step(c);
        EXPECT_EQ(c.hunger, tc.hunger_after) << tc.name;
        EXPECT_EQ(c.growth, tc.growth_after) << tc.name;
        EXPECT_EQ(c.gulp, tc.gulp_after) << tc.name;
        EXPECT_EQ(c.near_food, 0) << tc.name;
        EXPECT_TRUE(ctx.ate) << tc.name;
        ASSERT_EQ(s.b.food.size(), 1u) << tc.name;
        EXPECT_EQ(s.b.food[0].box_x, 10) << tc.name;
        // The slurp variant comes from one draw below 5.
        const SoundId slurp = d[0] % 5 == 0 ? 3 : d[0] % 5 == 1 ? 2 : 1;
        EXPECT_EQ(s.b.sounds, (std::vector<SoundRequest>{{1.0, slurp}})) << tc.name;
        // A meal costs exactly one draw, the one for the slurp. A further draw would shift the
        // random numbers used by everything after it.
        EXPECT_EQ(s.b.rng_a, advanced(quiet_board().rng_a, 1)) << tc.name;
    }
}

TEST(FishStep, SlurpRefusedByItsGuardDrawsNothing) {
    Stepper s{quiet_board()};
    // A slurp two ticks ago still blocks the next one. The guard is asked before the variant is
    // drawn, so a silent meal leaves the generator untouched.
    s.b.sound_guards[50] = s.b.tick - 2;
    Creature c = fish_at(100, 200);
    c.hunger = 201;
    s.b.food = {pellet_in_mouth(c)};
    const auto rng = s.b.rng_a;
    s.step(c);
    EXPECT_TRUE(s.b.food.empty());
    EXPECT_TRUE(s.b.sounds.empty());
    EXPECT_EQ(s.b.rng_a, rng);
}

TEST(FishStep, GrowthThroughTheStages) {
    struct Case {
        const char* name;
        int32_t stage, growth, quality;
        int32_t stage_after, growth_after;
        bool sound;
        std::vector<int32_t> reached;
    };
    const std::vector<Case> cases = {
        {"small grows", 0, 5, 0, 1, 0, true, {1}},
        {"medium grows", 1, 3, 1, 2, 0, true, {2}},
        {"large keeps growing", 2, 5, 2, 2, 8, false, {}},
        {"large crowned at 15 steps", 2, 72, 2, 4, 75, false, {}},
        {"star crowned at 15 steps", 3, 73, 1, 4, 75, false, {}},
        {"large short of the crown", 2, 71, 2, 2, 74, false, {}},
        {"crowned stays", 4, 100, 2, 4, 103, false, {}},
    };
    // Growth rises by quality + 1 before it is compared. A medium fish goes from 3 to 5, meets its
    // step of 5 and starts the next stage at 0. For the crown 72 + 3 = 75 is enough and 71 + 3 =
    // 74 is not. The crown takes a large fish from stage 2 straight to 4, keeps its growth and
    // gives no sound, flash or reached stage.
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        s.b.sound_guards[50] = s.b.tick;  // keep the slurp out of the way
        Creature c = fish_at(100, 200);
        c.hunger = 450;
        c.stage = tc.stage;
        c.growth = tc.growth;
        s.b.food = {pellet_in_mouth(c, tc.quality)};
        const FishContext ctx = s.step(c);
        EXPECT_EQ(c.stage, tc.stage_after) << tc.name;
        EXPECT_EQ(c.growth, tc.growth_after) << tc.name;
        EXPECT_EQ(ctx.reached_stages, tc.reached) << tc.name;
        EXPECT_EQ(c.grow_flash, tc.sound ? 9 : 0) << tc.name;  // 10, less this tick's turn step
        EXPECT_EQ(s.b.sounds.size(), tc.sound ? 1u : 0u) << tc.name;
        if (tc.sound) {
            EXPECT_EQ(s.b.sounds[0].sound, 12) << tc.name;
        }
    }
}

TEST(FishStep, StarPotionByStage) {
    struct Case {
        int32_t stage, hunger;
        bool dies;
        int32_t stage_after, hunger_after;
        std::vector<SoundId> sounds;
    };
    const std::vector<Case> cases = {
        {0, 451, true, 0, 450, {23, 13}},
        {1, 451, true, 1, 450, {23, 13}},
        {2, 451, false, 3, 1400, {12}},
        {2, 201, false, 3, 1300, {12}},
        {3, 451, false, 3, 1400, {}},
        {4, 201, false, 4, 1300, {}},
    };
    for (const bool early_tank2 : {false, true}) {
        // Quality 3 kills stages 0 and 1, turns stage 2 into 3 and merely feeds stages 3 and 4.
        // Feeding follows the quality 2 rule: 450 is capped to 300 and becomes 1400, 200 becomes
        // 1300. The dying fish keeps its 450.
        for (const Case& tc : cases) {
            Stepper s{quiet_board()};
            if (early_tank2) {
                s.b.tank = 2;
                s.b.level = 2;
            }
            // Blocks the slurp and with it its draw, so the replay needs to cover the burst alone.
            s.b.sound_guards[50] = s.b.tick;
            Creature c = fish_at(100, 200);
            c.hunger = tc.hunger;
            c.stage = tc.stage;
            s.b.food = {pellet_in_mouth(c, 3)};
            // The burst: n = below(3) + 2, each with kind, two offsets and a life.
            auto ref = s.b.rng_a;
            std::vector<Particle> bubbles;
            if (tc.dies) {
                const uint32_t n = vexo::mt_next_below(ref, 3) + 2;
                for (uint32_t i = 0; i < n; ++i) {
                    const int32_t k = static_cast<int32_t>(vexo::mt_next_below(ref, 3));
                    // The first offset drawn ends up in y and the second in x. Swapping the two
                    // draws would give different bubbles from the same seed.
                    const int32_t a = static_cast<int32_t>(vexo::mt_next_below(ref, 30));
                    const int32_t d = static_cast<int32_t>(vexo::mt_next_below(ref, 30));
                    const int32_t l = static_cast<int32_t>(vexo::mt_next_below(ref, 200));
                    bubbles.push_back(Particle{k + 3, 0, 0, 0, l + 50, 100 - 10 + d, 200 - 10 + a});
                }
            }
            const FishContext ctx = s.step(c);
            EXPECT_EQ(c.dead != 0, tc.dies) << tc.stage;
            EXPECT_EQ(c.stage, tc.stage_after) << tc.stage;
            if (!tc.dies) {
                EXPECT_EQ(c.hunger, tc.hunger_after) << tc.stage;
            }
            std::vector<SoundId> sounds;
            for (const SoundRequest& r : s.b.sounds) sounds.push_back(r.sound);
            EXPECT_EQ(sounds, tc.sounds) << tc.stage;
            EXPECT_EQ(s.b.particles, bubbles) << tc.stage;
            // For the survivors ref was never advanced, so this also proves that a potion which
            // does not kill draws nothing here.
            EXPECT_EQ(s.b.rng_a, ref) << tc.stage;
            EXPECT_EQ(ctx.corpses.size(), tc.dies ? 1u : 0u);
            // Hint 30 needs both a death by potion and the early level of tank 2; the same death
            // in tank 1, level 4 leaves the line empty.
            EXPECT_EQ(s.b.hint_line.hint_id, tc.dies && early_tank2 ? 30 : -1) << tc.stage;
            // Stage 3 reached by potion is not reported, unlike growth by feeding.
            EXPECT_TRUE(ctx.reached_stages.empty());
        }
    }
}

TEST(FishStep, CollectablePelletTurnsTheFishIntoAPet) {
    Stepper s{quiet_board()};
    s.b.sound_guards[50] = s.b.tick;
    Creature c = fish_at(100.6, 200.3);
    c.hunger = 100;
    FoodPellet p = pellet_in_mouth(c);
    p.origin = 2;
    s.b.food = {p};
    auto ref = s.b.rng_a;
    // Replays the draws in the order of the step: first those inside creature_new, then the coin
    // interval. The pet starts at the whole pixel (100, 200), although the fish was at (100.6,
    // 200.3).
    const Creature pet_base = creature_new(100, 200, ref);
    const uint32_t interval = vexo::mt_next_below(ref, 300);
    // The value is not compared with anything, but the draw has to be made for ref to match the
    // generator after the step.
    vexo::mt_next_below(ref, 5);
    const FishContext ctx = s.step(c);
    EXPECT_EQ(s.b.rng_a, ref);
    EXPECT_TRUE(c.dead);
    EXPECT_TRUE(c.eaten);
    // A fish turned into a pet is marked dead and eaten and leaves no corpse, whereas a starved
    // one has eaten unset and does leave one.
    EXPECT_TRUE(ctx.corpses.empty());
    ASSERT_EQ(ctx.new_pets.size(), 1u);
    Creature expect = pet_base;
    expect.tutorial = 0;
    expect.active = 1;
    expect.kind = 18;
    expect.coin_interval = 300 + static_cast<int32_t>(interval);
    expect.meals = 1;
    EXPECT_EQ(ctx.new_pets[0], expect);
}

TEST(FishStep, CarnivoreHuntsAndSwallowsSmallGuppiesOnly) {
    struct Case {
        const char* name;
        int32_t prey_stage;
        bool prey_dead;
        int32_t hunger;  // before the decrement
        bool swallows;
    };
    const Case cases[] = {
        {"small guppy", 0, false, 301, true},
        {"medium guppy is left alone", 1, false, 301, false},
        {"dead guppy is left alone", 0, true, 301, false},
        {"not hungry", 0, false, 501, false},
    };
    for (const Case& tc : cases) {
        Stepper s{quiet_board(4)};
        s.b.sound_guards[13] = s.b.tick;  // no chomp draw
        Creature k = fish_at(200, 200);
        k.kind = 1;
        k.stage = 5;
        k.hunger = tc.hunger;
        Creature g = fish_at(200, 195);  // X = 240, Y = 245: inside its bite box
        g.stage = tc.prey_stage;
        g.dead = tc.prey_dead;
        const std::vector<Creature> prey{fish_at(500, 100), g};
        std::vector<Creature> with_far = prey;
        // Stage 2 makes the first guppy unfit as prey, so a successful hunt must report index 1
        // and not simply the first entry.
        with_far[0].stage = 2;
        auto ref = s.b.rng_a;
        std::vector<Particle> bubbles;
        if (tc.swallows) {
            // Two to four bubbles with three draws each. Unlike the potion burst there is no draw
            // for the kind, which is fixed at 1, and the offsets stay below 20.
            const uint32_t n = vexo::mt_next_below(ref, 3) + 2;
            for (uint32_t i = 0; i < n; ++i) {
                const int32_t a = static_cast<int32_t>(vexo::mt_next_below(ref, 20));
                const int32_t d = static_cast<int32_t>(vexo::mt_next_below(ref, 20));
                const int32_t l = static_cast<int32_t>(vexo::mt_next_below(ref, 200));
                bubbles.push_back(Particle{1, 0, 0, 0, l + 50, 200 + 15 + d, 195 + 15 + a});
            }
        }
        const FishContext ctx = s.step(k, &with_far);
        // The step reports prey by its index in the list and leaves the list alone, so acting on
        // the index is up to the caller.
        EXPECT_EQ(ctx.swallowed, tc.swallows ? std::vector<uint64_t>{1} : std::vector<uint64_t>{}) << tc.name;
        EXPECT_EQ(ctx.ate, tc.swallows) << tc.name;
        EXPECT_EQ(s.b.particles, bubbles) << tc.name;
        EXPECT_EQ(s.b.rng_a, ref) << tc.name;
        if (tc.swallows) {
            EXPECT_EQ(k.hunger, 1200) << tc.name;  // min(300, 400) + 900
            EXPECT_EQ(k.gulp, 5) << tc.name;
            EXPECT_EQ(k.mouth, 7) << tc.name;  // 8, less this tick's turn step
        }
        // The prey list is not changed by the step.
        EXPECT_EQ(with_far[1].dead, tc.prey_dead) << tc.name;
    }
}

TEST(FishStep, CarnivoreChompDrawsItsVariantWhenTheGuardPasses) {
    Stepper s{quiet_board(8)};
    Creature k = fish_at(200, 200);
    k.kind = 1;
    k.hunger = 451;
    const std::vector<Creature> prey{fish_at(200, 195)};
    const auto d = raw_draws(s.b.rng_a, 1);
    s.step(k, &prey);
    ASSERT_FALSE(s.b.sounds.empty());
    // This is the first draw of the tick, so the chomp variant is drawn before the bubbles. One
    // value in three gives sound 22.
    EXPECT_EQ(s.b.sounds[0].sound, d[0] % 3 == 0 ? 22 : 21);
    EXPECT_EQ(k.hunger, 1300);  // min(450, 400) + 900
}

TEST(FishStep, CarnivoreStarvesBelowOne) {
    Stepper s{quiet_board()};
    Creature k = fish_at(200, 200);
    k.kind = 1;
    k.stage = 5;
    k.hunger = 1;
    // The guppy lies inside the bite box, yet nothing is swallowed: hunger 1 falls to 0, and
    // starving is decided before the hunt.
    const std::vector<Creature> prey{fish_at(200, 195)};
    const FishContext ctx = s.step(k, &prey);
    EXPECT_TRUE(k.dead);
    ASSERT_EQ(ctx.corpses.size(), 1u);
    EXPECT_EQ(ctx.corpses[0].kind, 5);
    EXPECT_TRUE(ctx.swallowed.empty());
}

TEST(FishStep, CoinsByKindAndTimer) {
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t stage, coin_timer, coin_interval;
        bool singing, under_attack;
        int32_t coin_kind;  // 0: none
        double factor;
        int32_t timer_after;
    };
    const Case cases[] = {
        {"small guppies drop nothing", 0, 0, 99, 100, false, false, 0, 0, 99},
        {"medium guppy", 0, 1, 99, 100, false, false, 1, 1.5, 0},
        {"large guppy not yet", 0, 2, 98, 100, false, false, 0, 0, 99},
        {"crowned guppy", 0, 4, 99, 100, false, false, 4, 1.5, 0},
        {"a song makes it 35", 0, 3, 34, 100, true, false, 3, 1.5, 0},
        {"a song after a long wait fires at once", 0, 3, 70, 100, true, false, 3, 1.5, 0},
        {"timer pushed past its interval still fires", 0, 2, 150, 100, false, false, 2, 1.5, 0},
        {"no coins during an attack", 0, 2, 99, 100, false, true, 0, 0, 99},
        {"carnivore", 1, 5, 99, 100, false, false, 4, -1.0, 0},
    };
    // The timer counts first and is then compared: 99 becomes 100, drops the coin and restarts at
    // 0, while 98 stops at 99. A song shortens the wait to 35, so 34 is enough. In the rows for
    // small guppies and for an attack the timer does not move at all. A guppy's coin kind equals
    // its stage, and the carnivore drops kind 4 with factor -1.0.
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        s.b.singing = tc.singing;
        s.under_attack = tc.under_attack;
        Creature c = fish_at(100.5, 200.5);
        c.kind = tc.kind;
        c.stage = tc.stage;
        c.coin_timer = tc.coin_timer;
        c.coin_interval = tc.coin_interval;
        s.step(c);
        EXPECT_EQ(c.coin_timer, tc.timer_after) << tc.name;
        if (tc.coin_kind == 0) {
            EXPECT_TRUE(s.b.coins.empty()) << tc.name;
            continue;
        }
        ASSERT_EQ(s.b.coins.size(), 1u) << tc.name;
        const Coin& coin = s.b.coins[0];
        EXPECT_EQ(coin.kind, tc.coin_kind) << tc.name;
        EXPECT_EQ(coin.factor, tc.factor) << tc.name;
        // At the box corner from before the movement of this tick.
        EXPECT_EQ(coin.x, 105.0) << tc.name;
        EXPECT_EQ(coin.y, 210.0) << tc.name;
        EXPECT_EQ(coin.box_x, 105) << tc.name;
        EXPECT_EQ(coin.box_y, 210) << tc.name;
        EXPECT_EQ(coin.multiplier, 1) << tc.name;
    }
}

TEST(FishStep, BeginnerCoinHintEscalates) {
    Stepper s{quiet_board()};
    s.b.beginner = true;
    Creature c = fish_at(100, 200);
    c.stage = 1;
    // With an interval of 1 the fish drops a coin in each step, so three steps are enough to walk
    // through the three hints.
    c.coin_interval = 1;
    for (int32_t expect : {5, 25, 26}) {
        // Clears the line so that the id found after the step must have been set by that step.
        s.b.hint_line.hint_id = -1;
        s.step(c);
        EXPECT_EQ(s.b.hint_line.hint_id, expect);
        EXPECT_TRUE(s.b.hint_line.blink);
        EXPECT_EQ(s.b.hint_line.line_text, MSG_CLICK_COINS);
    }
}

TEST(FishStep, NewSwimmingModeEveryTwentyOneTicks) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Stepper s{quiet_board(seed)};
        Creature c = fish_at(300, 200);
        c.mode_timer = 20;
        const auto d = raw_draws(s.b.rng_a, 2);
        s.step(c);
        EXPECT_EQ(c.mode_timer, 0);
        // The timer goes from 20 to 21 and restarts. One draw decides whether the mode changes,
        // and a second is made only if it does: a first draw divisible by 10 leads to a mode from
        // 1 to 9, otherwise mode 0 stays.
        const bool change = d[0] % 10 == 0;
        EXPECT_EQ(s.b.rng_a, advanced(mt_seed(seed), change ? 2 : 1)) << seed;
        EXPECT_EQ(c.swim_mode, change ? 1 + static_cast<int32_t>(d[1] % 9) : 0) << seed;
    }
}

TEST(FishStep, DropInDrawsWhileFalling) {
    struct Case {
        int32_t stage, sink_time;
        double vy;
    };
    for (const Case tc : {Case{0, 45, 18.0}, Case{0, 35, 18.0}, Case{2, 45, 18.0}, Case{2, 35, 18.0},
                          Case{0, 30, 18.0}, Case{0, 45, -1.0}}) {
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            Stepper s{quiet_board(seed)};
            Creature c = fish_at(300, 30);
            c.stage = tc.stage;
            c.sink_time = tc.sink_time;
            c.vy = tc.vy;
            // The damping and the clamp run before the draws.
            const int32_t sink_after = tc.sink_time - 1;
            const double vy_after = tc.vy * 0.9;
            size_t n = 0;
            // Counts the draws the step is expected to make. A fish that is rising, or has 30 or
            // fewer ticks of sinking left after the decrement, makes none.
            if (sink_after >= 1 && vy_after > 0.0 && sink_after > 30) {
                const auto d = raw_draws(s.b.rng_a, 2);
                n = 1;
                // Above 40 the result of the first draw does not matter; from 31 to 40 it must be
                // even. A start of 45 leaves 44 and always goes on, while 35 leaves 34 and goes on
                // for about half of the draws.
                if (sink_after > 40 || (d[0] & 1u) == 0) {
                    if (tc.stage == 0) {
                        n += 1;
                        // A small fish ends with 2 or 4 draws in total, a larger one with 5.
                        if ((d[1] & 1u) == 0) n += 2;
                    } else {
                        n += 4;
                    }
                }
            }
            s.step(c);
            EXPECT_EQ(s.b.rng_a, advanced(mt_seed(seed), n)) << tc.stage << " " << tc.sink_time << " " << seed;
            EXPECT_EQ(c.sink_time, sink_after);
        }
    }
}

TEST(FishStep, SinkingByExactSpeeds) {
    struct Case {
        double vx, extra;
    };
    // The extra sinking applies at exactly 0, 1, 2 and 3 and shrinks as the fish gets faster. The
    // rows with 0.5 and -1.0 show that speeds between or below these get none.
    for (const Case tc : {Case{0.0, 1.0 / 2.0}, Case{1.0, 0.75 / 2.0}, Case{2.0, 0.5 / 2.0}, Case{3.0, 0.25 / 2.0},
                          Case{0.5, 0.0}, Case{-1.0, 0.0}}) {
        Stepper s{quiet_board()};
        Creature c = fish_at(300, 200);
        c.vx = tc.vx;
        c.facing = tc.vx < 0.0 ? -1.0 : 1.0;
        s.step(c);
        // Drifting sets vy 0.5 and lifts 0.25 / speed; then the sinking; then vy / speed.
        const double expect = ((200.0 - 0.25 / 2.0) + tc.extra) + 0.5 / 2.0;
        // For vx 0 this gives 200 - 0.125 + 0.5 + 0.25 = 200.625. The comparison is exact, so the
        // expected value adds its terms in the order of the step.
        EXPECT_EQ(c.y, expect) << tc.vx;
    }
}

TEST(FishStep, HeldInsideTheTankAndTurnedAtTheEdges) {
    Stepper s{quiet_board()};
    Creature c = fish_at(560, 50);
    c.vx = 2.0;
    c.swim_mode = 5;  // cruising does not touch vx before its timer
    s.step(c);
    // Held at x_max, then slowed at the edge, then moved.
    EXPECT_DOUBLE_EQ(c.vx, 1.9);
    // The fish ends at 540.95, beyond x_max. Holding happens before the last movement, so
    // positions between ticks may exceed the limits by a fraction.
    EXPECT_DOUBLE_EQ(c.x, 540.0 + 1.9 / 2.0);
    // Held at y_min (95), then moved by vy -0.1 (above 115) / speed.
    EXPECT_DOUBLE_EQ(c.y, 95.0 - 0.1 / 2.0);

    Creature low = fish_at(300, 330);
    low.y_max = 320;  // a raised floor lifts the fish by 0.25 first
    low.swim_mode = 5;
    low.vx = 0.5;
    s.step(low);
    // The lift alone leaves 329.75, still too low, so the limit sets 320 and the last movement
    // brings the fish to 319.75.
    EXPECT_DOUBLE_EQ(low.y, 320.0 - 0.5 / 2.0);
}

TEST(FishStep, AttractorPullsSmallFishWithoutHunger) {
    struct Case {
        int32_t stage;
        uint8_t kind;
        double x, y;
        double x_after_move, y_after_move;  // before the final vx/vy move
        bool pulled;
    };
    const Case cases[] = {
        {0, 0, 100, 300, 105, 296, true},   // far: 5 and 4
        {1, 0, 280, 190, 283, 193, true},   // near: 3 and 3
        {0, 0, 298, 202, 298, 202, true},   // within 5: stays
        {2, 0, 100, 300, 0, 0, false},      // grown fish ignore it
        {0, 1, 100, 300, 0, 0, false},      // carnivores ignore it
    };
    for (const Case& tc : cases) {
        Stepper s{quiet_board()};
        s.b.attractor_on = 1;
        s.b.attractor_x = 300;
        s.b.attractor_y = 200;
        Creature c = fish_at(tc.x, tc.y);
        c.kind = tc.kind;
        c.stage = tc.stage;
        c.hunger = 450;
        c.vx = -2.0;
        c.facing = -1.0;
        // The pull moves the fish directly, up to 5 across and 4 down or up when far, and the
        // ordinary movement follows. The first fish goes from 100 to 105 and then drifts back by
        // 0.25 to 104.75, because its speed becomes 0.5 in the old direction, away from the
        // attractor.
        s.step(c);
        if (!tc.pulled) {
            EXPECT_EQ(c.hunger, 449);
            continue;
        }
        EXPECT_EQ(c.hunger, 450);  // no hunger in a pulled tick
        EXPECT_EQ(c.vx, -0.5);
        EXPECT_EQ(c.vy, 0.0);
        EXPECT_DOUBLE_EQ(c.x, tc.x_after_move - 0.5 / 2.0);
        EXPECT_DOUBLE_EQ(c.y, tc.y_after_move);
    }
}

TEST(FishStep, GuppiesHideAtTheGuardianDuringAnAttack) {
    Stepper s{quiet_board()};
    Creature pet;
    pet.kind = 10;
    pet.box_x = 400;
    pet.box_y = 250;
    // The guardian stands second, behind a default creature, so it has to be found by its kind and
    // not by its place in the list.
    s.b.swimming_pets = {Creature{}, pet};
    s.under_attack = true;
    Creature c = fish_at(100, 100);
    c.vx = 0.0;
    c.vy = 0.0;
    s.step(c);
    EXPECT_EQ(c.vx, 1.3);  // X 140 < 430
    EXPECT_EQ(c.vy, 1.3);  // Y 140 < 265
    EXPECT_EQ(c.pace, 1);

    // At the pet the speeds settle by the finest steps; carnivores do not hide.
    Creature near = fish_at(402, 230);  // X 442: just right of the pet's middle; Y 270: level
    near.vx = 0.0;
    near.vy = 0.0;
    s.step(near);
    // The middle of the pet lies at (430, 265), from its box corner plus 30 and 15. X 442 is 12
    // too far right and gives the finest step back, while Y 270 is just 5 off and counts as level.
    EXPECT_EQ(near.vx, -0.05);
    EXPECT_EQ(near.vy, 0.0);
    Creature k = fish_at(100, 100);
    k.kind = 1;
    k.hunger = 600;
    k.vx = 0.0;
    k.vy = 0.0;
    s.step(k);
    // Without prey, and with a hunger too high for eating, nothing else could steer the carnivore,
    // so an unchanged vx shows that it ignores the guardian.
    EXPECT_EQ(k.vx, 0.0);
}

}  // namespace
