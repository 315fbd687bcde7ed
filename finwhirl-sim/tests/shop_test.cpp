/*
 * Checks the shop from its price list to its purchases: what each tank and level offers, which
 * item lies under a point, when items are revealed, how a price is paid and what each purchase
 * does. Boards are built from two fixed seeds, so a test can save the first generator, list its
 * coming raw draws and predict the positions, sounds and generator state a purchase leaves. Money,
 * hints and shown items are set directly to isolate one rule at a time. Refused purchases are
 * often checked by comparing the whole board with an earlier copy.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draws.hpp"
#include "finwhirl/board.hpp"

namespace {

using finwhirl::Board;
using finwhirl::board_new;
using finwhirl::buy_item;
using finwhirl::can_afford;
using finwhirl::Coin;
using finwhirl::LevelState;
using finwhirl::reveal_shop_items;
using finwhirl::ShopConfig;
using finwhirl::SoundRequest;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

constexpr finwhirl::ShopItem kNone = finwhirl::NO_ITEM;

// Fixed seeds and no pets, so equal arguments give equal boards and what a test sees comes from
// the shop alone.
Board board(uint32_t tank, uint32_t level) { return board_new(mt_seed(21), mt_seed(22), tank, level, {}); }

// Shows the items on sale at this tank and level without their flash, hints or reveal steps. Items
// without a slot stay hidden, as some tests depend on.
void show_all(Board& b) {
    for (int item = 0; item < finwhirl::SHOP_ITEMS; ++item) {
        if (b.shop_bar.bar_slot[item]) b.shop_bar.shown[item] = true;
    }
}

// A coin already collected and on its way to the bank, which counts towards what the player can
// pay with. The multiplier keeps its default unless a test sets it.
Coin flying_coin(int32_t kind) {
    Coin c;
    c.kind = kind;
    c.collected = 1;
    return c;
}

SoundRequest sound(finwhirl::SoundId id) { return SoundRequest{1.0, id}; }

TEST(ShopConfig, ItemsSlotsAndPricesByTankAndLevel) {
    using Offer = std::map<int, std::pair<uint64_t, int32_t>>;  // item -> (slot, price)
    // Slot 4 stays empty on tank 1, while tank 2 puts item 5 in slot 3 and item 6 in slot 4.
    // Levels leave items out but do not move the others along the bar.
    const Offer tank1{{0, {0, 100}}, {2, {1, 200}}, {3, {2, 300}}, {4, {3, 1000}}, {10, {5, 1000}}};
    const Offer tank2{{0, {0, 100}},  {2, {1, 200}},  {3, {2, 300}},
                      {5, {3, 250}},  {6, {4, 750}},  {10, {5, 1000}}};
    // Takes the offer by value, so the base lists stay whole for the rows that follow.
    auto without = [](Offer o, std::initializer_list<int> items) {
        for (int i : items) o.erase(i);
        return o;
    };
    // The egg piece sits in slot 6 on both tanks; only its price changes with the level.
    auto with_egg = [](Offer o, int32_t price) {
        o[11] = {6, price};
        return o;
    };
    // Levels outside the listed ones are covered as well: tank 1 levels 0 and 9 get the full offer
    // at the level 5 price of 5000, and tank 2 level 6 repeats level 5. Tanks other than 1 and 2
    // sell nothing.
    struct Case {
        int32_t tank, level;
        Offer offer;
    } cases[] = {
        {1, 1, with_egg(without(tank1, {2, 3, 4, 10}), 150)},
        {1, 2, with_egg(without(tank1, {4, 10}), 500)},
        {1, 3, with_egg(tank1, 2000)},
        {1, 4, with_egg(tank1, 3000)},
        {1, 5, with_egg(tank1, 5000)},
        {1, 9, with_egg(tank1, 5000)},
        {1, 0, with_egg(tank1, 5000)},
        {2, 1, with_egg(without(tank2, {6, 10}), 750)},
        {2, 2, with_egg(tank2, 3000)},
        {2, 3, with_egg(tank2, 5000)},
        {2, 4, with_egg(tank2, 7500)},
        {2, 5, with_egg(tank2, 10000)},
        {2, 6, with_egg(tank2, 10000)},
        {3, 1, {}},
        {0, 1, {}},
        {-1, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tank " + std::to_string(c.tank) + " level " + std::to_string(c.level));
        const ShopConfig shop = finwhirl::shop_config(c.tank, c.level);
        Offer got;
        for (int item = 0; item < finwhirl::SHOP_ITEMS; ++item) {
            // An item without a slot is not on sale. Gathering just the items that have one makes
            // the comparison below fail on an extra item as well as on a missing one.
            if (shop.bar_slot[item]) got[item] = {*shop.bar_slot[item], shop.prices[item]};
            // A new level starts with everything hidden; items come into view through reveals and
            // purchases.
            EXPECT_FALSE(shop.shown[item]);
            EXPECT_EQ(shop.flash[item], 0);
        }
        EXPECT_EQ(got, c.offer);
    }
}

TEST(ShopSlotAt, FindsTheLowestShownItemInsideTheBar) {
    ShopConfig shop = finwhirl::shop_config(2, 2);
    EXPECT_EQ(finwhirl::shop_slot_at(shop, 30, 30), kNone);  // nothing shown yet
    // Marks even the items without a slot as shown; they must still not be found, so x 217 gives
    // item 5 and not item 4.
    for (bool& s : shop.shown) s = true;
    struct Case {
        int32_t x, y;
        finwhirl::ShopItem item;
    } cases[] = {
        {18, 3, 0},    {75, 62, 0},   {76, 30, kNone}, {17, 30, kNone}, {18, 2, kNone},
        {18, 63, kNone}, {86, 30, kNone}, {87, 30, 2}, {217, 30, 5}, {290, 30, 6},
        {363, 30, 10}, {436, 30, 11}, {493, 30, 11}, {494, 30, kNone},
        // Slots 1 and 2 overlap at x 144: the lower item wins.
        {144, 30, 2}, {145, 30, 3}, {201, 30, 3}, {202, 30, kNone},
    };
    // The edges are inclusive: slot 0 covers x 18 to 75 and y 3 to 62, and one pixel further on
    // each side misses. Slot 6 ends at x 493 in the same way.
    for (const Case& c : cases) {
        EXPECT_EQ(finwhirl::shop_slot_at(shop, c.x, c.y), c.item) << c.x << "," << c.y;
    }
    // Two shown items on one slot: the lower number wins; a hidden one never counts.
    shop.bar_slot[1] = 6;
    // Item 1 now shares slot 6 with the egg piece, item 11.
    EXPECT_EQ(finwhirl::shop_slot_at(shop, 440, 30), 1);
    shop.shown[1] = false;
    EXPECT_EQ(finwhirl::shop_slot_at(shop, 440, 30), 11);
    // A slot number past the bar is ignored.
    shop.bar_slot[0] = 7;
    // Item 0 was the only one at this point, so moving it to slot 7 leaves nothing to hit.
    EXPECT_EQ(finwhirl::shop_slot_at(shop, 30, 30), kNone);
}

TEST(RevealShopItems, TutorialBoardRevealsFishThenEggWithHints) {
    Board b = board(1, 1);
    // The welcome hint still runs: no hint, but the items are revealed.
    reveal_shop_items(b, 1);
    EXPECT_TRUE(b.shop_bar.shown[0]);
    // A reveal sets the flash to 8, which is how the tests below tell a new reveal from an item
    // that was already shown.
    EXPECT_EQ(b.shop_bar.flash[0], 8);
    EXPECT_TRUE(b.reveal_steps[0]);
    EXPECT_EQ(b.hint_line.hint_id, 0);

    // Stage 1 again does nothing, even with the line free.
    b.shop_bar.flash[0] = 3;
    b.hint_line.timer = 0;
    // The flash was lowered to 3 beforehand, so a second reveal would show up as 8. The missed
    // hint is not made up for either: it belongs to the moment of the reveal.
    reveal_shop_items(b, 1);
    EXPECT_EQ(b.shop_bar.flash[0], 3);
    EXPECT_FALSE(b.hints_shown[9]);

    reveal_shop_items(b, 2);
    EXPECT_TRUE(b.shop_bar.shown[11]);
    EXPECT_EQ(b.shop_bar.flash[11], 8);
    // The reveal steps follow the player: the fish step goes off as the egg step goes on, so one
    // is set at a time.
    EXPECT_EQ(b.reveal_steps, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(b.hint_line.line_text, "Buy 3 egg pieces to complete level!");
    EXPECT_EQ(b.hint_line.hint_id, 7);

    // Other stages and a repeated stage 2 change nothing.
    const Board before = b;
    for (int32_t stage : {0, 2, 3, 4, 5, -1}) reveal_shop_items(b, stage);
    // Comparing whole boards also rules out a new sound, a hint or a random draw.
    EXPECT_EQ(b, before);
}

TEST(RevealShopItems, FishGrownHintWhenTheLineIsFree) {
    Board b = board(1, 1);
    b.hint_line.timer = 0;
    reveal_shop_items(b, 1);
    EXPECT_EQ(b.hint_line.line_text, "Your fish has grown! Good work!");
    EXPECT_EQ(b.hint_line.hint_id, 9);
    // Outside the tutorial board: no hint and no reveal step.
    Board c = board(1, 3);
    c.hint_line.timer = 0;
    reveal_shop_items(c, 1);
    EXPECT_TRUE(c.shop_bar.shown[0]);
    EXPECT_FALSE(c.reveal_steps[0]);
    // No welcome hint on this level, so the id stays at -1.
    EXPECT_EQ(c.hint_line.hint_id, -1);
}

// Stage 2 reveals only part of the offer where a purchase brings the rest: on tank 1 level 2 the
// food quality upgrade reveals items 3 and 11, on level 3 the large fish reveals 10 and 11, and on
// tank 2 level 2 item 6 does so. Tank 2 level 1 does not sell item 6, so there the egg piece comes
// at once.
TEST(RevealShopItems, StageTwoByTankAndLevel) {
    struct Case {
        uint32_t tank, level;
        std::set<int> revealed;
    } cases[] = {
        {1, 2, {2}},
        {1, 3, {2, 3, 4}},
        {1, 5, {2, 3, 4}},
        {2, 1, {2, 3, 5, 11}},
        {2, 2, {2, 3, 5, 6}},
        {2, 5, {2, 3, 5, 6}},
        {3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tank " + std::to_string(c.tank) + " level " + std::to_string(c.level));
        Board b = board(c.tank, c.level);
        reveal_shop_items(b, 2);
        for (int item = 0; item < finwhirl::SHOP_ITEMS; ++item) {
            // Items not listed must stay hidden with no flash, so each row also checks what is
            // held back.
            const bool expect = c.revealed.count(item) == 1;
            EXPECT_EQ(b.shop_bar.shown[item], expect) << item;
            EXPECT_EQ(b.shop_bar.flash[item], expect ? 8 : 0) << item;
        }
    }
    // Tank 1 level 2 marks the third reveal step and shows its hint even while
    // the welcome hint runs; once item 2 is shown, nothing more.
    Board b = board(1, 2);
    reveal_shop_items(b, 2);
    EXPECT_TRUE(b.reveal_steps[2]);
    EXPECT_EQ(b.hint_line.hint_id, 11);
    EXPECT_EQ(b.hint_line.line_text, "Upgrade Food Quality to make food more nourishing!");
    // Cleared by hand so that a second marking would be seen.
    b.reveal_steps[2] = false;
    reveal_shop_items(b, 2);
    EXPECT_FALSE(b.reveal_steps[2]);
}

TEST(CanAfford, PaysFromMoneyOrFromCoinsInFlight) {
    Board b = board(1, 3);
    // This call is the payment itself, not just a question: the 200 the board starts with is gone
    // afterwards.
    EXPECT_TRUE(can_afford(b, 200));
    EXPECT_EQ(b.money, 0);

    b.money = 80;
    b.coins.push_back(flying_coin(2));   // 35
    b.coins.push_back(flying_coin(16));  // worth nothing
    Coin lying = flying_coin(7);         // 2000, but not collected
    lying.collected = 0;
    b.coins.push_back(lying);
    b.coins.push_back(flying_coin(99));  // unknown kind: 0
    // Only the first coin counts: one kind is worth nothing, one is not collected and one is
    // unknown, so 115 is the most that can be paid.
    EXPECT_FALSE(can_afford(b, 116));    // 80 + 35 falls short by 1
    EXPECT_EQ(b.money, 80);
    EXPECT_TRUE(can_afford(b, 115));
    // 80 - 115 = -35, exactly what is in flight, so the balance returns to 0 once the coin lands.
    // Money below zero is therefore a normal state between purchase and landing.
    EXPECT_EQ(b.money, -35);  // until the coins arrive
    EXPECT_EQ(finwhirl::flying_money(b), 35);

    b.coins.clear();
    b.money = 80;
    Coin doubled = flying_coin(1);  // 15 x 3
    doubled.multiplier = 3;
    b.coins.push_back(doubled);
    // The multiplier applies to the coin's value: 15 x 3 = 45, so 80 + 45 covers the price of 100.
    EXPECT_EQ(finwhirl::flying_money(b), 45);
    EXPECT_TRUE(can_afford(b, 100));
    EXPECT_EQ(b.money, -20);
}

// With no coins in flight, a refusal at 0 money on tank 1 level 1 ends the game. With 50 money
// there, or with 0 on the other boards listed, play goes on.
TEST(CanAfford, RefusalBuzzesFlashesAndStopsOnlyTheBrokeBeginner) {
    struct Case {
        uint32_t tank, level;
        int32_t money;
        bool stops;
    } cases[] = {
        {1, 1, 0, true},  {1, 1, 50, false}, {1, 3, 0, false}, {2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tank) + "/" + std::to_string(c.level) + " money " +
                     std::to_string(c.money));
        Board b = board(c.tank, c.level);
        b.money = c.money;
        EXPECT_FALSE(can_afford(b, 100));
        EXPECT_EQ(b.money, c.money);
        EXPECT_EQ(b.money_flash, 70);
        // One request for the buzzer, sound 14; the list is compared whole, so no other sound may
        // come with it.
        EXPECT_EQ(b.sounds, std::vector<SoundRequest>{sound(14)});
        EXPECT_EQ(b.stopped, c.stops);
        EXPECT_EQ(b.level_state, c.stops ? LevelState::OutOfMoney : LevelState::Running);
        // A second refusal in the same tick: the buzzer's guard holds it back.
        EXPECT_FALSE(can_afford(b, 100));
        // The refusal itself still happens; just the repeated sound is dropped.
        EXPECT_EQ(b.sounds.size(), 1u);
    }
    // A board already standing for another reason keeps that reason.
    Board b = board(1, 1);
    b.money = 0;
    b.stopped = true;
    b.level_state = LevelState::LastFishDied;
    EXPECT_FALSE(can_afford(b, 100));
    // The refusal must not overwrite the reason with OutOfMoney.
    EXPECT_EQ(b.level_state, LevelState::LastFishDied);
}

TEST(BuyItem, HiddenUnknownAndUnsoldItemsAreRefusedWithoutEffect) {
    Board b = board(1, 3);
    const Board before = b;
    // Nothing is shown yet, so 0, 2 and 11 are refused as hidden, and 12, 200 and 255 lie past the
    // last item. The buzzer stays silent too, unlike when money is short.
    for (int item : {0, 2, 11, 12, 200, 255}) buy_item(b, static_cast<finwhirl::ShopItem>(item));
    EXPECT_EQ(b, before);
    show_all(b);
    b.shop_bar.shown[1] = true;  // never sold, even when marked shown
    b.shop_bar.shown[7] = true;
    const Board shown = b;
    // Items 1 and 7 are marked shown but have no slot or price here; 8 and 9 are also still
    // hidden.
    for (int item : {1, 7, 8, 9}) buy_item(b, static_cast<finwhirl::ShopItem>(item));
    EXPECT_EQ(b, shown);
}

TEST(BuyItem, SmallFishPaysAddsTheFishAndSplashes) {
    Board b = board(1, 3);
    show_all(b);
    b.reveal_steps[0] = true;
    const auto before = b.rng_a;
    // The twelve draws the purchase will use, read ahead from a copy. The last one, d[11], picks
    // the splash.
    const auto d = raw_draws(before, 12);
    buy_item(b, 0);
    EXPECT_EQ(b.money, 100);
    // The board starts with two fish.
    ASSERT_EQ(b.guppies.size(), 3u);
    EXPECT_EQ(b.guppies[2].y, 30.0);
    EXPECT_FALSE(b.reveal_steps[0]);
    EXPECT_EQ(b.rng_a, advanced(before, 12));  // the fish's 11, then the splash
    // The splash is one of sounds 8 to 10: a draw of 7 gives 7 % 3 = 1 and so sound 9.
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{sound(12), sound(8 + d[11] % 3)}));

    // With the grow sound held back by its guard, the splash is still drawn.
    b.sounds.clear();
    const auto again = b.rng_a;
    const auto e = raw_draws(again, 12);
    buy_item(b, 0);
    EXPECT_EQ(b.money, 0);
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{sound(8 + e[11] % 3)}));
    // The same twelve draws with one sound less: a held-back sound must not shift the random
    // sequence.
    EXPECT_EQ(b.rng_a, advanced(again, 12));
}

TEST(BuyItem, BeginnerWithoutMoneyForAFishGetsTheHintAndTheBuzzer) {
    Board b = board(1, 1);
    show_all(b);
    b.money = 60;
    const auto rng = b.rng_a;
    buy_item(b, 0);
    EXPECT_EQ(b.hint_line.hint_id, 14);
    EXPECT_EQ(b.hint_line.line_text, "You can't afford new fish yet! Collect more money!");
    EXPECT_EQ(b.sounds, std::vector<SoundRequest>{sound(14)});
    EXPECT_EQ(b.money_flash, 70);
    EXPECT_EQ(b.guppies.size(), 2u);
    // A refused purchase draws nothing, so failed clicks do not change how the game goes on.
    EXPECT_EQ(b.rng_a, rng);
    // With 60 money left the beginner is not out of the game.
    EXPECT_FALSE(b.stopped);

    // Short of money but with enough in flight: the hint still shows, the fish comes.
    Board c = board(1, 1);
    show_all(c);
    c.money = 60;
    c.coins.push_back(flying_coin(6));
    buy_item(c, 0);
    EXPECT_EQ(c.hint_line.hint_id, 14);
    EXPECT_EQ(c.guppies.size(), 3u);
    // 60 - 100 = -40, to be made good by the coin in flight.
    EXPECT_EQ(c.money, -40);
}

TEST(BuyItem, FoodQualityOnTankOneLevelTwoRevealsQuantityAndEgg) {
    Board b = board(1, 2);
    // Only this item is shown, so items 3 and 11 below can have come from nothing but the
    // purchase.
    b.shop_bar.shown[2] = true;
    b.reveal_steps[2] = true;
    b.money = 1000;
    buy_item(b, 2);
    EXPECT_EQ(b.food_quality, 1);
    EXPECT_EQ(b.money, 800);
    EXPECT_FALSE(b.reveal_steps[2]);
    EXPECT_TRUE(b.shop_bar.shown[3]);
    EXPECT_TRUE(b.shop_bar.shown[11]);
    EXPECT_EQ(b.hint_line.hint_id, 12);
    EXPECT_EQ(b.hint_line.line_text, "Upgrade Food Quantity to drop more food at once!");
    EXPECT_EQ(b.sounds, std::vector<SoundRequest>{sound(11)});

    b.tick += 3;
    buy_item(b, 2);
    // Two upgrades are the limit; each costs 200.
    EXPECT_EQ(b.food_quality, 2);
    EXPECT_EQ(b.money, 600);
    // At the top the purchase is refused silently and costs nothing.
    b.tick += 3;
    const Board top = b;
    buy_item(b, 2);
    // The board is unchanged as a whole: no buzzer, no money flash and no hint, because the limit
    // is checked before the price.
    EXPECT_EQ(b, top);
}

TEST(BuyItem, FoodQuantityAutoFeedNoticeOnTankOneOnly) {
    for (uint32_t tank : {1u, 2u}) {
        Board b = board(tank, 3);
        show_all(b);
        b.money = 100000;
        // Frees the line so that any text found afterwards comes from the purchase.
        b.hint_line.timer = 0;
        buy_item(b, 3);
        EXPECT_EQ(b.food_quantity, 2);
        if (tank == 1) {
            EXPECT_EQ(b.hint_line.line_text, "Hold down mouse button to Auto-Feed!");
            EXPECT_EQ(b.hint_line.timer, 100);
            EXPECT_EQ(b.hint_line.hint_id, -1);
        } else {
            EXPECT_EQ(b.hint_line.timer, 0);
        }
        b.hint_line.timer = 0;
        // Seven of these ten succeed, from 2 up to 9; the last three are refused at the limit
        // without charge. With the first purchase that makes eight at 300, or 2400.
        for (int i = 0; i < 10; ++i) buy_item(b, 3);
        EXPECT_EQ(b.food_quantity, 9);
        EXPECT_EQ(b.money, 100000 - 8 * 300);
        EXPECT_EQ(b.hint_line.timer, 0);  // only the first purchase tells
    }
}

TEST(BuyItem, LargeFishRevealsWeaponAndEgg) {
    Board b = board(1, 3);
    b.shop_bar.shown[4] = true;
    b.money = 1000;
    const auto before = b.rng_a;
    // Here the purchase is what brings the weapon and the egg piece into the shop, since stage 2
    // did not reveal them on this level.
    buy_item(b, 4);
    EXPECT_EQ(b.money, 0);
    ASSERT_EQ(b.carnivores.size(), 1u);
    EXPECT_EQ(b.carnivores[0].kind, 1);
    EXPECT_TRUE(b.shop_bar.shown[10]);
    EXPECT_TRUE(b.shop_bar.shown[11]);
    EXPECT_EQ(b.shop_bar.flash[10], 8);
    // Thirteen draws, one more than the small fish uses. A different number would shift all later
    // random results on this board.
    EXPECT_EQ(b.rng_a, advanced(before, 13));
    EXPECT_EQ(b.sounds.size(), 2u);
}

TEST(BuyItem, StarPotionArmsOnceWithItsNoticeOnEarlyLevels) {
    for (uint32_t level : {1u, 2u, 3u}) {
        SCOPED_TRACE(level);
        Board b = board(2, level);
        show_all(b);
        b.money = 1000;
        buy_item(b, 5);
        EXPECT_TRUE(b.potion_armed);
        EXPECT_EQ(b.money, 750);
        // The notice belongs to levels 1 and 2; level 3 gets the potion without it.
        if (level <= 2) {
            EXPECT_EQ(b.hint_line.line_text, "Click on tank to drop star potion!");
            EXPECT_EQ(b.hint_line.timer, 180);
            EXPECT_TRUE(b.potion_hint_given);
        } else {
            EXPECT_NE(b.hint_line.line_text, "Click on tank to drop star potion!");
            EXPECT_FALSE(b.potion_hint_given);
        }
        EXPECT_EQ(b.sounds, std::vector<SoundRequest>{sound(11)});
        // Refused while armed.
        buy_item(b, 5);
        // One potion at a time: the second click leaves the 750 untouched.
        EXPECT_EQ(b.money, 750);
        // Once dropped it may be bought again, without the notice.
        b.potion_armed = false;
        b.hint_line = finwhirl::MessageLine{};
        buy_item(b, 5);
        EXPECT_EQ(b.money, 500);
        // A fresh line with its timer still at 0 shows that no text was set. On levels 1 and 2 the
        // flag from the first purchase holds the notice back.
        EXPECT_EQ(b.hint_line.timer, 0);
    }
}

TEST(BuyItem, StarcatcherIsMadeWithItsFloorDraw) {
    Board b = board(2, 2);
    b.shop_bar.shown[6] = true;
    b.money = 750;
    const auto before = b.rng_a;
    // Seven draws in a fixed order: position, one not checked here, speed, hunger, wander, floor
    // and splash. Reordering them inside the purchase would break the values below even if the
    // total stayed the same.
    const auto d = raw_draws(before, 7);
    buy_item(b, 6);
    EXPECT_EQ(b.money, 0);
    ASSERT_EQ(b.starcatchers.size(), 1u);
    const finwhirl::StarcatcherRec& s = b.starcatchers[0];
    // Indexed by the remainder, so the order matters: 0 gives 2.7, 1 gives 2.5 and 2 gives 2.6.
    const double speeds[3] = {2.7, 2.5, 2.6};
    EXPECT_EQ(s.x, 20.0 + d[0] % 520);
    // The box takes the same draw as x: a draw of 1045 leaves 5 and puts both at 25. The range is
    // 20 to 539.
    EXPECT_EQ(s.box_x, 20 + static_cast<int32_t>(d[0] % 520));
    EXPECT_EQ(s.y, 65.0);
    EXPECT_EQ(s.box_y, 65);
    EXPECT_EQ(s.speed, speeds[d[2] % 3]);
    EXPECT_EQ(s.hunger, 900 + static_cast<int32_t>(d[3] % 200));
    EXPECT_EQ(s.wander, static_cast<int32_t>(d[4] % 10));
    // The floor lies between 410 and 414, so starcatchers need not all walk on the same line.
    EXPECT_EQ(s.floor, 410 + static_cast<int32_t>(d[5] % 5));
    EXPECT_EQ(s.splash, 45);
    EXPECT_EQ(s.steer_timer, 40);
    EXPECT_TRUE(b.shop_bar.shown[10]);
    EXPECT_TRUE(b.shop_bar.shown[11]);
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{sound(12), sound(8 + d[6] % 3)}));
    EXPECT_EQ(b.rng_a, advanced(before, 7));
}

TEST(BuyItem, WeaponUpToTwelveWithTheRapidFireNotice) {
    Board b = board(1, 4);
    show_all(b);
    b.money = 100000;
    b.weapon = 10;
    buy_item(b, 10);
    EXPECT_EQ(b.weapon, 11);
    // The notice is tied to reaching 12, so this step leaves the line empty.
    EXPECT_EQ(b.hint_line.hint_id, -1);
    EXPECT_EQ(b.hint_line.line_text, "");
    buy_item(b, 10);
    EXPECT_EQ(b.weapon, 12);
    EXPECT_EQ(b.hint_line.line_text, "Hold down mouse button for Rapid Fire!");
    buy_item(b, 10);
    EXPECT_EQ(b.weapon, 12);
    // Two purchases at 1000 were paid; the third was refused at the limit of 12 without charge.
    EXPECT_EQ(b.money, 98000);
}

TEST(BuyItem, ThirdEggPieceCompletesTheLevelAndBanksCoinsInFlight) {
    Board b = board(1, 1);
    b.shop_bar.shown[11] = true;
    b.money = 10000;
    b.hint_line.timer = 0;
    b.reveal_steps[1] = true;
    buy_item(b, 11);
    // The counter starts at 1 and goes up with each purchase, so 2 means one piece bought and 4
    // means all three.
    EXPECT_EQ(b.egg_pieces, 2);
    EXPECT_EQ(b.money, 9850);
    EXPECT_FALSE(b.reveal_steps[1]);
    EXPECT_EQ(b.hint_line.hint_id, 10);
    EXPECT_EQ(b.hint_line.line_text, "Collect 2 more egg pieces to finish level!");
    EXPECT_FALSE(b.complete);
    // Moves the tick on so that the guard on sound 11 lets the next purchase be heard; the three
    // equal sounds at the end rely on it.
    b.tick += 3;
    buy_item(b, 11);
    EXPECT_EQ(b.egg_pieces, 3);
    EXPECT_FALSE(b.complete || b.stopped);
    b.tick += 3;
    b.coins.push_back(flying_coin(4));  // 200 in flight
    b.coins.push_back(flying_coin(1));  // 15
    buy_item(b, 11);
    EXPECT_EQ(b.egg_pieces, 4);
    EXPECT_TRUE(b.complete);
    EXPECT_TRUE(b.stopped);
    // Completion is told by its own flag, not by the level state, which names the reasons for
    // losing. Code that sees a stopped board has to look at both.
    EXPECT_EQ(b.level_state, LevelState::Running);
    // Three pieces at 150 leave 9550, and the 200 + 15 still in flight are added at once, as a
    // stopped board would not let them land.
    EXPECT_EQ(b.money, 9550 + 215);
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{sound(11), sound(11), sound(11)}));
}

// The sum is taken after the price is paid and held between 0 and 9,999,999. In the second row
// 9,999,000 - 2000 + 4000 = 10,001,000 goes over the top. In the last two rows 2000 times two
// billion is far outside 32 bits, so the sum must not wrap. Their 5000 in hand covers the price
// without help from the coins.
TEST(BuyItem, CompletingHoldsTheBankedMoneyInRange) {
    // Tank 1 level 3: the egg piece costs 2000.
    struct Case {
        int32_t money;
        std::vector<std::pair<int32_t, int32_t>> flying;  // (kind, multiplier)
        int32_t expect;
    } cases[] = {
        {0, {{7, 1}}, 0},                                  // paid with the coins in flight
        {9'999'000, {{7, 2}}, 9'999'999},                  // over the top
        {5'000, {{7, 2'000'000'000}}, 9'999'999},          // a huge value saturates
        {5'000, {{7, -2'000'000'000}, {7, 1}}, 0},         // never below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        Board b = board(1, 3);
        b.shop_bar.shown[11] = true;
        // Two pieces already bought, so this purchase is the one that completes the level.
        b.egg_pieces = 3;
        b.money = c.money;
        for (auto [kind, multiplier] : c.flying) {
            Coin coin = flying_coin(kind);
            coin.multiplier = multiplier;
            b.coins.push_back(coin);
        }
        buy_item(b, 11);
        EXPECT_TRUE(b.complete);
        EXPECT_EQ(b.money, c.expect);
    }
}

TEST(BuyItem, EggHintOnlyWhenTheLineIsFree) {
    Board b = board(1, 1);
    b.shop_bar.shown[11] = true;
    b.money = 1000;  // the welcome hint still runs
    buy_item(b, 11);
    EXPECT_EQ(b.hint_line.hint_id, 0);
    // The hint is skipped, not queued, and is not marked as shown either.
    EXPECT_FALSE(b.hints_shown[10]);
}

}  // namespace
