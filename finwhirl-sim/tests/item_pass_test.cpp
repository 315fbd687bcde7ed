// The passes of the tick over food, coins, pearls and texts, rising drops and
// corpses, each on a small board made by hand.

#include <gtest/gtest.h>

#include <vector>

#include "coins.hpp"
#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/fish.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/message.hpp"
#include "finwhirl/shop.hpp"
#include "passes.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::coin_at;
using vexo::mt_seed;

// The two generators get different seeds, 1 and 101 by default, so a pass that drew from the wrong
// one would not match the copies of rng_a that the tests advance. Money is left at the board's own
// starting value, and level 4 is overridden where a hint is wanted.
Board hand_board(uint32_t seed = 1) {
    Board b;
    b.rng_a = mt_seed(seed);
    b.rng_b = mt_seed(seed + 100);
    b.tick = 500;
    b.tank = 1;
    b.level = 4;
    return b;
}

// The box is computed from x and y, so refresh_box has to come after both are set; a test that
// moves the pellet later must refresh it again.
FoodPellet pellet(double x, double y) {
    FoodPellet p;
    p.x = x;
    p.y = y;
    p.anim_frames = 3;
    refresh_box(p);
    return p;
}

Creature fish(double x, double y) {
    Creature c;
    c.x = x;
    c.y = y;
    refresh_box(c);
    c.speed = 2.0;
    c.hunger = 600;
    c.swim_mode = 0;
    c.tutorial = 0;
    return c;
}

// The draws of burst_particles with `present` particles in the list: the
// particles it adds, and the generator after it.
std::vector<Particle> expected_burst(vexo::MersenneTwister& ref, size_t& present, int32_t x, int32_t y) {
    // The order of draws is the contract here: n is 2 to 4, then each particle takes k, a, d and,
    // if there is room, l. A full list still costs three draws per particle, so skipping them
    // would shift everything drawn afterwards. The count is passed by reference so a caller can go
    // on predicting from where the burst ended.
    std::vector<Particle> out;
    const uint32_t n = vexo::mt_next_below(ref, 3) + 2;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t k = static_cast<int32_t>(vexo::mt_next_below(ref, 3));
        const int32_t a = static_cast<int32_t>(vexo::mt_next_below(ref, 30));
        const int32_t d = static_cast<int32_t>(vexo::mt_next_below(ref, 30));
        if (present < PARTICLE_LIMIT) {
            const int32_t l = static_cast<int32_t>(vexo::mt_next_below(ref, 200));
            // The second draw, a, offsets y and the third, d, offsets x. With x = 300 and d = 0 to
            // 29 the particle lands between 290 and 319.
            out.push_back(Particle{k + 3, 0, 0, 0, l + 50, x - 10 + d, y - 10 + a});
            ++present;
        }
    }
    return out;
}

std::vector<SoundId> sound_ids(const Board& b) {
    std::vector<SoundId> ids;
    for (const SoundRequest& r : b.sounds) ids.push_back(r.sound);
    return ids;
}

// Four of the six pellets go: the two collected ones, the one whose linger is used up and the
// potion. The falling and the thrown one stay in their old order, which is why they are found at 0
// and 1.
TEST(FoodPass, RemovesBanksAndBurstsInOrder) {
    Board b = hand_board();
    b.money = MONEY_MAX - 1;
    FoodPellet home = pellet(500, 41);
    home.collected = 1;
    FoodPellet falling = pellet(100.5, 200);
    FoodPellet lying = pellet(150, 410);
    lying.linger = 1;
    FoodPellet potion = pellet(300.9, 399.7);
    potion.quality = 3;
    FoodPellet also_home = home;
    FoodPellet thrown = pellet(200, 200);
    thrown.drift = 1;
    thrown.vx = -3.0;
    b.food = {home, falling, lying, potion, also_home, thrown};

    // The copy is taken before the pass runs, so comparing it with rng_a afterwards proves both
    // the number and the order of the draws.
    auto ref = b.rng_a;
    size_t present = 0;
    const auto bubbles = expected_burst(ref, present, 300, 399);  // the potion's box before its step

    food_pass(b);
    ASSERT_EQ(b.food.size(), 2u);
    EXPECT_EQ(b.food[0].x, 100.5);
    EXPECT_EQ(b.food[0].y, 201.5);
    EXPECT_EQ(b.food[1].drift, 1);
    EXPECT_EQ(b.money, MONEY_MAX);  // two pellets worth 1 each, saturated
    EXPECT_EQ(b.particles, bubbles);
    EXPECT_EQ(b.rng_a, ref);
    EXPECT_EQ(sound_ids(b), std::vector<SoundId>{23});
}

