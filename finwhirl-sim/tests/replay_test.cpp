/*
 * Plays whole runs of the game flow from a seed and a timed script, checking both the screens they
 * pass through and that they can be repeated exactly. One script builder supplies the run for most
 * tests. The first test follows it step by step and, at each change of mode, rebuilds the expected
 * screen from the state saved before that step. The others compare digests between equal runs,
 * between a run and its copy, and between a state and slightly altered ones. Script times are
 * absolute step numbers, so a run can be halted and carried on with the same script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "draws.hpp"
#include "finwhirl/profile.hpp"
#include "replay.hpp"

namespace {

using namespace finwhirl;
using namespace finwhirl::replay;
using vexo::mt_seed;

// Index of the fader that plays while a board is on; the four before it are expected to be silent
// then.
constexpr size_t kMusic = 4;

InputEvent shop_key(ShopItem item) { return InputEvent{.tag = InputTag::ShopKey, .payload = item}; }

// A click on the egg-piece slot of the shop bar.
InputEvent egg_slot_press() { return InputEvent{.tag = InputTag::Press, .x = 465, .y = 30}; }

// The whole of tank 1 as the player goes through it: the adventure started
// from the title; on each level three steps of play, then the "--finish"
// write and a click that buys the last egg piece; on each level-complete screen a hurry,
// the reveal, the wait until continue is taken and the continue; three pets
// chosen before level 5; the end-of-preview screen left; a new adventure.
struct TankOne {
    Script script;
    int32_t steps = 0;
};

// Each level takes 36 steps: 3 of play, 1 to finish, 2 up to the reveal, 29 of waiting and 1 to
// continue. Level 1 covers steps 1 to 36 and level 4 ends at step 144; the pet selection takes
// step 145, the preview end is left at 182 and the whole script is 186 steps. Tests below use
// these numbers, so a changed wait here moves them too.
TankOne tank_one() {
    TankOne t;
    // A reference to the step count, so each action is stamped with the count reached so far and
    // the final value is the length of the run.
    int32_t& at = t.steps;
    auto act = [&](Action a) { t.script.push_back(Timed{at, std::move(a)}); };
    act(TitleEvent::StartAdventure);
    ++at;
    for (int level = 1; level <= 5; ++level) {
        at += 3;
        act(FinishWrite{});
        act(egg_slot_press());
        ++at;                       // the level ends
        act(LevelCompleteEvent::Hurry);
        act(LevelCompleteEvent::Continue);  // too early: ignored
        ++at;                       // timer 0 -> 141
        ++at;                       // the reveal; 142
        at += 29;                   // 171
        act(LevelCompleteEvent::Continue);
        ++at;
        if (level == 4) {
            // Five levels give one pet each, so four are found here, one more than the limit of
            // three; pet 1 is the one left out.
            for (int32_t pet : {0, 2, 3}) act(PetSelectEvent{PetSelectKind::Toggle, pet});
            act(PetSelectEvent{PetSelectKind::Continue, 0});
            ++at;
        }
    }
    act(TitleEvent::LeavePreviewEnd);
    ++at;
    act(TitleEvent::StartAdventure);
    ++at;
    at += 2;
    return t;
}

// One step of play on a bare board, input before tick. It recomputes the final generators of a
// board that the flow has already replaced with the level-complete screen.
Board stepped(Board board, const std::vector<InputEvent>& events) {
    board_input(board, events);
    board_tick(board);
    return board;
}

void expect_tank_music_starts(const GameFlow& flow) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(flow.faders[i].gain, 0.0);
        EXPECT_FALSE(flow.faders[i].playing);
    }
    const Fader& music = flow.faders[kMusic];
    EXPECT_EQ(music.gain, 0.0);
    EXPECT_EQ(music.step, 1.0);
    EXPECT_EQ(music.start_order, 0u);
    EXPECT_TRUE(music.playing);
}

TEST(TankOne, FromTheTitleThroughFiveLevelsToTheEndOfThePreviewAndBack) {
    const TankOne t = tank_one();
    ReplayRun run = start_run(Start{.seed = 4242});
    ASSERT_EQ(run.flow.mode, FlowMode::Title);
    // Start-up has already drawn once from the application's generator, before the first step.
    ASSERT_EQ(run.rng, finwhirl::testing::advanced(mt_seed(4242), 1));

    std::vector<FlowMode> modes;
    int32_t reveals = 0;
    int32_t level = 0;  // the level being played
    for (int32_t i = 0; i < t.steps; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // The step overwrites the screen, so a full copy is kept to work out what the new screen
        // must have been built from.
        const ReplayRun before = run;
        step_run(run, t.script);
        EXPECT_FALSE(run.last.quit);
        reveals += run.last.reveal_sound ? 1 : 0;
        const FlowMode from = before.flow.mode;
        const FlowMode to = run.flow.mode;
        // Only steps that change the mode are checked further; steps that stay on one screen are
        // covered by the end results and the digests.
        if (from == to) continue;
        modes.push_back(to);
        const Profile& p = run.flow.progress;

        if (to == FlowMode::Playing) {
            expect_tank_music_starts(run.flow);
            const Board& board = std::get<Board>(run.flow.screen);
            if (from == FlowMode::Title) {
                // A new game: one draw on the application's generator.
                auto app = before.rng;
                // The draw advances app, and the advanced generator then serves as the board's
                // second one, so this line must come before both comparisons below.
                const auto first = mt_seed(vexo::mt_next(app));
                EXPECT_EQ(run.rng, app);
                // A new game resets the progress. The second start proves it, since the profile
                // still stands at level 6 from the first run.
                EXPECT_EQ(p, Profile{});
                // Equality with a newly built board also shows that the step which creates a board
                // does not tick it.
                EXPECT_EQ(board, board_new(first, app, 1, 1, {}));
                level = 1;
            } else if (from == FlowMode::LevelComplete) {
                const auto& done = std::get<LevelCompleteState>(before.flow.screen);
                ++level;
                // The next board carries on with the generators the finished level left behind;
                // nothing is drawn from the application's generator here.
                EXPECT_EQ(board, board_new(done.rng_a, done.rng_b, 1, static_cast<uint32_t>(level),
                                           found_pet_ids(p, 0, 19)));
            } else {
                ASSERT_EQ(from, FlowMode::PetSelect);
                const auto& chosen = std::get<PetSelectState>(before.flow.screen);
                ++level;
                EXPECT_EQ(chosen_pet_ids(p, 0, 24), (std::vector<PetId>{0, 2, 3}));
                EXPECT_EQ(board, board_new(chosen.rng_a, chosen.rng_b, 1, 5, {0, 2, 3}));
            }
            EXPECT_EQ(p.tank, 1);
            EXPECT_EQ(p.level, level);
        } else if (to == FlowMode::LevelComplete) {
            ASSERT_EQ(from, FlowMode::Playing);
            Board last = std::get<Board>(before.flow.screen);
            // Repeats the scripted actions of this step on the saved board, in the same order: the
            // write first, as the click needs its money and egg pieces.
            finish_write(last);
            last = stepped(last, {egg_slot_press()});
            const auto& done = std::get<LevelCompleteState>(run.flow.screen);
            EXPECT_EQ(done.rng_a, last.rng_a);
            EXPECT_EQ(done.rng_b, last.rng_b);
            // Pet ids count from 0, so finishing level 1 gives pet 0. The profile has already
            // moved on to the next level, while the local level still names the finished one.
            EXPECT_EQ(done.pet, level - 1);
            EXPECT_EQ(done.timer, 0);
            EXPECT_EQ(p.level, level + 1);
            EXPECT_EQ(found_pet_ids(p, 0, 24).size(), static_cast<size_t>(level));
            EXPECT_EQ(run.flow.faders[kMusic].start_order, 49u);
            EXPECT_EQ(run.flow.faders[kMusic].gain, 1.0);
        } else if (to == FlowMode::PetSelect) {
            ASSERT_EQ(from, FlowMode::LevelComplete);
            const auto& done = std::get<LevelCompleteState>(before.flow.screen);
            PetSelectState want;
            // The selection holds the generators unchanged until a board is built from them, so
            // choosing pets does not alter the random sequence.
            want.rng_a = done.rng_a;
            want.rng_b = done.rng_b;
            want.found = p.found;
            want.choice_limit = 3;
            EXPECT_EQ(std::get<PetSelectState>(run.flow.screen), want);
            // Opening the selection leaves the faders as they were; the music change comes with
            // the next board.
            EXPECT_EQ(run.flow.faders, before.flow.faders);
        } else if (to == FlowMode::PreviewEnd) {
            EXPECT_EQ(p.level, 6);
            EXPECT_EQ(found_pet_ids(p, 0, 24), (std::vector<PetId>{0, 1, 2, 3, 4}));
            EXPECT_EQ(run.flow.faders, before.flow.faders);
        } else if (to == FlowMode::Title) {
            ASSERT_EQ(from, FlowMode::PreviewEnd);
            EXPECT_EQ(p.level, 6);  // reset only by the next start
            EXPECT_EQ(run.flow.faders[kMusic].start_order, 45u);
            EXPECT_EQ(run.flow.faders[kMusic].gain, 1.0);
        }
    }
    using M = FlowMode;
    EXPECT_EQ(modes, (std::vector<FlowMode>{M::Playing, M::LevelComplete, M::Playing,
                                            M::LevelComplete, M::Playing, M::LevelComplete,
                                            M::Playing, M::LevelComplete, M::PetSelect, M::Playing,
                                            M::LevelComplete, M::PreviewEnd, M::Title,
                                            M::Playing}));
    EXPECT_EQ(reveals, 5);
    // The last start is at step 183 and steps 184 and 185 each tick the board once.
    EXPECT_EQ(std::get<Board>(run.flow.screen).ticks_done, 2);
    // Three draws in all: one at start-up and one for each of the two new games. Play on the
    // boards uses their own copies.
    EXPECT_EQ(run.rng, finwhirl::testing::advanced(mt_seed(4242), 3));
}

TEST(Replay, TheSameSeedAndScriptGiveTheSameDigests) {
    const TankOne t = tank_one();
    ReplayRun a = start_run(Start{.seed = 99});
    ReplayRun b = start_run(Start{.seed = 99});
    const auto da = run_digests(a, t.script, t.steps);
    EXPECT_EQ(da, run_digests(b, t.script, t.steps));
    // Compares the final states field by field as well, so the result does not rest on the hash
    // alone.
    EXPECT_EQ(a, b);
    // The digests follow the state: no two steps of the run look alike.
    EXPECT_EQ(std::set<uint64_t>(da.begin(), da.end()).size(), da.size());
}

TEST(Replay, ACopyTakenAtAnyStepRunsOnAlike) {
    const TankOne t = tank_one();
    ReplayRun whole = start_run(Start{.seed = 7});
    const auto all = run_digests(whole, t.script, t.steps);
    // On the board, on a level-complete screen, on the pet selection and on
    // the end-of-preview screen.
    for (int32_t k : {2, 6, 145, 154, 182, 184}) {
        SCOPED_TRACE(k);
        // Replays from the start up to step k, then splits in two. The full script is passed again
        // because actions are matched by the run's own step count, not by the position in this
        // call.
        ReplayRun original = start_run(Start{.seed = 7});
        (void)run_digests(original, t.script, k);
        ReplayRun copy = original;
        const auto rest_original = run_digests(original, t.script, t.steps - k);
        const auto rest_copy = run_digests(copy, t.script, t.steps - k);
        EXPECT_EQ(rest_copy, rest_original);
        // The digest at index i belongs to the state after step i, so what remains after k steps
        // starts at index k.
        EXPECT_EQ(rest_original, std::vector<uint64_t>(all.begin() + k, all.end()));
        EXPECT_EQ(copy, original);
        EXPECT_EQ(copy, whole);
    }
}

// The script decides the path through the screens, so both runs end in the same mode although
// their random states differ at every step.
TEST(Replay, AnotherSeedGivesOtherDigestsAndOtherBoards) {
    const TankOne t = tank_one();
    ReplayRun a = start_run(Start{.seed = 1});
    ReplayRun b = start_run(Start{.seed = 2});
    const auto da = run_digests(a, t.script, t.steps);
    const auto db = run_digests(b, t.script, t.steps);
    for (int32_t i = 0; i < t.steps; ++i) EXPECT_NE(da[static_cast<size_t>(i)], db[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(a.flow.mode, b.flow.mode);
    EXPECT_NE(std::get<Board>(a.flow.screen).rng_a, std::get<Board>(b.flow.screen).rng_a);
}

TEST(Replay, TheDigestCoversNestedFieldsQueuesAndTheApplicationsGenerator) {
    ReplayRun base = start_run(Start{.seed = 5, .level = 2});
    // One step is run first so that the base is a state in mid-play; level 2 starts on a board at
    // once, which the edits below rely on.
    step_run(base);
    Board& board0 = std::get<Board>(base.flow.screen);
    ASSERT_FALSE(board0.guppies.empty());
    const uint64_t d = digest(base);

    // Each entry makes one small change to its own copy of the base, and each must give another
    // digest. A field added to the state needs an entry here to be covered.
    const std::vector<std::pair<std::string, std::function<void(ReplayRun&)>>> changes{
        {"money", [](ReplayRun& r) { std::get<Board>(r.flow.screen).money += 1; }},
        {"guppy x by one ulp",
         [](ReplayRun& r) {
             double& x = std::get<Board>(r.flow.screen).guppies[0].x;
             // The smallest possible step upwards, which a digest of rounded values would miss.
             x = std::nextafter(x, 1e9);
         }},
        {"a zero of the other sign",
         [](ReplayRun& r) {
             double& vx = std::get<Board>(r.flow.screen).guppies[0].vx;
             // A vx of 0.0 becomes -0.0, which compares equal but has other bits; a nonzero vx is
             // set to 0.0 instead.
             vx = vx == 0.0 ? -vx : 0.0;
         }},
        {"a sound guard", [](ReplayRun& r) { std::get<Board>(r.flow.screen).sound_guards[63] += 1; }},
        {"a board generator", [](ReplayRun& r) { vexo::mt_next(std::get<Board>(r.flow.screen).rng_b); }},
        {"a hint text", [](ReplayRun& r) { std::get<Board>(r.flow.screen).hint_line.line_text += "!"; }},
        {"a sound request",
         [](ReplayRun& r) { std::get<Board>(r.flow.screen).sounds.push_back(SoundRequest{1.0, 0}); }},
        {"a chosen flag", [](ReplayRun& r) { r.flow.progress.chosen[23] = true; }},
        {"a fader counter", [](ReplayRun& r) { r.flow.faders[0].changes += 1; }},
        {"the overlay", [](ReplayRun& r) { r.flow.overlay = Overlay::Options; }},
        {"a queued title event", [](ReplayRun& r) { r.queues.title_events.push_back(TitleEvent::Quit); }},
        {"the application's generator", [](ReplayRun& r) { vexo::mt_next(r.rng); }},
        {"the step count", [](ReplayRun& r) { r.steps += 1; }},
    };
    for (const auto& [what, change] : changes) {
        ReplayRun r = base;
        change(r);
        EXPECT_NE(digest(r), d) << what;
    }
}

TEST(Replay, StartOptionsMirrorTheApplication) {
    // "--level 5": levels 1 to 4 finished, four pets found: the selection first.
    const ReplayRun at5 = start_run(Start{.seed = 3, .level = 5, .finish = true});
    // The finish option is given too, yet the run still waits at the selection, where there is no
    // board to write to.
    ASSERT_EQ(at5.flow.mode, FlowMode::PetSelect);
    EXPECT_EQ(found_pet_ids(at5.flow.progress, 0, 24), (std::vector<PetId>{0, 1, 2, 3}));
    auto app = mt_seed(3);
    const auto first = mt_seed(vexo::mt_next(app));
    EXPECT_EQ(std::get<PetSelectState>(at5.flow.screen).rng_a, first);
    EXPECT_EQ(std::get<PetSelectState>(at5.flow.screen).rng_b, app);

    // "--level 99" starts as 6: tank 2 level 1.
    EXPECT_EQ(start_run(Start{.seed = 3, .level = 99}).flow.progress.tank, 2);

    // "--finish" alone: tank 1 level 1 ready to be finished by one purchase.
    ReplayRun fin = start_run(Start{.seed = 3, .finish = true});
    ASSERT_EQ(fin.flow.mode, FlowMode::Playing);
    const Board& board = std::get<Board>(fin.flow.screen);
    EXPECT_EQ(board.money, 10000);
    // The counter stands one above the pieces bought, so 3 means two bought and the next purchase
    // completes the level.
    EXPECT_EQ(board.egg_pieces, 3);
    EXPECT_TRUE(board.shop_bar.shown[ITEM_EGG_PIECE]);
    // Shown without the flash of 8 that an ordinary reveal sets.
    EXPECT_EQ(board.shop_bar.flash[ITEM_EGG_PIECE], 0);
    // The run has done no steps yet, so time 0 is the very next step.
    step_run(fin, Script{{0, shop_key(ITEM_EGG_PIECE)}});
    EXPECT_EQ(fin.flow.mode, FlowMode::LevelComplete);
    EXPECT_EQ(std::get<LevelCompleteState>(fin.flow.screen).pet, 0);
}

}  // namespace
