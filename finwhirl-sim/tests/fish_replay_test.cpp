// Whole levels replayed through board_input and board_tick with a simple
// scripted player: feeding, growth, coins, starvation and the egg pieces,
// with the invariants of the board checked after every tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/shop.hpp"

namespace {

using namespace finwhirl;
using vexo::mt_seed;

InputEvent press(int32_t x, int32_t y) { return InputEvent{InputTag::Press, 0, x, y}; }
InputEvent shop_key(ShopItem item) { return InputEvent{InputTag::ShopKey, item, 0, 0}; }

// Counts the pellets with drift 0 and origin 0. The script and check_invariants both hold this
// count to food_quantity, so a pellet with origin 2, for example, does not use up the player's
// allowance.
int32_t player_pellets(const Board& b) {
    return static_cast<int32_t>(std::count_if(b.food.begin(), b.food.end(), [](const FoodPellet& p) {
        return p.drift == 0 && p.origin == 0;
    }));
}

// Holds three switches and no memory, so equal boards give equal events; the determinism test
// depends on that.
struct Player {
    bool feeds = true;
    bool collects = true;
    bool buys = true;

    // Decides everything from one snapshot of the board. At most one coin, one purchase and one
    // pellet come out, in that order. The money test for the pellet does not subtract a purchase
    // queued just before it.
    std::vector<InputEvent> events(const Board& b) const {
        std::vector<InputEvent> out;
        if (b.level_state != LevelState::Running) {
            // Outside the Running state nothing is sent until state_ticks reaches 30, and then
            // nothing but Dismiss.
            if (b.state_ticks >= 30) out.push_back(InputEvent{InputTag::Dismiss, 0, 0, 0});
            return out;
        }
        if (collects) {
            for (const Coin& c : b.coins) {
                if (c.collected) continue;
                out.push_back(press(c.box_x + 36, c.box_y + 36));
                break;
            }
        }
        if (buys) {
            const int32_t egg = b.shop_bar.prices[ITEM_EGG_PIECE];
            const int32_t fish = b.shop_bar.prices[ITEM_SMALL_FISH];
            // Purchases keep a reserve: 50 after an egg piece, 100 after a fish. An affordable egg
            // piece takes precedence, and fish are bought only below five guppies.
            if (b.shop_bar.shown[ITEM_EGG_PIECE] && b.money >= egg + 50) {
                out.push_back(shop_key(ITEM_EGG_PIECE));
            } else if (b.shop_bar.shown[ITEM_SMALL_FISH] && b.guppies.size() < 5 && b.money >= fish + 100) {
                out.push_back(shop_key(ITEM_SMALL_FISH));
            }
        }
        if (feeds && player_pellets(b) < b.food_quantity && b.money >= b.food_price) {
            const Creature* hungriest = nullptr;
            for (const Creature& f : b.guppies) {
                // A lower hunger value means a hungrier fish. The strict comparison keeps the
                // earlier of two equals.
                if (hungriest == nullptr || f.hunger < hungriest->hunger) hungriest = &f;
            }
            if (hungriest != nullptr && hungriest->hunger < 350) {
                // Aims 40 right of the box corner and 20 above it, then clamps: a box at (560, 80)
                // would give (600, 60) and is pressed at (580, 70).
                const int32_t x = std::clamp(hungriest->box_x + 40, 40, 580);
                const int32_t y = std::clamp(hungriest->box_y - 20, 70, 390);
                out.push_back(press(x, y));
            }
        }
        return out;
    }
};

// The counters for coins, pellets and deaths rise by one per tick in which the list's size
// changed, not by the number of objects. Two coins made in one tick count once, and a coin made as
// another leaves is not counted.
struct Tally {
    int32_t ticks = 0;
    int32_t coins_made = 0;
    int32_t pellets_eaten = 0;
    int32_t deaths = 0;
    int32_t max_stage = 0;
    int64_t money_banked = 0;
};

// The invariants of a board between ticks.
void check_invariants(const Board& b, const std::string& where) {
    ASSERT_LE(b.money, MONEY_MAX) << where;
    // The sum must stay non-negative, not the money alone, which may be below zero while
    // flying_money covers it. Widening first keeps the addition from overflowing 32 bits.
    ASSERT_GE(static_cast<int64_t>(b.money) + flying_money(b), 0) << where;
    ASSERT_TRUE(b.revived.empty()) << where;
    for (const auto* list : {&b.guppies, &b.carnivores}) {
        for (const Creature& f : *list) {
            ASSERT_FALSE(f.dead) << where << ": a dead fish left in its list";
            // The slack is needed because a fish is held inside its limits before its last
            // movement of the tick, so it can end slightly outside them.
            ASSERT_GE(f.x, f.x_min - 20.0) << where;
            ASSERT_LE(f.x, f.x_max + 20.0) << where;
            ASSERT_GE(f.stage, 0) << where;
            ASSERT_LE(f.stage, f.kind == 1 ? 5 : 4) << where;
        }
    }
    ASSERT_LE(b.particles.size(), PARTICLE_LIMIT) << where;
    ASSERT_LE(player_pellets(b), b.food_quantity) << where;
    for (const Coin& c : b.coins) {
        ASSERT_GE(c.kind, 1) << where;
        ASSERT_LE(c.kind, 18) << where;
        ASSERT_LE(c.y, 370.0) << where;
    }
    for (const Corpse& k : b.corpses) {
        ASSERT_GE(k.life, 0) << where;
        ASSERT_GE(k.alpha, 0.0) << where;
    }
    for (const SoundRequest& s : b.sounds) ASSERT_LT(s.sound, 48) << where;
}

// Plays up to `limit` ticks or until the level is complete.
Tally play(Board& b, const Player& player, int32_t limit) {
    Tally t;
    const int32_t done_before = b.ticks_done;
    for (; t.ticks < limit && !b.complete; ++t.ticks) {
        const int32_t coins_before = static_cast<int32_t>(b.coins.size());
        const int32_t food_before = static_cast<int32_t>(b.food.size());
        const size_t corpses_before = b.corpses.size();
        board_input(b, player.events(b));
        // Read between input and tick, so a purchase made by the input does not hide money banked
        // during the tick.
        const int32_t money_after_input = b.money;
        board_tick(b);
        if (b.coins.size() > static_cast<size_t>(coins_before)) t.coins_made += 1;
        if (static_cast<int32_t>(b.food.size()) < food_before) t.pellets_eaten += 1;
        if (b.corpses.size() > corpses_before) t.deaths += 1;
        if (b.money > money_after_input) t.money_banked += b.money - money_after_input;
        for (const Creature& f : b.guppies) t.max_stage = std::max(t.max_stage, f.stage);
        check_invariants(b, "tick " + std::to_string(t.ticks));
        // An ASSERT returns just from check_invariants, so play has to look for the failure itself
        // and stop; its callers repeat the test for the same reason.
        if (::testing::Test::HasFatalFailure()) return t;
        // ticks_done has to advance by one in every pass of the loop, including those spent
        // outside the Running state.
        EXPECT_EQ(b.ticks_done, done_before + t.ticks + 1);
    }
    return t;
}

TEST(Replay, FeedingAndCollectingFinishesTheFirstLevel) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Board b = board_new(mt_seed(seed), mt_seed(seed * 7 + 1), 1, 1, {});
        const Tally t = play(b, Player{}, 20000);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_TRUE(b.complete) << seed << " after " << t.ticks;
        EXPECT_EQ(b.egg_pieces, 4) << seed;
        EXPECT_GT(t.money_banked, 300) << seed;
        EXPECT_GE(t.max_stage, 2) << seed;
        EXPECT_GT(t.coins_made, 5) << seed;
        EXPECT_TRUE(b.fish_have_eaten) << seed;
        EXPECT_TRUE(b.shop_bar.shown[ITEM_SMALL_FISH]);
        EXPECT_LT(t.ticks, 20000) << seed;
    }
}