TEST(CoinPass, RemovesBanksAndExplodes) {
    Board b = hand_board();
    Coin banked = coin_at(6, 500, 30);
    banked.collected = 1;
    Coin falling = coin_at(1, 100, 200);
    // The fractional x is cut to 250 in the box, and the burst is placed from the box.
    Coin bomb = coin_at(17, 250.7, 370);
    bomb.count = 19;
    Coin vanishing = coin_at(2, 300, 370);
    vanishing.vanish = 1;
    Coin pearl_like = coin_at(15, 200, 200);  // not a pearl here: kind 15 in coins still counts its ticks
    b.coins = {banked, falling, bomb, vanishing, pearl_like};

    auto ref = b.rng_a;
    size_t present = 0;
    const auto bubbles = expected_burst(ref, present, 250, 370);

    TickNotes notes;
    coin_pass(b, notes);
    EXPECT_EQ(notes.banked, 500);
    // The 500 waits in notes.banked, and the board keeps its starting 200 until
    // pearl_and_text_pass adds it.
    EXPECT_EQ(b.money, 200);  // the money comes after the pearls
    ASSERT_EQ(b.coins.size(), 2u);
    EXPECT_EQ(b.coins[0].kind, 1);
    EXPECT_EQ(b.coins[1].kind, 15);
    EXPECT_EQ(b.particles, bubbles);
    EXPECT_EQ(b.rng_a, ref);
    EXPECT_EQ(sound_ids(b), std::vector<SoundId>{23});
}

// Both items start at y 200 in the same tick: the coin falls 0.8 with the pet present, while the
// pearl falls 1.5.
TEST(CoinPass, SlowingPetSlowsCoinsNotPearls) {
    Board b = hand_board();
    Creature pet;
    pet.kind = 8;
    b.swimming_pets = {pet};
    b.coins = {coin_at(1, 100, 200)};
    b.pearls_and_texts = {coin_at(9, 100, 200)};
    b.pearls_and_texts[0].risen = 1;
    TickNotes notes;
    coin_pass(b, notes);
    pearl_and_text_pass(b, notes);
    EXPECT_EQ(b.coins[0].y, 200.8);
    EXPECT_EQ(b.pearls_and_texts[0].y, 201.5);
}

