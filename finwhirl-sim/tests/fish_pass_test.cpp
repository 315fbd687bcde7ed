// The fish passes of the tick on small boards made by hand: the main pass,
// the late pass for the guppies revived or born in the tick, and the sweep.

#include <gtest/gtest.h>

#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/message.hpp"
#include "finwhirl/shop.hpp"
#include "passes.hpp"

namespace {

using namespace finwhirl;
using vexo::mt_seed;

Board hand_board(int32_t tank = 1, int32_t level = 4) {
    Board b;
    b.rng_a = mt_seed(21);
    b.rng_b = mt_seed(22);
    b.tick = 800;
    b.tank = tank;
    b.level = level;
    b.shop_bar = shop_config(tank, level);
    return b;
}

// A calm guppy: drifting, no timer due, not hungry; its x tells it apart.
Creature fish(double x, double y) {
    Creature c;
    c.x = x;
    c.y = y;
    refresh_box(c);
    c.speed = 2.0;
    c.hunger = 600;
    c.swim_mode = 0;
    c.swim_timer = 0;
    c.coin_interval = 1000;
    c.growth_step = 5;
    c.tutorial = 0;
    return c;
}

Creature carnivore(double x, double y, int32_t hunger) {
    Creature c = fish(x, y);
    c.kind = 1;
    c.stage = 5;
    c.hunger = hunger;
    return c;
}

// How many times each guppy (by its starting box_x) was stepped, read from
// swim_timer, which every step counts up by one.
int32_t steps_of(const Board& b, int32_t box_x) {
    for (const Creature& f : b.guppies) {
        if (f.coin_interval == 1000 + box_x) return f.swim_timer;
    }
    return -1;
}

Creature marked(double x, double y) {
    Creature c = fish(x, y);
    c.coin_interval = 1000 + c.box_x;
    return c;
}

// The main pass on its own, its notes dropped.
void main_fish_pass(Board& b) {
    TickNotes notes;
    finwhirl::main_fish_pass(b, notes);
}

TEST(MainFishPass, SwallowedAndStarvedFishLeaveWithTheirCorpsesOnly) {
    Board b = hand_board(1, 4);
    Creature prey = fish(200, 195);  // in the carnivore's bite box
    Creature starving = fish(400, 300);
    starving.hunger = 1;
    Creature calm = fish(50, 150);
    b.guppies = {prey, starving, calm};
    b.carnivores = {carnivore(200, 200, 301)};
    main_fish_pass(b);
    ASSERT_EQ(b.guppies.size(), 1u);
    EXPECT_EQ(b.guppies[0].box_x, 50);
    ASSERT_EQ(b.carnivores.size(), 1u);
    EXPECT_EQ(b.carnivores[0].hunger, 1200);
    EXPECT_TRUE(b.fish_have_eaten);
    // One corpse (the swallowed guppy leaves none), stepped once in the pass.
    ASSERT_EQ(b.corpses.size(), 1u);
    EXPECT_EQ(b.corpses[0].life, 124);
    EXPECT_EQ(b.corpses[0].kind, 0);
}

TEST(MainFishPass, TwoCarnivoresMayBiteTheSameGuppy) {
    // The swallowed guppies are marked after the last carnivore.
    Board b = hand_board();
    b.guppies = {fish(200, 195)};
    b.carnivores = {carnivore(200, 200, 301), carnivore(201, 200, 301)};
    main_fish_pass(b);
    EXPECT_TRUE(b.guppies.empty());
    EXPECT_EQ(b.carnivores[0].hunger, 1200);
    EXPECT_EQ(b.carnivores[1].hunger, 1200);
}

TEST(MainFishPass, CarnivoreDeathHintsEscalateOnTank1Level3) {
    struct Case {
        int32_t level, deaths;
        std::vector<int32_t> shown;
        int32_t last;
    };
    const std::vector<Case> cases = {
        {3, 1, {27}, 27},
        {3, 2, {27, 28}, 28},
        {3, 3, {27, 28, 29}, 29},
        {3, 4, {27, 28, 29}, 29},
        {4, 2, {}, -1},
    };
    for (const Case& tc : cases) {
        Board b = hand_board(1, tc.level);
        for (int i = 0; i < tc.deaths; ++i) b.carnivores.push_back(carnivore(100 + 50 * i, 200, 1));
        b.guppies = {fish(400, 300)};
        main_fish_pass(b);
        EXPECT_TRUE(b.carnivores.empty());
        std::vector<int32_t> shown;
        for (int32_t id = 0; id < HINT_COUNT; ++id) {
            if (b.hints_shown[static_cast<size_t>(id)]) shown.push_back(id);
        }
        EXPECT_EQ(shown, tc.shown) << tc.deaths;
        EXPECT_EQ(b.hint_line.hint_id, tc.last) << tc.deaths;
        EXPECT_EQ(b.hint_line.blink, false);
    }
}

TEST(MainFishPass, MissilesAimedAtDeadFishAreRemoved) {
    Board b = hand_board();
    Creature doomed = fish(100, 100);
    doomed.hunger = 1;
    doomed.targeted = 1;
    doomed.target_serial = 7;
    Creature other = fish(300, 100);
    other.targeted = 1;
    other.target_serial = 9;
    b.guppies = {doomed, other};
    Projectile strike;
    strike.kind = PROJECTILE_STRIKE;
    strike.serial = 7;
    Projectile m7;
    m7.serial = 7;
    Projectile m9;
    m9.serial = 9;
    b.projectiles = {strike, m9, m7};
    main_fish_pass(b);
    ASSERT_EQ(b.projectiles.size(), 2u);
    EXPECT_EQ(b.projectiles[0].kind, PROJECTILE_STRIKE);
    EXPECT_EQ(b.projectiles[1].serial, 9);
    ASSERT_EQ(b.guppies.size(), 1u);
    EXPECT_TRUE(b.guppies[0].targeted);
}

TEST(MainFishPass, LastGuppyTurnedIntoAPetBringsAFreeGuppy) {
    for (const bool with_carnivore : {false, true}) {
        Board b = hand_board();
        Creature g = fish(100, 200);
        g.hunger = 100;
        FoodPellet p;
        p.box_x = 120;
        p.box_y = 230;
        p.origin = 2;
        b.food = {p};
        b.guppies = {g};
        if (with_carnivore) b.carnivores = {carnivore(400, 300, 900)};
        main_fish_pass(b);
        ASSERT_EQ(b.swimming_pets.size(), 1u);
        EXPECT_EQ(b.swimming_pets[0].kind, 18);
        if (with_carnivore) {
            EXPECT_TRUE(b.guppies.empty());
        } else {
            ASSERT_EQ(b.guppies.size(), 1u);
            EXPECT_EQ(b.guppies[0].y, 30.0);  // a bought fish drops in from the top
        }
        EXPECT_TRUE(b.corpses.empty());
    }
}

TEST(MainFishPass, GrowthRevealsTheShop) {
    Board b = hand_board(1, 1);
    b.beginner = true;
    Creature g = fish(100, 200);
    g.hunger = 301;
    g.tutorial = 1;
    g.growth = 4;
    FoodPellet p;
    p.box_x = 120;
    p.box_y = 230;
    b.food = {p};
    b.guppies = {g};
    EXPECT_FALSE(b.shop_bar.shown[ITEM_SMALL_FISH]);
    main_fish_pass(b);
    EXPECT_EQ(b.guppies[0].stage, 1);
    EXPECT_TRUE(b.shop_bar.shown[ITEM_SMALL_FISH]);
    EXPECT_TRUE(b.reveal_steps[0]);
}

TEST(MainFishPass, UnderAttackNoHungerAndNoCoins) {
    Board b = hand_board();
    b.aliens = {Alien{}};
    Creature g = fish(100, 200);
    g.stage = 2;
    g.hunger = 450;
    g.coin_timer = 999;
    b.guppies = {g};
    main_fish_pass(b);
    EXPECT_EQ(b.guppies[0].hunger, 450);
    EXPECT_EQ(b.guppies[0].coin_timer, 999);
    EXPECT_TRUE(b.coins.empty());
}

TEST(LateFishPass, StepsWithTheMainPassFlagsAfterTheLastAlienDied) {
    // An attack is on in the main pass; the last alien dies before the late
    // pass, which still steps a guppy revived in this tick as under attack:
    // no hunger falls and no coin drops.
    Board b = hand_board();
    b.aliens = {Alien{}};
    Creature g = marked(100, 200);
    g.stage = 2;
    g.hunger = 450;
    g.coin_timer = 999;
    b.revived.push_back(add_late_guppy(b, g));
    TickNotes notes;
    finwhirl::main_fish_pass(b, notes);
    EXPECT_TRUE(notes.fish_flags.under_attack);
    b.aliens.clear();
    late_fish_pass(b, notes);
    ASSERT_EQ(steps_of(b, 100), 1);
    EXPECT_EQ(b.guppies[0].hunger, 450);
    EXPECT_EQ(b.guppies[0].coin_timer, 999);
    EXPECT_TRUE(b.coins.empty());
}

TEST(LateFishPass, RevivedThenBornEachSteppedOnceByIdentity) {
    Board b = hand_board();
    b.guppies = {marked(10, 150), marked(20, 150)};
    const uint64_t revived = add_late_guppy(b, marked(30, 150));
    b.revived.push_back(revived);

    main_fish_pass(b);
    EXPECT_EQ(steps_of(b, 10), 1);
    EXPECT_EQ(steps_of(b, 20), 1);
    EXPECT_EQ(steps_of(b, 30), 0);  // waits for the late pass

    // A birth in the swimming-pet pass, then a removal of an earlier guppy
    // (a bite) that shifts every position after it.
    TickNotes notes;
    notes.born.push_back(add_late_guppy(b, marked(40, 150)));
    b.guppies.erase(b.guppies.begin());

    late_fish_pass(b, notes);
    EXPECT_EQ(steps_of(b, 20), 1);
    EXPECT_EQ(steps_of(b, 30), 1);
    EXPECT_EQ(steps_of(b, 40), 1);
    EXPECT_TRUE(b.revived.empty());
    EXPECT_TRUE(notes.born.empty());
}

TEST(LateFishPass, NotedFishThatIsGoneIsSkippedAndNothingElseIsStepped) {
    Board b = hand_board();
    b.guppies = {marked(10, 150)};
    const uint64_t first = add_late_guppy(b, marked(30, 150));
    const uint64_t second = add_late_guppy(b, marked(50, 150));
    b.revived = {first, second};
    // The first revived guppy is swallowed in the main pass.
    b.guppies[1].dead = 1;
    b.guppies[1].eaten = 1;
    sweep_dead_fish(b);
    TickNotes notes;
    // A guppy born later is struck and waits, dead, for the second sweep.
    Creature struck = marked(70, 150);
    struck.dead = 1;
    struck.targeted = 1;
    struck.target_blink = 4;
    notes.born.push_back(add_late_guppy(b, struck));
    late_fish_pass(b, notes);
    EXPECT_EQ(steps_of(b, 10), 0);
    EXPECT_EQ(steps_of(b, 50), 1);
    EXPECT_EQ(steps_of(b, 70), 0);
    EXPECT_EQ(b.guppies.back().target_blink, 4);
    EXPECT_EQ(b.guppies.size(), 3u);
}

TEST(LateFishPass, SerialsStayUniqueAcrossTicks) {
    Board b = hand_board();
    const uint64_t a = add_late_guppy(b, fish(10, 150));
    b.guppies.clear();
    const uint64_t c = add_late_guppy(b, fish(10, 150));
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, c);
}