TEST(Replay, SameSeedsAndInputsGiveTheSameGame) {
    Board a = board_new(mt_seed(9), mt_seed(10), 1, 1, {});
    // The copy takes the generators along, so both runs start from identical state, and the final
    // comparison covers the whole boards.
    Board b = a;
    play(a, Player{}, 3000);
    play(b, Player{}, 3000);
    EXPECT_TRUE(a == b);
}

TEST(Replay, UnfedTutorialFishAreWarnedThenDieAndTheLevelOffersAFreeFish) {
    Board b = board_new(mt_seed(4), mt_seed(5), 1, 1, {});
    Player idle;
    idle.feeds = idle.buys = idle.collects = false;
    std::vector<int32_t> hints;
    int32_t ticks = 0;
    for (; ticks < 3000 && b.level_state == LevelState::Running; ++ticks) {
        board_input(b, {});
        board_tick(b);
        // Stores a hint when it differs from the last one stored and skips -1, so a hint that
        // stays up for many ticks is recorded once.
        if (b.hint_line.hint_id >= 0 && (hints.empty() || hints.back() != b.hint_line.hint_id)) {
            hints.push_back(b.hint_line.hint_id);
        }
        check_invariants(b, "tick " + std::to_string(ticks));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    EXPECT_EQ(b.level_state, LevelState::LastFishDied);
    EXPECT_TRUE(b.stopped);
    EXPECT_TRUE(b.guppies.empty());
    // The welcome, the first fish, then the warnings in their order.
    EXPECT_NE(std::find(hints.begin(), hints.end(), 8), hints.end());
    EXPECT_NE(std::find(hints.begin(), hints.end(), 21), hints.end());
    EXPECT_NE(std::find(hints.begin(), hints.end(), 22), hints.end());
    EXPECT_LT(std::find(hints.begin(), hints.end(), 8), std::find(hints.begin(), hints.end(), 22));
    // Tutorial fish starve at -500: over 900 ticks after they were fed last.
    EXPECT_GT(ticks, 900);

    // Dismissing the dialog gives a free guppy and the level runs on.
    const Tally t = play(b, Player{}, 200);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(b.level_state, LevelState::Running);
    EXPECT_EQ(b.guppies.size(), 1u);
    EXPECT_GE(t.ticks, 30);
}

TEST(Replay, UnfedFishStarveOnALaterLevel) {
    Board b = board_new(mt_seed(6), mt_seed(7), 1, 4, {});
    buy_large_fish(b);  // it eats the small guppies it can reach, then starves too
    int32_t ticks = 0;
    size_t most_corpses = 0;
    for (; ticks < 2900 && b.level_state == LevelState::Running; ++ticks) {
        board_input(b, {});
        board_tick(b);
        // The peak is kept so that a corpse which leaves the list before the loop ends still
        // counts.
        most_corpses = std::max(most_corpses, b.corpses.size());
        check_invariants(b, "tick " + std::to_string(ticks));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    // Guppies starve at hunger 0 (400 to 600 ticks); the carnivore lives
    // longer on its larger reserve and a meal, then starves too.
    EXPECT_EQ(b.level_state, LevelState::GameOver);
    EXPECT_TRUE(b.guppies.empty());
    EXPECT_TRUE(b.carnivores.empty());
    EXPECT_GE(most_corpses, 1u);
    EXPECT_LT(ticks, 2900);
}

}  // namespace
