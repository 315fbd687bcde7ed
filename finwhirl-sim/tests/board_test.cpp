/*
 * Checks how a board is built from its two random generators, what a bought fish gets, and when a
 * repeated sound request is let through. Expected values are computed from raw draws read ahead of
 * the first generator, and its final state is compared too, so a draw added, dropped or moved
 * makes the test fail. The second generator has to come through board creation untouched.
 * Purchases continue on the first generator from wherever creation left it, so their tests save
 * its state just before buying.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "draws.hpp"
#include "finwhirl/board.hpp"

namespace {

using finwhirl::Board;
using finwhirl::board_new;
using finwhirl::Creature;
using finwhirl::LevelState;
using finwhirl::MusicCue;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// What the raw draws of the first generator say about a new board.
struct ExpectedFish {
    int32_t x, y;
    bool faces_left;
    double speed;
    int32_t hunger, growth_step, swim_mode, coin_interval;
};

// Filled by expect_from_draws in the order in which the draws are consumed, since each position
// depends on how many draws the parts before it took.
struct ExpectedBoard {
    float lights[3];
    int32_t drawn_alien = -1;  // -1: not drawn
    uint32_t warm_up_pairs = 0;
    ExpectedFish fish[2];
    size_t draws = 0;  // total on the first generator
};

// Reads the order of draws of a new board (no pets) from the raw sequence.
ExpectedBoard expect_from_draws(const vexo::MersenneTwister& first, bool draws_alien) {
    // Far more than needed: three lights, one alien, one count, at most twelve warm-up draws and
    // eighteen for the fish make 35.
    const auto d = raw_draws(first, 64);
    ExpectedBoard e;
    size_t k = 0;
    for (float& light : e.lights) light = static_cast<float>(d[k++] % 640);
    // Gives 4 or 5. The draw sits between the lights and the warm-up count, so on boards without
    // it everything after moves up by one.
    if (draws_alien) e.drawn_alien = static_cast<int32_t>((d[k++] & 1) | 4);
    e.warm_up_pairs = (d[k++] & 3) + 3;
    // The warm-up pairs leave no trace in the fields compared here, but their 6 to 12 draws decide
    // where the fish begin.
    k += 2 * e.warm_up_pairs;
    for (ExpectedFish& f : e.fish) {
        const double speeds[3] = {2.0, 1.8, 1.6};
        // Remainders fix the ranges: x runs from 20 to 539 and y from 105 to 369. An even third
        // draw makes the fish face left.
        f.x = 20 + static_cast<int32_t>(d[k] % 520);
        f.y = 105 + static_cast<int32_t>(d[k + 1] % 265);
        f.faces_left = (d[k + 2] & 1) == 0;
        f.speed = speeds[d[k + 3] % 3];
        f.hunger = 400 + static_cast<int32_t>(d[k + 4] % 200);
        f.growth_step = 4 + static_cast<int32_t>(d[k + 5] % 3);
        f.swim_mode = static_cast<int32_t>(d[k + 6] % 10);
        f.coin_interval = 150 + static_cast<int32_t>(d[k + 7] % 200);
        // The ninth draw has no matching field, but leaving it out would shift the second fish and
        // the final count.
        k += 9;  // place, six of the creature, one discarded
    }
    e.draws = k;
    return e;
}

TEST(BoardNew, DrawsInOrderOnTheFirstGeneratorOnly) {
    // Seeds chosen so that every count of warm-up pairs (3 to 6) occurs.
    std::set<uint32_t> pair_counts;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (auto [tank, level] : {std::pair{1u, 1u}, {1u, 4u}, {2u, 2u}, {2u, 5u}, {3u, 1u}}) {
            const auto first = mt_seed(seed);
            // A seed unlike the first one, so that a value taken from the wrong generator would
            // show.
            const auto second = mt_seed(seed * 7919u + 1u);
            // Among the five boards tried, only this one draws its alien; the others take it from
            // the tables checked further down.
            const bool draws_alien = tank == 2 && level == 5;
            const ExpectedBoard e = expect_from_draws(first, draws_alien);
            pair_counts.insert(e.warm_up_pairs);

            const Board b = board_new(first, second, tank, level, {});
            SCOPED_TRACE("seed " + std::to_string(seed) + " tank " + std::to_string(tank) +
                         " level " + std::to_string(level));
            EXPECT_EQ(b.rng_a, advanced(first, e.draws));
            EXPECT_EQ(b.rng_b, second);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(b.light_offsets[i], e.lights[i]);
            if (draws_alien) {
                EXPECT_EQ(b.next_alien, e.drawn_alien);
            }
            ASSERT_EQ(b.guppies.size(), 2u);
            for (int i = 0; i < 2; ++i) {
                const Creature& c = b.guppies[i];
                const ExpectedFish& f = e.fish[i];
                EXPECT_EQ(c.x, f.x);
                EXPECT_EQ(c.y, f.y);
                EXPECT_EQ(c.box_x, f.x);
                EXPECT_EQ(c.box_y, f.y);
                EXPECT_EQ(c.vx, f.faces_left ? -0.1 : 0.0);
                EXPECT_EQ(c.facing, f.faces_left ? -1.0 : 1.0);
                EXPECT_EQ(c.speed, f.speed);
                EXPECT_EQ(c.hunger, f.hunger);
                EXPECT_EQ(c.growth_step, f.growth_step);
                EXPECT_EQ(c.swim_mode, f.swim_mode);
                EXPECT_EQ(c.coin_interval, f.coin_interval);
                EXPECT_EQ(c.growth, 2);
                EXPECT_EQ(c.kind, 0);
                EXPECT_EQ(c.stage, 0);
            }
        }
    }
    // Without this the variable part of the sequence could go untested, for example if each seed
    // happened to give three pairs.
    EXPECT_EQ(pair_counts, (std::set<uint32_t>{3, 4, 5, 6}));
}

// Tank and level choose the alien, the countdown, the hint and the shop. Tanks 3 and 5 are not in
// the tables: they get alien 0, no hint and an empty shop, but still the usual countdown and two
// fish.
TEST(BoardNew, CountersHintsShopAndFishOfEveryTankAndLevel) {
    struct Case {
        uint32_t tank, level;
        bool beginner;
        int32_t next_alien;  // -1: drawn (4 or 5)
        int32_t countdown;
        int32_t hint_id;
        const char* hint;
        std::set<int> sold;
        int32_t egg_price;
    } cases[] = {
        {1, 1, true, 0, 3000, 0, "Welcome to the Finwhirl!", {0, 11}, 150},
        {1, 2, false, 1, 1750, 16, "Welcome to the next level!", {0, 2, 3, 11}, 500},
        {1, 3, false, 2, 3000, -1, "", {0, 2, 3, 4, 10, 11}, 2000},
        {1, 4, false, 3, 3000, -1, "", {0, 2, 3, 4, 10, 11}, 3000},
        {1, 5, false, 3, 3000, -1, "", {0, 2, 3, 4, 10, 11}, 5000},
        {1, 6, false, 3, 3000, -1, "", {0, 2, 3, 4, 10, 11}, 5000},
        {2, 1, false, 2, 3000, 19, "Welcome to the second tank! Now things get tricky!",
         {0, 2, 3, 5, 11}, 750},
        {2, 2, false, 3, 3000, -1, "", {0, 2, 3, 5, 6, 10, 11}, 3000},
        {2, 3, false, 4, 3000, -1, "", {0, 2, 3, 5, 6, 10, 11}, 5000},
        {2, 4, false, 5, 3000, -1, "", {0, 2, 3, 5, 6, 10, 11}, 7500},
        {2, 5, false, -1, 3000, -1, "", {0, 2, 3, 5, 6, 10, 11}, 10000},
        {3, 1, false, 0, 3000, -1, "", {}, 0},
        {5, 2, false, 0, 3000, -1, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tank " + std::to_string(c.tank) + " level " + std::to_string(c.level));
        const Board b = board_new(mt_seed(11), mt_seed(12), c.tank, c.level, {});
        EXPECT_EQ(b.tank, static_cast<int32_t>(c.tank));
        EXPECT_EQ(b.level, static_cast<int32_t>(c.level));
        EXPECT_EQ(b.beginner, c.beginner);
        if (c.next_alien >= 0) {
            EXPECT_EQ(b.next_alien, c.next_alien);
        } else {
            EXPECT_TRUE(b.next_alien == 4 || b.next_alien == 5) << b.next_alien;
        }
        EXPECT_EQ(b.attack_countdown, c.countdown);
        EXPECT_EQ(b.hint_line.hint_id, c.hint_id);
        EXPECT_EQ(b.hint_line.line_text, c.hint);
        // The timer is set to 185 even on boards that start without a hint.
        EXPECT_EQ(b.hint_line.timer, 185);
        EXPECT_FALSE(b.hint_line.blink);
        EXPECT_FALSE(b.hint_line.alert);
        for (int id = 0; id < finwhirl::HINT_COUNT; ++id) {
            // With a hint_id of -1 no index matches, so this also checks that no hint is marked as
            // shown.
            EXPECT_EQ(b.hints_shown[id], id == c.hint_id) << "hint " << id;
        }
        for (int item = 0; item < finwhirl::SHOP_ITEMS; ++item) {
            EXPECT_EQ(b.shop_bar.bar_slot[item].has_value(), c.sold.count(item) == 1) << item;
            EXPECT_FALSE(b.shop_bar.shown[item]);
            EXPECT_EQ(b.shop_bar.flash[item], 0);
        }
        // Where item 11 is not sold, the 0 in the row is a mere filler and the price is not
        // compared.
        if (c.sold.count(11)) {
            EXPECT_EQ(b.shop_bar.prices[11], c.egg_price);
        }
        ASSERT_EQ(b.guppies.size(), 2u);
        for (const Creature& fish : b.guppies) EXPECT_EQ(fish.tutorial, c.beginner ? 1 : 0);
        EXPECT_TRUE(b.carnivores.empty());
        EXPECT_TRUE(b.swimming_pets.empty());
        EXPECT_TRUE(b.pets.empty());
    }
}

TEST(BoardNew, StartingValuesOfTheRecord) {
    const Board b = board_new(mt_seed(3), mt_seed(4), 1, 3, {});
    EXPECT_EQ(b.money, 200);
    EXPECT_EQ(b.food_price, 5);
    EXPECT_EQ(b.food_quantity, 1);
    EXPECT_EQ(b.food_quality, 0);
    EXPECT_EQ(b.egg_pieces, 1);
    EXPECT_EQ(b.weapon, 2);
    EXPECT_EQ(b.next_serial, 1);
    EXPECT_EQ(b.chooser_selection, -1);
    EXPECT_EQ(b.chooser_state, 2);
    for (bool offered : b.chooser_offered) EXPECT_FALSE(offered);
    // This is minus 2 to the power 30: far enough back for the first request of a slot to pass,
    // yet only half the way to the lowest 32-bit value, which leaves room when tick and guard are
    // subtracted.
    for (int32_t guard : b.sound_guards) EXPECT_EQ(guard, -1073741824);
    EXPECT_EQ(b.music_cue, MusicCue::None);
    // The number behind the name is pinned as well, so renumbering the enum makes this fail.
    EXPECT_EQ(static_cast<int>(b.music_cue), 255);
    EXPECT_EQ(b.level_state, LevelState::Running);
    EXPECT_EQ(static_cast<int>(b.level_state), 255);
    EXPECT_EQ(b.tick, 0);
    EXPECT_EQ(b.ticks, 0);
    EXPECT_EQ(b.ticks_done, 0);
    EXPECT_EQ(b.state_ticks, 0);
    EXPECT_EQ(b.click_cooldown, 0);
    EXPECT_EQ(b.money_flash, 0);
    EXPECT_EQ(b.attractor_on, 0);
    EXPECT_EQ(b.warp_pos[0], (finwhirl::IPoint{0, 0}));
    EXPECT_EQ(b.warp_pos[1], (finwhirl::IPoint{0, 0}));
    EXPECT_FALSE(b.stopped || b.complete || b.paused || b.fish_have_eaten || b.singing ||
                 b.aliens_present || b.potion_armed || b.potion_hint_given);
    for (bool step : b.reveal_steps) EXPECT_FALSE(step);
    EXPECT_TRUE(b.food.empty() && b.coins.empty() && b.pearls_and_texts.empty() &&
                b.rising_drops.empty() && b.revived.empty() && b.aliens.empty() &&
                b.starcatchers.empty() && b.projectiles.empty() && b.particles.empty() &&
                b.death_anims.empty() && b.sounds.empty() && b.warp_ins.empty() &&
                b.corpses.empty());
}

// Equality has to cover the whole record, including fields inside list elements and both
// generators. Each change is made to a fresh copy, so one difference alone must be enough.
TEST(BoardNew, SameInputsGiveEqualBoardsAndCopiesCompareWhole) {
    const Board a = board_new(mt_seed(99), mt_seed(100), 2, 5, {});
    const Board b = board_new(mt_seed(99), mt_seed(100), 2, 5, {});
    EXPECT_EQ(a, b);
    Board c = a;
    EXPECT_EQ(c, a);
    c.guppies[1].cell = 3;
    EXPECT_NE(c, a);
    c = a;
    c.coins.push_back(finwhirl::Coin{.text = "Recharging..."});
    EXPECT_NE(c, a);
    // Only the second generator differs: still a different game.
    EXPECT_NE(board_new(mt_seed(99), mt_seed(101), 2, 5, {}), a);
    EXPECT_NE(board_new(mt_seed(98), mt_seed(100), 2, 5, {}), a);
}

// Eleven draws are used: two for the place, six for the creature, one each for falling speed and
// sink time, and a last one that no field here shows. The drawn y is thrown away for a fixed 30,
// but it still has to be drawn.
TEST(BuyFish, SmallFishDropsInAtTheTopWithItsDraws) {
    for (bool beginner : {true, false}) {
        Board b = board_new(mt_seed(5), mt_seed(6), 1, beginner ? 1 : 3, {});
        // Removing the starting fish makes the bought one index 0.
        b.guppies.clear();
        const auto before = b.rng_a;
        const auto d = raw_draws(before, 11);
        finwhirl::buy_small_fish(b);
        ASSERT_EQ(b.guppies.size(), 1u);
        const Creature& c = b.guppies[0];
        EXPECT_EQ(c.x, 20 + static_cast<int32_t>(d[0] % 520));
        EXPECT_EQ(c.box_x, 20 + static_cast<int32_t>(d[0] % 520));
        EXPECT_EQ(c.y, 30.0);  // whatever y was drawn
        EXPECT_EQ(c.box_y, 30);
        EXPECT_EQ(c.hunger, 400 + static_cast<int32_t>(d[4] % 200));
        EXPECT_EQ(c.coin_interval, 150 + static_cast<int32_t>(d[7] % 200));
        // The fish enters falling at 18 to 22 and sinks for 45 to 54 ticks.
        EXPECT_EQ(c.vy, 18.0 + d[8] % 5);
        EXPECT_EQ(c.sink_time, 45 + static_cast<int32_t>(d[9] % 10));
        EXPECT_EQ(c.stage, 0);
        EXPECT_EQ(c.kind, 0);
        EXPECT_EQ(c.tutorial, beginner ? 1 : 0);
        EXPECT_EQ(c.growth, 0);  // only the starting fish get a head start
        EXPECT_EQ(b.rng_a, advanced(before, 11));
    }
}

// One draw more than a small fish: hunger comes from an extra draw, d[8], and ranges from 600 to
// 799, which moves falling speed and sink time on to d[9] and d[10]. The fish joins its own list
// and leaves the guppies alone.
TEST(BuyFish, LargeFishIsACarnivoreDroppingInAtForty) {
    Board b = board_new(mt_seed(8), mt_seed(9), 1, 1, {});  // beginner: carnivores still 0
    const auto before = b.rng_a;
    const auto d = raw_draws(before, 12);
    finwhirl::buy_large_fish(b);
    ASSERT_EQ(b.carnivores.size(), 1u);
    EXPECT_EQ(b.guppies.size(), 2u);
    const Creature& c = b.carnivores[0];
    EXPECT_EQ(c.x, 20 + static_cast<int32_t>(d[0] % 520));
    EXPECT_EQ(c.y, 40.0);
    EXPECT_EQ(c.box_y, 40);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.stage, 5);
    EXPECT_EQ(c.y_min, 105);
    EXPECT_EQ(c.y_max, 360);
    EXPECT_EQ(c.tutorial, 0);
    EXPECT_EQ(c.hunger, 600 + static_cast<int32_t>(d[8] % 200));
    EXPECT_EQ(c.vy, 23.0 + d[9] % 5);
    EXPECT_EQ(c.sink_time, 45 + static_cast<int32_t>(d[10] % 10));
    EXPECT_EQ(c.coin_interval, 150 + static_cast<int32_t>(d[7] % 200));
    EXPECT_EQ(b.rng_a, advanced(before, 12));
}

// A slot passes again once its window, 3 ticks unless given, has gone by since the last request
// that passed. A refused request does not restart the wait: after 10, the one at 12 is refused,
// and 13 passes because it is counted from 10.
TEST(SoundGuard, PassesOnlyAfterTheWindow) {
    Board b = board_new(mt_seed(1), mt_seed(2), 1, 3, {});
    b.tick = 10;
    finwhirl::play_sound_guarded(b, 11, 11);  // the first request of a slot passes
    b.tick = 12;
    finwhirl::play_sound_guarded(b, 11, 11);  // 2 ticks later: refused
    finwhirl::play_sound_guarded(b, 12, 14);  // another slot: passes
    b.tick = 13;
    finwhirl::play_sound_guarded(b, 11, 11);  // 3 ticks later: passes
    b.tick = 20;
    // With a window of 9, tick 28 is 8 ticks after this one and is refused; tick 29 passes.
    finwhirl::play_sound_guarded(b, 42, 31, 9);  // longer window, first passes
    b.tick = 28;
    finwhirl::play_sound_guarded(b, 42, 31, 9);
    b.tick = 29;
    finwhirl::play_sound_guarded(b, 42, 31, 9);
    // Slot numbers outside the table, above or below, are dropped: they add no sound.
    finwhirl::play_sound_guarded(b, 64, 1);  // no such slot
    finwhirl::play_sound_guarded(b, -1, 1);
    const std::vector<finwhirl::SoundRequest> expect{{1.0, 11}, {1.0, 14}, {1.0, 11}, {1.0, 31},
                                                     {1.0, 31}};
    EXPECT_EQ(b.sounds, expect);
    // The guard holds the tick of the last request that passed.
    EXPECT_EQ(b.sound_guards[11], 13);
    EXPECT_EQ(b.sound_guards[42], 29);
}

}  // namespace
