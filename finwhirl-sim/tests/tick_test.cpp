/*
 * Checks the order and effects of one board tick: its counters, the bubble roll, the attack
 * schedule with its warning and tutorial pauses, and the test for a lost board that can stop the
 * tick before the passes run. Some tests drive whole steps, input first and then board_tick, while
 * others call a single stage such as attack_schedule or sneeze_postpone. The stages share the
 * attack countdown, the arrival points, the sound guards and two generators. Expected values are
 * worked out from raw draws, so the order and number of draws must stay as they are.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace {

using finwhirl::Board;
using finwhirl::board_input;
using finwhirl::board_new;
using finwhirl::board_tick;
using finwhirl::Creature;
using finwhirl::InputEvent;
using finwhirl::InputTag;
using finwhirl::LevelState;
using finwhirl::MusicCue;
using finwhirl::SoundId;
using finwhirl::SoundRequest;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// A board with one well-fed guppy, so that it neither starves nor loses.
Board running_board(uint32_t tank, uint32_t level, uint32_t seed = 7) {
    Board b = board_new(mt_seed(seed), mt_seed(seed + 1), tank, level, {});
    // Leaves exactly one guppy, however many board_new supplied.
    b.guppies.resize(1);
    // Large enough to outlast tests of more than a thousand ticks, since a starved last fish would
    // stop the board.
    b.guppies[0].hunger = 1'000'000;
    b.guppies[0].tutorial = 0;
    return b;
}

// One fixed step of the running board.
void step(Board& b, std::vector<InputEvent> events = {}) {
    // Input goes first, so a dismissal resumes the board in time for the tick of the same step.
    board_input(b, events);
    board_tick(b);
}

// Matches the id alone, anywhere in the list. It tells neither how often the sound was requested
// nor what else was.
bool has_sound(const Board& b, SoundId id) {
    for (const SoundRequest& r : b.sounds) {
        if (r.sound == id) return true;
    }
    return false;
}

Creature pet_of_kind(uint8_t kind) {
    Creature c;
    c.kind = kind;
    c.tutorial = 0;
    return c;
}

// A generator whose next below(1000) is 0 when `rolls`, else not.
vexo::MersenneTwister bubble_generator(bool rolls) {
    // Searches upwards without a bound. A hit is about one seed in a thousand when the roll must
    // succeed.
    for (uint32_t seed = 1;; ++seed) {
        if ((raw_draws(mt_seed(seed), 1)[0] % 1000 == 0) == rolls) return mt_seed(seed);
    }
}

// A generator whose next below(100) is below 50 when `sneezes`, else not.
vexo::MersenneTwister sneeze_generator(bool sneezes) {
    for (uint32_t seed = 1;; ++seed) {
        if ((raw_draws(mt_seed(seed), 1)[0] % 100 < 50) == sneezes) return mt_seed(seed);
    }
}

TEST(BoardTick, AStoppedBoardAdvancesOnlyItsClocks) {
    for (LevelState state : {LevelState::Running, LevelState::FirstDanger, LevelState::GameOver}) {
        Board b = running_board(1, 2);
        b.stopped = true;
        // The Running case is stopped by a pause. It is the one in which state_ticks stands still,
        // as the expectation below has it.
        b.paused = state == LevelState::Running;
        b.level_state = state;
        b.money_flash = 3;
        b.click_cooldown = 5;
        b.hint_line.timer = 10;
        b.shop_bar.flash[0] = 8;
        // One above 276, where tutorial pauses are due, so a single countdown by mistake would be
        // noticed.
        b.attack_countdown = 277;
        // Comparing whole boards means that a field changed beyond the clocks added here fails the
        // test, including ticks, which does not count while stopped.
        Board expect = b;
        for (int i = 0; i < 5; ++i) board_tick(b);
        expect.tick += 5;
        expect.ticks_done += 5;
        if (state != LevelState::Running) expect.state_ticks += 5;
        EXPECT_EQ(b, expect) << static_cast<int>(state);
    }
}

TEST(BoardTick, ARunningTickCountsDownItsTimers) {
    Board b = running_board(1, 3);
    b.money_flash = 2;
    b.click_cooldown = 1;
    b.hint_line.timer = 3;
    b.shop_bar.flash[0] = 8;
    b.shop_bar.flash[11] = 1;
    // The layers drift separately: the first falls by 1.6 per tick, the others rise by 1.8 and
    // 2.2.
    b.light_offsets = {100.0f, 100.0f, 100.0f};
    board_tick(b);
    EXPECT_EQ(b.tick, 1);
    EXPECT_EQ(b.ticks, 1);
    EXPECT_EQ(b.ticks_done, 1);
    EXPECT_EQ(b.state_ticks, 0);
    EXPECT_EQ(b.money_flash, 1);
    EXPECT_EQ(b.click_cooldown, 0);
    EXPECT_EQ(b.hint_line.timer, 2);
    EXPECT_EQ(b.shop_bar.flash[0], 7);
    EXPECT_EQ(b.shop_bar.flash[1], 0);
    EXPECT_EQ(b.shop_bar.flash[11], 0);
    EXPECT_EQ(b.attack_countdown, 2999);
    // The sum is formed in double and rounded to float when stored, so the expected value has to
    // take the same route to match exactly.
    EXPECT_EQ(b.light_offsets[0], static_cast<float>(100.0 - 1.6));
    EXPECT_EQ(b.light_offsets[1], static_cast<float>(100.0 + 1.8));
    EXPECT_EQ(b.light_offsets[2], static_cast<float>(100.0 + 2.2));

    board_tick(b);
    EXPECT_EQ(b.money_flash, 0);
    // A timer that has reached 0 stays there instead of going negative.
    EXPECT_EQ(b.click_cooldown, 0);
    EXPECT_EQ(b.ticks_done, 2);
}

// A layer falling below 0 restarts at 640 and one rising above 640 restarts at 0. The comparison
// uses the float after rounding: 638.2f + 1.8 is slightly over 640 as a double but is stored as
// exactly 640, so it does not wrap yet. Likewise 1.6f is a little more than 1.6, which leaves a
// tiny positive rest.
TEST(BoardTick, LightOffsetsWrapByTheStoredValue) {
    struct Case {
        size_t layer;
        float from, to;
    } cases[] = {
        {0, 0.5f, 640.0f},    // below 0
        {0, 1.6f, static_cast<float>(static_cast<double>(1.6f) - 1.6)},  // a hair above 0
        {0, 640.0f, static_cast<float>(640.0 - 1.6)},
        {1, 639.0f, 0.0f},    // above 640
        {1, 638.2f, 640.0f},  // the sum lies above 640 but rounds to 640
        {2, 638.5f, 0.0f},
        {2, 0.0f, static_cast<float>(2.2)},
    };
    for (const Case& c : cases) {
        Board b = running_board(1, 3);
        b.light_offsets[c.layer] = c.from;
        finwhirl::tick_counters(b);
        EXPECT_EQ(b.light_offsets[c.layer], c.to) << c.layer << " " << c.from;
    }
}

TEST(BoardTick, FirstHintsAfter150Ticks) {
    struct Case {
        uint32_t tank, level;
        int32_t hint;
        std::string_view text;
    } cases[] = {
        {1, 1, 1, finwhirl::MSG_FIRST_FISH},
        {1, 2, 20, finwhirl::MSG_FIRST_ALIEN},
        {1, 3, -1, ""},
        {2, 1, -1, ""},
    };
    for (const Case& c : cases) {
        Board b = running_board(c.tank, c.level);
        // The first tick brings the count to 149 and must show nothing; the second brings it to
        // 150, where the hint is due.
        b.ticks = 148;
        // Starts from an empty line, so that the boards without a hint can be checked for id -1
        // and empty text.
        b.hint_line = finwhirl::MessageLine{};
        board_tick(b);
        EXPECT_EQ(b.hint_line.hint_id, -1);
        board_tick(b);
        EXPECT_EQ(b.hint_line.hint_id, c.hint) << c.tank << "," << c.level;
        EXPECT_EQ(b.hint_line.line_text, c.text);
        if (c.hint >= 0) {
            EXPECT_EQ(b.hint_line.timer, 184);  // shown, and counted once in this tick
            EXPECT_FALSE(b.hint_line.blink);
        }
    }
}

// A failed roll costs one draw. A successful one costs the chance, a draw for the number of
// bubbles and two draws per bubble, whether or not the sound is let through; otherwise a closed
// guard would shift the later draws.
TEST(BubbleRoll, DrawsWhetherOrNotItsSoundPasses) {
    Board quiet = running_board(1, 3);
    quiet.rng_a = bubble_generator(false);
    auto before = quiet.rng_a;
    finwhirl::bubble_roll(quiet);
    EXPECT_EQ(quiet.rng_a, advanced(before, 1));
    EXPECT_TRUE(quiet.sounds.empty());

    for (bool guard_open : {true, false}) {
        Board b = running_board(1, 3);
        b.tick = 50;
        b.rng_a = bubble_generator(true);
        // The last sound of this slot was two ticks ago, which is too recent for it to sound
        // again.
        if (!guard_open) b.sound_guards[10] = 48;
        before = b.rng_a;
        // The low two bits plus 3 give 3 to 6 bubbles. With low bits of 2 there are 5 bubbles and
        // 2 + 2 * 5 = 12 draws.
        const uint32_t pairs = (raw_draws(before, 2)[1] & 3u) + 3u;
        finwhirl::bubble_roll(b);
        EXPECT_EQ(b.rng_a, advanced(before, 2 + 2 * pairs));
        const std::vector<SoundRequest> expect =
            guard_open ? std::vector<SoundRequest>{{1.0, 27}} : std::vector<SoundRequest>{};
        EXPECT_EQ(b.sounds, expect);
    }
}

TEST(AttackSchedule, TankOneLevelTwoPausesBeforeItsFirstTwoAttacks) {
    Board b = running_board(1, 2);
    ASSERT_EQ(b.attack_countdown, 1750);
    ASSERT_EQ(b.next_alien, 1);
    int steps = 0;
    // The bound ends the loop if the pause does not come. It is expected after 1750 - 276 = 1474
    // steps.
    while (!b.stopped && steps < 2000) {
        step(b);
        ++steps;
    }
    EXPECT_EQ(steps, 1474);
    EXPECT_EQ(b.attack_countdown, 276);
    EXPECT_EQ(b.level_state, LevelState::FirstDanger);
    EXPECT_TRUE(b.hints_shown[3]);

    // The countdown stands while the dialog is up; the dismissal resumes it.
    for (int i = 0; i < 29; ++i) step(b);
    // Input is handled before state_ticks goes on, so this dismissal meets a count of 29 and is
    // ignored. The tick behind it raises the count to 30, which the next one needs.
    step(b, {InputEvent{InputTag::Dismiss, 0, 0, 0}});  // 29 ticks in: too early
    EXPECT_EQ(b.level_state, LevelState::FirstDanger);
    EXPECT_EQ(b.attack_countdown, 276);
    EXPECT_EQ(b.ticks, 1474);
    step(b, {InputEvent{InputTag::Dismiss, 0, 0, 0}});
    EXPECT_EQ(b.level_state, LevelState::Running);
    EXPECT_EQ(b.attack_countdown, 275);  // the warning follows in the same step
    EXPECT_EQ(b.music_cue, MusicCue::AlienWarning);
    EXPECT_TRUE(b.hint_line.alert);
    EXPECT_EQ(b.hint_line.line_text, finwhirl::MSG_ENEMY_APPROACHING);
    EXPECT_TRUE(has_sound(b, 15));

    std::optional<int32_t> attack_music_at;
    while (b.aliens.empty() && b.attack_countdown > -10) {
        step(b);
        // Overwritten whenever the cue is up, so the final value is that of the last such step.
        // Getting 1 rather than 3000 shows that the cue is gone once the aliens are there.
        if (b.music_cue == MusicCue::AttackBegins) attack_music_at = b.attack_countdown;
    }
    EXPECT_EQ(attack_music_at, 1);
    ASSERT_EQ(b.aliens.size(), 1u);
    EXPECT_EQ(b.aliens[0].kind, 1);
    EXPECT_EQ(b.aliens[0].box_x, b.warp_pos[0].x);
    EXPECT_EQ(b.aliens[0].box_y, b.warp_pos[0].y);
    EXPECT_TRUE(b.aliens_present);
    EXPECT_TRUE(has_sound(b, 16));
    // The arrival itself restarts the countdown, which then waits until the attack is over.
    EXPECT_EQ(b.attack_countdown, 3000);
    EXPECT_EQ(b.next_alien, 1);

    // While the attack lasts the countdown rests.
    step(b);
    EXPECT_EQ(b.attack_countdown, 3000);

    // The second attack: the battle tip; the third: no pause.
    b.aliens.clear();
    b.aliens_present = false;
    b.attack_countdown = 277;
    step(b);
    EXPECT_EQ(b.level_state, LevelState::BattleTip);
    EXPECT_TRUE(b.hints_shown[4]);
    // Stands in for 30 ticks of waiting. The release that follows closes the dialog just as a
    // dismissal does.
    b.state_ticks = 30;
    step(b, {InputEvent{InputTag::Release, 0, 5, 5}});
    EXPECT_EQ(b.attack_countdown, 275);

    b.attack_countdown = 277;
    step(b);
    step(b);
    EXPECT_EQ(b.level_state, LevelState::Running);
    EXPECT_EQ(b.attack_countdown, 275);
    EXPECT_EQ(b.music_cue, MusicCue::AlienWarning);
}

TEST(AttackSchedule, TutorialPausesByBoard) {
    struct Case {
        uint32_t tank, level;
        int32_t hint;  // -1: no pause
        LevelState state;
    } cases[] = {
        {2, 3, 17, LevelState::Warning},
        {1, 3, -1, LevelState::Running},
        {1, 4, -1, LevelState::Running},
        {2, 2, -1, LevelState::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tank * 10 + c.level);
        Board b = running_board(c.tank, c.level);
        // A next kind is needed for the countdown to run at all.
        b.next_alien = 2;
        b.attack_countdown = 277;
        // Serves as a probe: the passes would lower it, so a 5 after the tick shows that the pause
        // came before them.
        b.click_cooldown = 5;
        const auto before = b.rng_a;
        board_tick(b);
        EXPECT_EQ(b.attack_countdown, 276);
        EXPECT_EQ(b.level_state, c.state);
        EXPECT_EQ(b.stopped, c.hint >= 0);
        // The remaining checks concern the pause, which the other boards do not have.
        if (c.hint < 0) continue;
        EXPECT_TRUE(b.hints_shown[static_cast<size_t>(c.hint)]);
        EXPECT_EQ(b.click_cooldown, 5);          // no pass ran
        EXPECT_EQ(b.rng_a, advanced(before, 1));  // the bubble roll only (no bubbles here)
        EXPECT_EQ(b.ticks_done, 1);

        // Once shown, the pause does not come again.
        b.level_state = LevelState::Running;
        b.stopped = false;
        b.attack_countdown = 277;
        board_tick(b);
        EXPECT_EQ(b.level_state, LevelState::Running);
    }
}

// The warning is given as the countdown goes from 276 to 275. Both arrival points are drawn in the
// order x, y, x, y, even for a single alien, so the number of draws does not depend on the next
// kind. The ranges are 20 to 469 for x and 105 to 299 for y.
TEST(AttackSchedule, WarningTextMusicSoundAndArrivalPoints) {
    struct Case {
        int32_t next_alien;
        std::string_view text;
    } cases[] = {
        {1, finwhirl::MSG_ENEMY_APPROACHING}, {3, finwhirl::MSG_ENEMY_APPROACHING},
        {4, finwhirl::MSG_ALIEN_TYPE_G},      {5, finwhirl::MSG_ALIEN_TYPE_D},
        {9, finwhirl::MSG_MULTIPLE_ALIENS},   {12, finwhirl::MSG_MULTIPLE_ALIENS},
        {13, finwhirl::MSG_ENEMY_APPROACHING},
    };
    for (const Case& c : cases) {
        Board b = running_board(1, 4);
        b.next_alien = c.next_alien;
        b.attack_countdown = 276;
        b.hint_line.hint_id = 7;
        const auto before = b.rng_a;
        finwhirl::attack_schedule(b);
        EXPECT_EQ(b.hint_line.line_text, c.text) << c.next_alien;
        EXPECT_TRUE(b.hint_line.alert);
        EXPECT_EQ(b.hint_line.timer, 274);
        // The warning replaces the text but leaves the hint id alone.
        EXPECT_EQ(b.hint_line.hint_id, 7);
        EXPECT_EQ(b.music_cue, MusicCue::AlienWarning);
        EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, 15}}));
        const auto d = raw_draws(before, 4);
        EXPECT_EQ(b.warp_pos[0], (finwhirl::IPoint{20 + static_cast<int32_t>(d[0] % 450),
                                                   105 + static_cast<int32_t>(d[1] % 195)}));
        EXPECT_EQ(b.warp_pos[1], (finwhirl::IPoint{20 + static_cast<int32_t>(d[2] % 450),
                                                   105 + static_cast<int32_t>(d[3] % 195)}));
        EXPECT_EQ(b.rng_a, advanced(before, 4));
    }
}

TEST(AttackSchedule, TheBubbleRollComesBeforeTheWarningDraws) {
    Board b = running_board(1, 4);
    b.rng_a = bubble_generator(true);
    b.attack_countdown = 276;
    const auto before = b.rng_a;
    // The draws taken by the successful bubble roll, 8 to 14 of them. The arrival points are read
    // from behind these, so swapping the two stages would change where the aliens appear.
    const size_t roll = 2 + 2 * ((raw_draws(before, 2)[1] & 3u) + 3u);
    board_tick(b);
    const auto d = raw_draws(advanced(before, roll), 2);
    EXPECT_EQ(b.warp_pos[0].x, 20 + static_cast<int32_t>(d[0] % 450));
    EXPECT_EQ(b.warp_pos[0].y, 105 + static_cast<int32_t>(d[1] % 195));
    EXPECT_TRUE(has_sound(b, 27));
    EXPECT_TRUE(has_sound(b, 15));
}

// The attack comes as the countdown goes from 1 to 0. An alien takes three draws: the first gives
// its direction by being odd or even, the second its wander_dir below 10, and the third counts
// towards the total without being compared here. Next kind 9 brings two aliens, kind 1 at the
// first point and kind 3 at the second.
TEST(AttackSchedule, TheAttackBringsItsAliens) {
    struct Expect {
        int32_t kind;
        double health, drag;
        SoundId sound;
    };
    struct Case {
        int32_t next_alien;
        std::vector<Expect> aliens;
    } cases[] = {
        {1, {{1, 50, 2.0, 16}}},
        {2, {{2, 60, 1.6, 16}}},
        {3, {{3, 130, 1.2, 16}}},
        {4, {{4, 100, 1.6, 45}}},
        {5, {{5, 150, 1.2, 47}}},
        {9, {{1, 50, 2.0, 16}, {3, 130, 1.2, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_alien);
        Board b = running_board(1, 3);
        b.next_alien = c.next_alien;
        b.attack_countdown = 1;
        b.warp_pos = {finwhirl::IPoint{100, 150}, finwhirl::IPoint{300, 250}};
        const auto before = b.rng_a;
        finwhirl::attack_schedule(b);
        const auto d = raw_draws(before, 6);
        ASSERT_EQ(b.aliens.size(), c.aliens.size());
        ASSERT_EQ(b.warp_ins.size(), c.aliens.size());
        std::vector<SoundRequest> expect_sounds;
        for (size_t i = 0; i < c.aliens.size(); ++i) {
            const Expect& e = c.aliens[i];
            const finwhirl::IPoint at = b.warp_pos[i];
            const bool odd = d[3 * i] & 1u;
            finwhirl::Alien a;
            a.x = at.x;
            // Kind 5 arrives at height 280 whatever the drawn point says. Its warp-in follows that
            // height, 280 - 40 = 240, and not the point's y.
            a.y = e.kind == 5 ? 280.0 : at.y;
            a.vx = odd ? 3.0 : -3.0;
            a.drag = e.drag;
            a.facing = odd ? 1.0 : -1.0;
            a.health = a.max_health = e.health;
            a.kind = e.kind;
            a.wander_dir = static_cast<int32_t>(d[3 * i + 1] % 10);
            a.box_x = at.x;
            a.box_y = e.kind == 5 ? 280 : at.y;
            EXPECT_EQ(b.aliens[i], a);
            EXPECT_EQ(b.warp_ins[i],
                      (finwhirl::WarpIn{36, at.x + 30, e.kind == 5 ? 240 : at.y - 40}));
            expect_sounds.push_back(SoundRequest{1.0, e.sound});
        }
        // One sound per alien, so next kind 9 requests sound 16 twice within the same call.
        EXPECT_EQ(b.sounds, expect_sounds);
        EXPECT_TRUE(b.aliens_present);
        EXPECT_EQ(b.attack_countdown, 3000);
        EXPECT_EQ(b.next_alien, c.next_alien);  // it stays on this level
        EXPECT_EQ(b.rng_a, advanced(before, 3 * c.aliens.size()));
    }

    // A countdown already past 0 still brings the attack.
    Board late = running_board(1, 3);
    late.next_alien = 2;
    late.attack_countdown = -4;
    finwhirl::attack_schedule(late);
    EXPECT_EQ(late.aliens.size(), 1u);
}

TEST(AttackSchedule, NoCountdownWithoutANextKindOrDuringAnAttack) {
    Board none = running_board(1, 1);
    ASSERT_EQ(none.next_alien, 0);
    for (int i = 0; i < 10; ++i) board_tick(none);
    EXPECT_EQ(none.attack_countdown, 3000);

    Board attacked = running_board(1, 3);
    // A projectile alone counts as an attack, even with no alien on the board.
    attacked.projectiles.push_back(finwhirl::Projectile{});
    finwhirl::attack_schedule(attacked);
    EXPECT_EQ(attacked.attack_countdown, 3000);
}

// Follows the choice of the next kind after an arrival. On tank 1 one draw decides between 3 and
// 9, whatever came before. On tank 2 a 9 is first turned into 4 or 5; then one time in ten 5
// becomes 4 and everything else becomes 5, and failing that, one time in twenty it becomes 9. From
// 9, an odd first draw and two misses give 4.
TEST(AttackSchedule, NextKindOnTheFifthLevels) {
    int seen_toggle = 0;
    int seen_nine = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        for (int32_t start : {3, 9, 4, 5}) {
            for (uint32_t tank : {1u, 2u}) {
                Board b = running_board(tank, 5, seed);
                b.next_alien = start;
                b.attack_countdown = 1;
                const auto before = b.rng_a;
                finwhirl::attack_schedule(b);
                // Arrival draws come first, three per alien, and kind 9 brings two aliens.
                const size_t arrival = start == 9 ? 6 : 3;
                const auto d = raw_draws(advanced(before, arrival), 3);
                size_t k = 0;
                int32_t expect = start;
                if (tank == 1) {
                    expect = (d[k++] & 1u) ? 3 : 9;
                } else {
                    if (expect == 9) expect = (d[k++] & 1u) ? 4 : 5;
                    if (d[k++] % 10 == 0) {
                        expect = expect == 5 ? 4 : 5;
                        ++seen_toggle;
                    } else if (d[k++] % 20 == 0) {
                        expect = 9;
                        ++seen_nine;
                    }
                }
                EXPECT_EQ(b.next_alien, expect) << seed << " " << start << " " << tank;
                EXPECT_EQ(b.rng_a, advanced(before, arrival + k));
            }
        }
    }
    // Makes sure that the seeds reached the two rare branches, which could otherwise go untested.
    EXPECT_GT(seen_toggle, 0);
    EXPECT_GT(seen_nine, 0);
}

// The chance costs one draw. A success adds ten draws per pet of kind 18 and then one more per
// such pet up to five: seven pets make 1 + 70 + 5. The success takes effect even with no such pet,
// so the check for one is up to the caller, as the next test shows.
TEST(Sneeze, PostponesTheAttackOnTheSecondGenerator) {
    struct Case {
        bool sneezes;
        int sneezers;
        bool guard_open;
        size_t draws;
    } cases[] = {
        {false, 1, true, 1},  {true, 0, true, 1},       {true, 1, true, 1 + 10 + 1},
        {true, 7, true, 1 + 70 + 5}, {true, 2, false, 1 + 20 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sneezers * 10 + c.sneezes);
        Board b = running_board(1, 4);
        b.tick = 40;
        b.rng_b = sneeze_generator(c.sneezes);
        b.attack_countdown = 30;
        b.swimming_pets.push_back(pet_of_kind(2));
        for (int i = 0; i < c.sneezers; ++i) b.swimming_pets.push_back(pet_of_kind(18));
        // Bubbles and sneezes share this slot and sound 27. A closed guard drops just the sound;
        // the draws and the postponement stay.
        if (!c.guard_open) b.sound_guards[10] = 39;
        Board expect = b;
        finwhirl::sneeze_postpone(b);
        expect.rng_b = advanced(expect.rng_b, c.draws);
        if (c.sneezes) {
            expect.attack_countdown = 635;
            expect.music_cue = MusicCue::AliensGone;
            finwhirl::show_message(expect.hint_line, expect.hints_shown, finwhirl::MSG_SNEEZE, false, -1);
            if (c.guard_open) {
                expect.sounds.push_back(SoundRequest{1.0, 27});
                expect.sound_guards[10] = 40;
            }
        }
        // Comparing whole boards also proves that the first generator was not touched.
        EXPECT_EQ(b, expect);
    }
}

TEST(Sneeze, AtThirtyTheWarningComesAgain) {
    struct Case {
        uint32_t tank;
        bool sneezer;
        bool draws;
    } cases[] = {{1, true, true}, {2, true, true}, {5, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        Board b = running_board(c.tank, 4);
        b.next_alien = 3;
        b.rng_b = sneeze_generator(true);
        if (c.sneezer) b.swimming_pets.push_back(pet_of_kind(18));
        // The sneeze is tried as the countdown reaches 30. Without a pet of kind 18, or on tank 5,
        // nothing is drawn and the countdown simply goes on.
        b.attack_countdown = 31;
        const auto before = b.rng_b;
        finwhirl::attack_schedule(b);
        EXPECT_EQ(b.rng_b != before, c.draws) << c.tank;
        EXPECT_EQ(b.attack_countdown, c.draws ? 635 : 30);
    }

    Board b = running_board(1, 4);
    b.next_alien = 3;
    b.rng_b = sneeze_generator(true);
    b.swimming_pets.push_back(pet_of_kind(18));
    b.attack_countdown = 31;
    finwhirl::attack_schedule(b);
    int schedules = 0;
    // Counting from 635, the second warning is due at 275, that is after 360 further calls. The
    // limit stops the loop if it fails to appear.
    while (b.music_cue != MusicCue::AlienWarning && schedules < 1000) {
        finwhirl::attack_schedule(b);
        ++schedules;
    }
    EXPECT_EQ(schedules, 360);
    EXPECT_EQ(b.attack_countdown, 275);
}

// With a pet of kind 11, the first arrival point is put at height 280 while the countdown is
// between 225 and 1, except on tank 5. The sound belongs to 225 alone. The second point keeps its
// own height.
TEST(SonarPin, FixesTheFirstArrivalHeightBeforeTheAttack) {
    struct Case {
        uint32_t tank;
        bool pet;
        int32_t countdown;
        bool pinned, sound;
    } cases[] = {
        {1, true, 226, false, false}, {1, true, 225, true, true}, {1, true, 100, true, false},
        {1, true, 1, true, false},    {1, true, 0, false, false}, {5, true, 200, false, false},
        {1, false, 200, false, false},
    };
    for (const Case& c : cases) {
        Board b = running_board(c.tank, 3);
        if (c.pet) b.swimming_pets.push_back(pet_of_kind(11));
        b.warp_pos = {finwhirl::IPoint{100, 150}, finwhirl::IPoint{300, 250}};
        b.attack_countdown = c.countdown;
        finwhirl::sonar_pin(b);
        EXPECT_EQ(b.warp_pos[0].y, c.pinned ? 280 : 150) << c.countdown;
        EXPECT_EQ(b.warp_pos[1].y, 250);
        EXPECT_EQ(has_sound(b, 37), c.sound) << c.countdown;
    }

    // In the tick it follows the schedule: 226 counts down to 225 first.
    Board b = running_board(1, 3);
    b.swimming_pets.push_back(pet_of_kind(11));
    b.attack_countdown = 226;
    b.tick = 10;
    step(b);
    EXPECT_EQ(b.warp_pos[0].y, 280);
    EXPECT_TRUE(has_sound(b, 37));
}

// A board without fish is lost within the tick, after ticks has counted but before the passes. A
// starcatcher alone is enough to keep it running. On tank 1, level 1 the state is LastFishDied,
// which can be left again.
TEST(LoseTest, NoFishLeftStopsTheBoardBeforeThePasses) {
    struct Case {
        uint32_t tank, level;
        bool starcatcher;
        LevelState state;
    } cases[] = {
        {1, 1, false, LevelState::LastFishDied},
        {1, 3, false, LevelState::GameOver},
        {2, 1, false, LevelState::GameOver},
        {1, 3, true, LevelState::Running},
    };
    for (const Case& c : cases) {
        Board b = board_new(mt_seed(3), mt_seed(4), c.tank, c.level, {});
        b.guppies.clear();
        if (c.starcatcher) b.starcatchers.push_back(finwhirl::StarcatcherRec{});
        b.click_cooldown = 5;
        b.hint_line.timer = 9;
        board_tick(b);
        EXPECT_EQ(b.level_state, c.state) << c.tank << "," << c.level;
        EXPECT_EQ(b.ticks, 1);
        EXPECT_EQ(b.ticks_done, 1);
        if (c.state == LevelState::Running) {
            EXPECT_FALSE(b.stopped);
            // The cooldown went down, so the passes did run on the board that was not lost.
            EXPECT_EQ(b.click_cooldown, 4);
            continue;
        }
        EXPECT_TRUE(b.stopped);
        EXPECT_EQ(b.click_cooldown, 5);  // no pass ran
        EXPECT_EQ(b.hint_line.timer, 9);
        board_tick(b);
        EXPECT_EQ(b.state_ticks, 1);
    }

    // Leaving the beginner's dialog brings a free guppy that keeps it going.
    Board b = board_new(mt_seed(3), mt_seed(4), 1, 1, {});
    b.guppies.clear();
    // The first step loses the last fish and the other 30 bring state_ticks to 30, from which the
    // dialog can be closed.
    for (int i = 0; i < 31; ++i) step(b);
    step(b, {InputEvent{InputTag::Release, 0, 0, 0}});
    EXPECT_EQ(b.level_state, LevelState::Running);
    EXPECT_FALSE(b.stopped);
    ASSERT_EQ(b.guppies.size(), 1u);
    // The step that lost and the step that resumed are counted; the stopped ones between them are
    // not.
    EXPECT_EQ(b.ticks, 2);
}

// One group of kinds picks among sounds 4 to 7 with the low two bits of a draw; the others have a
// fixed sound or none. Unlike the bubble roll, a refused sound takes no draw, so the guard is
// asked before the generator.
TEST(PlayEventSound, CoinKindsAndTheirGuards) {
    struct Case {
        int32_t kind;
        std::optional<SoundId> sound;  // none: silent; 4 stands for 4 to 7
        int32_t slot;
    } cases[] = {
        {1, 4, 38},   {2, 4, 38},   {3, 4, 38},  {8, 4, 38},  {9, 4, 38},   {10, 4, 38},
        {17, 4, 38},  {4, 25, 16},  {5, 25, 16}, {11, 25, 16}, {12, 25, 16}, {6, 30, 37},
        {13, 30, 37}, {7, 43, 60},  {14, 43, 60}, {15, {}, 0},  {16, {}, 0},  {18, {}, 0},
        {0, {}, 0},   {-1, {}, 0},  {99, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (bool open : {true, false}) {
            Board b = running_board(1, 3);
            b.tick = 100;
            // Two ticks before the current one, which keeps the slot closed. Silent kinds have no
            // slot to close, so both rounds expect the same silence of them.
            if (!open && c.sound) b.sound_guards[static_cast<size_t>(c.slot)] = 98;
            const auto before = b.rng_a;
            finwhirl::play_event_sound(b, c.kind);
            // An empty optional compares unequal to a value, so the silent kinds do not count as
            // part of this group.
            const bool points = c.sound == SoundId{4};
            const bool heard = open && c.sound.has_value();
            EXPECT_EQ(b.rng_a, advanced(before, heard && points ? 1 : 0));
            if (!heard) {
                EXPECT_TRUE(b.sounds.empty());
                continue;
            }
            const SoundId expect =
                points ? static_cast<SoundId>(4 + (raw_draws(before, 1)[0] & 3u)) : *c.sound;
            EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, expect}}));
            EXPECT_EQ(b.sound_guards[static_cast<size_t>(c.slot)], 100);
        }
    }
}

}  // namespace