TEST(CoinPass, ExplosiveCoinKillsTheFirstLiveFishItTouches) {
    // The second run starts with 20 particles in the list, so the prediction also has to follow
    // the limit when the list is already partly filled.
    for (const size_t present : {size_t{0}, size_t{20}}) {
        Board b = hand_board(7);
        b.level = 3;
        b.particles.resize(present);
        b.guppies = {fish(100.5, 200.5)};
        b.carnivores = {fish(100, 200)};
        b.carnivores[0].kind = 1;
        b.carnivores[0].stage = 5;
        Coin bomb = coin_at(17, 104, 204);  // (140, 240) after the step: inside both boxes
        bomb.age = 30;
        // The y is changed without refreshing the box; the step does that, taking 203.5 to 205 and
        // the box to (104, 205).
        bomb.y = 203.5;
        Coin young = bomb;
        young.age = 29;  // too young: falls through fish
        // The young coin comes first, so it would take the guppy if age were not checked. It ends
        // this pass at age 30 and is ready for the next.
        b.coins = {young, bomb};

        auto ref = b.rng_a;
        size_t count = present;
        // The coin has stepped already: its box is (104, 205).
        std::vector<Particle> expect = expected_burst(ref, count, 104, 205);
        // After the burst comes one more particle, placed exactly on the coin's box corner, so it
        // has no offset draws: k, then l if there is room.
        const int32_t k = static_cast<int32_t>(vexo::mt_next_below(ref, 3));
        if (count < PARTICLE_LIMIT) {
            const int32_t l = static_cast<int32_t>(vexo::mt_next_below(ref, 200));
            expect.push_back(Particle{k + 3, 0, 0, 0, l + 50, 104, 205});
        }
        // The expected corpse is built while the guppy is still unharmed, then stepped once
        // because the corpse on the board has already had its first step when the pass returns.
        Corpse corpse = fish_corpse(b.guppies[0]);
        corpse_step(corpse);

        TickNotes notes;
        coin_pass(b, notes);
        EXPECT_TRUE(b.guppies[0].dead) << present;
        EXPECT_FALSE(b.guppies[0].eaten);
        EXPECT_FALSE(b.carnivores[0].dead);
        ASSERT_EQ(b.coins.size(), 1u);
        EXPECT_EQ(b.coins[0].age, 30);
        EXPECT_EQ(b.corpses, std::vector<Corpse>{corpse});
        EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{13, 23}));
        // New particles are appended, so the comparison skips the ones the list was filled with.
        EXPECT_EQ(std::vector<Particle>(b.particles.begin() + static_cast<std::ptrdiff_t>(present),
                                        b.particles.end()),
                  expect);
        EXPECT_EQ(b.rng_a, ref);
        EXPECT_EQ(b.hint_line.hint_id, -1);

        // The next one older than 30 passes over the dead guppy to the carnivore,
        // which on tank 1 level 3 brings the first carnivore hint.
        b.tick += 10;
        coin_pass(b, notes);
        EXPECT_TRUE(b.coins.empty());
        EXPECT_TRUE(b.carnivores[0].dead);
        EXPECT_EQ(b.hint_line.hint_id, 27);
        EXPECT_EQ(b.hint_line.line_text, MSG_CARNIVORE_DIED);
        EXPECT_EQ(b.corpses.size(), 2u);
        // The corpse's kind matches the carnivore's stage of 5, not its kind of 1.
        EXPECT_EQ(b.corpses[1].kind, 5);

        // The pass just marks fish dead and leaves them in their lists; the sweep is what removes
        // them.
        sweep_dead_fish(b);
        EXPECT_TRUE(b.guppies.empty());
        EXPECT_TRUE(b.carnivores.empty());
    }
}

TEST(PearlAndTextPass, BanksWithTheCoinsAndCaps) {
    Board b = hand_board();
    b.money = MONEY_MAX - 300;
    Coin pearl = coin_at(15, 500, 30);
    pearl.collected = 1;
    Coin text = coin_at(16, 100, 200);
    text.variant = 3;
    text.count = 50;  // its last step
    Coin rising = coin_at(16, 300, 300);
    rising.variant = 2;
    Coin lying_pearl = coin_at(15, 50, 300);
    b.pearls_and_texts = {pearl, text, rising, lying_pearl};
    TickNotes notes;
    notes.banked = 100;
    pearl_and_text_pass(b, notes);
    // The room left is 300 and the sum is 350, so 50 is lost.
    EXPECT_EQ(b.money, MONEY_MAX);  // 100 + 250 over the cap
    ASSERT_EQ(b.pearls_and_texts.size(), 2u);
    EXPECT_EQ(b.pearls_and_texts[0].y, 299.0);
    EXPECT_EQ(b.pearls_and_texts[1].count, 1);

    Board poor = hand_board();
    poor.money = -120;  // paid with coins still flying
    poor.pearls_and_texts = {pearl};
    TickNotes none;
    none.banked = 15;
    pearl_and_text_pass(poor, none);
    // The debt is not raised to zero before the sum: -120 + 15 + 250 = 145.
    EXPECT_EQ(poor.money, 145);
}