TEST(LateFishPass, ItsCorpsesAreNotSteppedAndItsPetsJoin) {
    Board b = hand_board();
    Creature starving = marked(100, 200);
    starving.hunger = 1;
    Creature pet_to_be = marked(300, 200);
    pet_to_be.hunger = 100;
    FoodPellet p;
    p.box_x = 320;
    p.box_y = 230;
    p.origin = 2;
    b.food = {p};
    TickNotes notes;
    b.revived.push_back(add_late_guppy(b, starving));
    notes.born.push_back(add_late_guppy(b, pet_to_be));
    late_fish_pass(b, notes);
    ASSERT_EQ(b.corpses.size(), 1u);
    EXPECT_EQ(b.corpses[0].life, 125);
    EXPECT_EQ(b.swimming_pets.size(), 1u);
    EXPECT_TRUE(b.fish_have_eaten);
    // Both stay in the list, dead, until the second sweep.
    EXPECT_EQ(b.guppies.size(), 2u);
    sweep_dead_fish(b);
    EXPECT_TRUE(b.guppies.empty());
}

TEST(SweepDeadFish, KeepsTheOrderOfTheLiving) {
    Board b = hand_board();
    for (int i = 0; i < 6; ++i) {
        b.guppies.push_back(fish(10 * i, 150));
        b.guppies.back().dead = i % 2;
    }
    b.carnivores = {carnivore(1, 1, 900), carnivore(2, 2, 900)};
    b.carnivores[0].dead = 1;
    sweep_dead_fish(b);
    ASSERT_EQ(b.guppies.size(), 3u);
    EXPECT_EQ(b.guppies[0].box_x, 0);
    EXPECT_EQ(b.guppies[1].box_x, 20);
    EXPECT_EQ(b.guppies[2].box_x, 40);
    ASSERT_EQ(b.carnivores.size(), 1u);
    EXPECT_EQ(b.carnivores[0].box_x, 2);
}

}  // namespace
