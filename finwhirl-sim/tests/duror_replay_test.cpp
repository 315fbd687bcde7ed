// Attacks on tank 1 level 2 played through the board's input and tick with
// several swimming pets in the tank and no click on an alien: the pets fight
// the aliens off, call the small fish, catch missiles, and the producers wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/duror.hpp"

namespace {

using namespace finwhirl;

struct Player {
    Board b;
    int steps = 0;

    void step(const std::vector<InputEvent>& events = {}) {
        board_input(b, events);
        board_tick(b);
        ++steps;
    }

    // Through the tutorial pause to the arrival of the first alien.
    void to_the_attack() {
        while (b.level_state == LevelState::Running && steps < 2000) step();
        ASSERT_EQ(b.level_state, LevelState::FirstDanger);
        while (b.state_ticks < 30) step({InputEvent{.tag = InputTag::Dismiss}});
        step({InputEvent{.tag = InputTag::Dismiss}});
        while (b.aliens.empty() && steps < 3000) step();
        ASSERT_FALSE(b.aliens.empty());
    }
};

size_t index_of_kind(const Board& b, uint8_t kind) {
    for (size_t i = 0; i < b.swimming_pets.size(); ++i) {
        if (b.swimming_pets[i].kind == kind) return i;
    }
    return b.swimming_pets.size();
}

// DUROR, ZORO, ROZEZIZ, VEZEZAVOD, RIDOV and DARO brought by the board; the
// two guppies fed for the whole replay.
Player fighters(uint32_t seed) {
    Player p{board_new(vexo::mt_seed(seed), vexo::mt_seed(77), 1, 2, {2, 17, 22, 9, 12, 6})};
    for (Creature& fish : p.b.guppies) fish.hunger = 5000;
    return p;
}

TEST(SwimmingPetReplay, PetsFightOffTheFirstAttackWithoutAClick) {
    Player p = fighters(2024);
    Board& b = p.b;
    ASSERT_EQ(b.swimming_pets.size(), 6u);
    p.to_the_attack();
    EXPECT_EQ(b.aliens[0].kind, 1);

    const size_t daro = index_of_kind(b, 4);
    const int32_t daro_timer = b.swimming_pets[daro].coin_timer;
    std::set<double> drops;  // health lost by the alien in one tick
    int strikes = 0;
    const int start = p.steps;
    while (!b.aliens.empty() && p.steps - start < 1000) {
        const double health = b.aliens[0].health;
        const size_t projectiles = b.projectiles.size();
        p.step();
        if (b.projectiles.size() > projectiles) ++strikes;
        if (!b.aliens.empty()) {
            if (b.aliens[0].health < health) drops.insert(health - b.aliens[0].health);
            // The small fish are called to VEZEZAVOD while aliens are about.
            EXPECT_EQ(b.attractor_on, 1);
            EXPECT_EQ(b.swimming_pets[daro].coin_timer, daro_timer) << "no production";
        }
    }
    ASSERT_TRUE(b.aliens.empty()) << "defeated by the pets alone";
    EXPECT_LT(p.steps - start, 200);
    EXPECT_GE(strikes, 1);
    // Only bites (3), pokes (1) and the strike's hit (15) hurt it.
    for (double d : drops) {
        EXPECT_TRUE(d == 1.0 || d == 3.0 || d == 4.0 || d == 15.0 || d == 16.0 || d == 18.0 ||
                    d == 19.0)
            << d;
    }
    EXPECT_TRUE(drops.count(3.0) || drops.count(4.0)) << "ZORO's bites";
    EXPECT_EQ(b.guppies.size(), 2u);
    EXPECT_EQ(std::count_if(b.coins.begin(), b.coins.end(),
                            [](const Coin& c) { return c.kind == 4; }),
              1)
        << "the alien's reward";

    // The strike that hit flies on; the attack ends when it has left.
    while (!b.projectiles.empty() && p.steps - start < 1200) {
        EXPECT_NE(b.music_cue, MusicCue::AliensGone);
        p.step();
    }
    EXPECT_TRUE(b.projectiles.empty());
    EXPECT_EQ(b.attractor_on, 0) << "turned off in the first tick without aliens";
    EXPECT_EQ(b.swimming_pets[daro].coin_timer, daro_timer + 1) << "production runs again";
}

TEST(SwimmingPetReplay, SameSeedSameGame) {
    Player a = fighters(99);
    Player b = fighters(99);
    a.to_the_attack();
    b.to_the_attack();
    for (int i = 0; i < 400; ++i) {
        a.step();
        b.step();
    }
    EXPECT_EQ(a.b, b.b);
    EXPECT_TRUE(a.b.aliens.empty());
}

TEST(SwimmingPetReplay, RozezizCatchesMissilesOfAShootingAlien) {
    Player p{board_new(vexo::mt_seed(2024), vexo::mt_seed(77), 1, 2, {2, 22})};
    Board& b = p.b;
    b.next_alien = 5;
    vexo::MersenneTwister g = vexo::mt_seed(5);
    for (int i = 0; i < 6; ++i) {
        Creature fish = creature_new(50 + 80 * i, 250, g);
        fish.tutorial = 0;
        b.guppies.push_back(fish);
    }
    for (Creature& fish : b.guppies) fish.hunger = 100000;
    ASSERT_EQ(b.swimming_pets[1].kind, 19);
    p.to_the_attack();
    ASSERT_EQ(b.aliens[0].kind, 5);

    int volleys = 0;
    int catches = 0;
    const int start = p.steps;
    while ((!b.aliens.empty() || !b.projectiles.empty()) && p.steps - start < 3000) {
        std::set<int32_t> held;
        for (const Projectile& m : b.projectiles) {
            if (m.kind == PROJECTILE_MISSILE && m.age > 0) held.insert(m.serial);
        }
        const int32_t serial = b.next_serial;
        p.step();
        if (b.next_serial != serial) ++volleys;
        for (const Projectile& m : b.projectiles) {
            if (m.kind != PROJECTILE_MISSILE || m.age == 0 || held.count(m.serial)) continue;
            // Caught in this tick and already stepped once by the projectile pass.
            ++catches;
            EXPECT_EQ(m.age, 2);
            EXPECT_GT(m.age_limit, 2);
            EXPECT_GE(b.swimming_pets[1].act_anim, 30);
        }
    }
    EXPECT_TRUE(b.aliens.empty());
    EXPECT_TRUE(b.projectiles.empty());
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    EXPECT_GE(volleys, 2);
    EXPECT_GE(catches, 1);
}

}  // namespace