TEST(RisingDropPass, RisesAndEndsByItsCounterOrTheTopLine) {
    Board b = hand_board();
    RisingDrop young = coin_at(16, 100, 200.5);
    RisingDrop old = coin_at(16, 100, 200);
    old.count = 100;
    RisingDrop high = coin_at(16, 100, 49.5);
    RisingDrop at_line = coin_at(16, 100, 50);
    b.rising_drops = {young, old, high, at_line};
    rising_drop_pass(b);
    // The line is tested before the step. The drop at exactly 50 survives and moves to 49, then
    // goes in the second pass; the one at 49.5 goes at once.
    ASSERT_EQ(b.rising_drops.size(), 2u);
    EXPECT_EQ(b.rising_drops[0].y, 199.5);
    EXPECT_EQ(b.rising_drops[0].box_y, 199);
    EXPECT_EQ(b.rising_drops[0].count, 1);
    EXPECT_EQ(b.rising_drops[1].y, 49.0);
    rising_drop_pass(b);
    EXPECT_EQ(b.rising_drops.size(), 1u);
}

TEST(CorpsePass, RevivedGuppyIsRebornAndNotedForTheLatePass) {
    for (const bool beginner : {false, true}) {
        Board b = hand_board(3);
        b.beginner = beginner;
        Creature dead = fish(120.5, 330.2);
        dead.stage = 2;
        dead.vx = 0.4;
        Corpse reviving = fish_corpse(dead);
        reviving.revive = 1;
        // A reviving corpse of kind 5 leaves the list too, but adds no guppy and draws nothing
        // from rng_a.
        Corpse carnivore = reviving;
        carnivore.kind = 5;
        Corpse sinking = fish_corpse(dead);
        b.corpses = {reviving, carnivore, sinking};
        b.guppies = {fish(10, 100)};

        auto ref = b.rng_a;
        // The newborn is placed at the corpse's whole-number box, (120, 330), not at 120.5, 330.2.
        // The draw below 5 that follows is thrown away here, but the pass makes it too, so the
        // generators would part without it.
        const Creature base = creature_new(reviving.box_x, reviving.box_y, ref);
        vexo::mt_next_below(ref, 5);

        corpse_pass(b);
        ASSERT_EQ(b.corpses.size(), 1u);
        EXPECT_EQ(b.corpses[0].life, 124);
        EXPECT_EQ(sound_ids(b), std::vector<SoundId>{38});  // the second is held by its guard
        ASSERT_EQ(b.guppies.size(), 2u);
        Creature expect = base;
        expect.stage = 2;
        // Just the sign of the dead fish's vx survives: 0.4 becomes 1.0.
        expect.vx = 1.0;
        expect.facing = 1.0;
        expect.tutorial = beginner;
        // The serial can't be predicted, so it is copied to let the whole-creature comparison
        // pass, then checked separately for being non-zero and listed in revived.
        expect.serial = b.guppies[1].serial;
        EXPECT_EQ(b.guppies[1], expect);
        EXPECT_NE(b.guppies[1].serial, 0u);
        EXPECT_EQ(b.revived, std::vector<uint64_t>{b.guppies[1].serial});
        EXPECT_EQ(b.rng_a, ref);
    }
}

TEST(CorpsePass, RevivedFishFacesAsTheDeadFishFaced) {
    Board b = hand_board();
    Creature dead = fish(200, 300);
    dead.vx = -0.2;
    Corpse k = fish_corpse(dead);
    // The counter runs down by one a pass: nine passes leave no guppy, and the tenth brings it
    // back.
    k.revive = 10;
    b.corpses = {k};
    for (int t = 0; t < 9; ++t) {
        corpse_pass(b);
        b.tick += 1;
        ASSERT_TRUE(b.guppies.empty()) << t;
    }
    corpse_pass(b);
    ASSERT_EQ(b.guppies.size(), 1u);
    EXPECT_EQ(b.guppies[0].vx, -1.0);
    EXPECT_EQ(b.guppies[0].facing, -1.0);
    EXPECT_EQ(b.guppies[0].stage, 0);
}

}  // namespace
