// A whole attack on tank 1 level 2, played through the board's input and
// tick: the tutorial pause, the warning, the arrival, the shots that defeat
// the alien, the end of the attack and the countdown to the next one.

#include <gtest/gtest.h>

#include <vector>

#include "finwhirl/board.hpp"

namespace {

using finwhirl::Board;
using finwhirl::InputEvent;
using finwhirl::InputTag;
using finwhirl::LevelState;
using finwhirl::MusicCue;

struct Player {
    Board b;
    int steps = 0;

    void step(const std::vector<InputEvent>& events = {}) {
        finwhirl::board_input(b, events);
        finwhirl::board_tick(b);
        ++steps;
    }
};

TEST(AlienReplay, FirstAttackOnTankOneLevelTwoIsShotDown) {
    Player p{finwhirl::board_new(vexo::mt_seed(2024), vexo::mt_seed(77), 1, 2, {})};
    Board& b = p.b;
    ASSERT_EQ(b.next_alien, 1);
    ASSERT_EQ(b.attack_countdown, 1750);
    // Keep the two starting fish fed for the whole replay.
    for (finwhirl::Creature& fish : b.guppies) fish.hunger = 5000;

    // The countdown stops for the tutorial pause at 276.
    while (b.level_state == LevelState::Running && p.steps < 2000) p.step();
    ASSERT_EQ(b.level_state, LevelState::FirstDanger);
    EXPECT_EQ(p.steps, 1750 - 276);
    EXPECT_EQ(b.attack_countdown, 276);

    // Dismissed once the dialog has stood for 30 ticks; then the warning.
    while (b.state_ticks < 30) p.step({InputEvent{.tag = InputTag::Dismiss}});
    p.step({InputEvent{.tag = InputTag::Dismiss}});
    ASSERT_EQ(b.level_state, LevelState::Running);
    while (b.attack_countdown > 275) p.step();
    EXPECT_EQ(b.music_cue, MusicCue::AlienWarning);
    EXPECT_TRUE(b.hint_line.alert);
    while (b.attack_countdown > 1) p.step();
    EXPECT_EQ(b.music_cue, MusicCue::AttackBegins);

    // The alien arrives at the first warp point with its warp-in effect.
    p.step();
    ASSERT_EQ(b.aliens.size(), 1u);
    EXPECT_EQ(b.aliens[0].kind, 1);
    EXPECT_TRUE(b.aliens_present);
    EXPECT_EQ(b.warp_ins.size(), 1u);
    EXPECT_EQ(b.attack_countdown, 3000);
    const std::vector<finwhirl::SoundRequest> roar{{1.0, 16}};
    EXPECT_EQ(b.sounds, roar);

    // Shoot at its centre in every step until it is gone; a hit costs it 6
    // (weapon 2) and blocks hits for 10 ticks.
    int hits = 0;
    const int attack_start = p.steps;
    while (!b.aliens.empty() && p.steps - attack_start < 400) {
        const double health = b.aliens[0].health;
        const int32_t x = b.aliens[0].box_x + 80;
        const int32_t y = b.aliens[0].box_y + 80;
        p.step({InputEvent{.tag = InputTag::Press, .x = x, .y = y}});
        if (b.aliens.empty() || b.aliens[0].health < health) ++hits;
        if (!b.aliens.empty()) {
            EXPECT_NE(b.music_cue, MusicCue::AliensGone);
        }
    }
    ASSERT_TRUE(b.aliens.empty());
    EXPECT_EQ(hits, 9);  // 50 health at 6 a hit
    EXPECT_EQ(b.guppies.size(), 2u) << "shot down before it could bite";

    // The step that removed it ends the attack: the music cue, the reward,
    // the death animation and the shot cooldown (lowered once by its tick).
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    EXPECT_FALSE(b.aliens_present);
    EXPECT_TRUE(b.projectiles.empty());
    EXPECT_EQ(b.click_cooldown, 35);
    ASSERT_EQ(b.coins.size(), 1u);
    EXPECT_EQ(b.coins[0].kind, 4);
    ASSERT_EQ(b.death_anims.size(), 1u);
    EXPECT_EQ(b.death_anims[0].kind, 1);
    EXPECT_TRUE(b.warp_ins.empty());

    // The countdown runs again (its first tick was the one of the removing
    // step), to the second tutorial pause.
    EXPECT_EQ(b.attack_countdown, 2999);
    const int ended = p.steps;
    while (b.level_state == LevelState::Running && p.steps - ended < 4000) p.step();
    EXPECT_EQ(b.level_state, LevelState::BattleTip);
    EXPECT_EQ(p.steps - ended, 2999 - 276);
    EXPECT_TRUE(b.death_anims.empty());
}

}  // namespace
