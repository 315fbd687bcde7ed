/*
 * Drives the game flow from the title through boards, pet selection and level completion, and
 * checks the profile and music faders that travel with it. A GameFlow pairs a mode with the screen
 * state for that mode, so tests set or check both together. Expected boards are built separately
 * from the same seeds and compared whole, which works because equal generators and equal inputs
 * give equal boards. The early groups call the profile, fader and single-screen functions
 * directly; the last ones run board_step and then game_flow_step, which takes the queued events of
 * the screens.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "draws.hpp"
#include "finwhirl/profile.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

// Index of the alien music in Faders; together with kMusic it names the two channels that the
// music cues change, while channels 0, 2 and 3 must stay as they were.
constexpr size_t kAlien = 1;
constexpr size_t kMusic = 4;

// Each id is used as an index with no range check, so it must lie from 0 to PET_COUNT - 1. The
// order of the ids and repeats make no difference, since each one only sets a flag.
Profile with_found(std::initializer_list<int> ids) {
    Profile p;
    for (int id : ids) p.found[static_cast<size_t>(id)] = true;
    return p;
}

// A flow on the level-complete screen with the given generators.
GameFlow level_complete_flow(const Profile& p, uint32_t seed_a, uint32_t seed_b, int32_t timer) {
    // Starts from a title flow, so the faders still hold the title music. The screen and the mode
    // are then replaced by hand and must agree, because the tests read the screen with std::get.
    // Giving the two generators different seeds lets a test see which one was drawn from.
    GameFlow flow = new_game_flow(p);
    LevelCompleteState s;
    s.rng_a = mt_seed(seed_a);
    s.rng_b = mt_seed(seed_b);
    s.pet = 2;
    s.timer = timer;
    flow.screen = s;
    flow.mode = FlowMode::LevelComplete;
    return flow;
}

// Finds pets 0 to 4 but allows only three choices, so tests can reach the limit while found pets
// remain. Slots from 5 up hold no found pet and serve as places where a toggle must do nothing.
PetSelectState five_found_selection() {
    PetSelectState s;
    s.rng_a = mt_seed(11);
    s.rng_b = mt_seed(12);
    for (size_t i = 0; i < 5; ++i) s.found[i] = true;
    s.choice_limit = 3;
    return s;
}

// The slot defaults to 0 for the kinds that carry none, such as Continue or Yes.
PetSelectEvent ev(PetSelectKind kind, int32_t slot = 0) { return PetSelectEvent{kind, slot}; }

// ---------------------------------------------------------------------------
// Level progression

TEST(FinishLevel, AdvancesTheProfileAndMarksThePet) {
    // The pet for tanks 1, 2, 3 and 6 follows (tank - 1) * 5 + level - 1: tank 3 level 2 gives 10
    // + 1 = 11, and tank 6 level 5 gives 25 + 4 = 29. Tanks 4 and 5 have their own rows because
    // the formula does not hold for all their levels. The profile and the arguments name the same
    // level in each row.
    struct Case {
        int32_t tank, level;
        bool reached;
        uint32_t arg_tank, arg_level;
        int32_t want_tank, want_level;
        bool want_reached;
        PetId want_pet;
    };
    const Case cases[] = {
        {1, 1, false, 1, 1, 1, 2, false, 0},
        {1, 4, false, 1, 4, 1, 5, false, 3},
        {1, 5, false, 1, 5, 1, 6, false, 4},        // the tank ends with level 6
        {1, 6, false, 1, 6, 2, 1, false, 5},        // past 6: next tank at once
        {2, 5, false, 2, 5, 2, 6, false, 9},
        {2, 5, true, 2, 5, 3, 1, true, 9},          // after tank 5 a level 5 ends the tank
        {3, 2, false, 3, 2, 3, 3, false, 11},
        {4, 5, false, 4, 5, 5, 1, false, NO_PET},   // tank 4 level 5 gives no pet
        {5, 3, false, 5, 3, 5, 4, true, 19},        // tank 5 always gives pet 19
        {5, 5, false, 5, 5, 6, 1, true, 19},
        {5, 0, false, 5, 0, 5, 1, false, 19},       // level 0 of tank 5 does not count
        {6, 5, false, 6, 5, 6, 6, false, 29},       // outside the pet range: nothing marked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tank " + std::to_string(c.tank) + " level " + std::to_string(c.level));
        Profile p;
        p.tank = c.tank;
        p.level = c.level;
        p.tank5_reached = c.reached;
        const PetId pet = finish_level(p, c.arg_tank, c.arg_level);
        EXPECT_EQ(pet, c.want_pet);
        EXPECT_EQ(p.tank, c.want_tank);
        EXPECT_EQ(p.level, c.want_level);
        EXPECT_EQ(p.tank5_reached, c.want_reached);
        // Checks the whole array, not just the new pet. For pet 29 no index below PET_COUNT
        // matches, so the loop then demands that all flags stay clear.
        for (size_t id = 0; id < PET_COUNT; ++id) {
            EXPECT_EQ(p.found[id], id == pet) << "pet " << id;
        }
    }
}

TEST(FinishLevel, TheSkippedLevelsOfTankOneFindTheFirstPets) {
    // What the application does for "--level 5": levels 1 to 4 finished.
    Profile p;
    // A new profile starts at tank 1 level 1, so the argument j and the profile's own level move
    // on together. Each call returns the pet of the level just finished: level 1 gives pet 0 and
    // level 4 gives pet 3.
    for (uint32_t j = 1; j <= 4; ++j) EXPECT_EQ(finish_level(p, 1, j), j - 1);
    EXPECT_EQ(p.tank, 1);
    EXPECT_EQ(p.level, 5);
    EXPECT_EQ(found_pet_ids(p, 0, 24), (std::vector<PetId>{0, 1, 2, 3}));
    EXPECT_EQ(p.chosen, (std::array<bool, PET_COUNT>{}));
}

// With three or fewer found pets the found ones go to the board by themselves, except ids above
// 18. With four, only the chosen flags decide, and here the chosen pets 3 and 21 are not even
// among the found ones. Ids come back in ascending order however they were set.
TEST(BoardPets, FoundPetsUpToEighteenElseTheChosenOnes) {
    Profile few = with_found({2, 18, 19, 23});  // four found: the chosen ones count
    few.chosen[21] = true;
    few.chosen[3] = true;
    EXPECT_EQ(board_pet_ids(few), (std::vector<PetId>{3, 21}));

    Profile three = with_found({18, 19, 2});
    // Only three pets are found, so this choice must be ignored. Pet 19 drops out because it is
    // above 18, which leaves 2 and 18.
    three.chosen[5] = true;
    EXPECT_EQ(board_pet_ids(three), (std::vector<PetId>{2, 18}));
}

// ---------------------------------------------------------------------------
// Faders

TEST(Faders, AdvanceClampsAtTheEndsAndStopsWhenSilent) {
    // One advance adds the step to the gain and reacts only when the sum goes past an end. 0.9 +
    // 0.25 = 1.15 is cut to 1 and the step becomes 0, while 0.5 + 0.5 lands on 1 without passing
    // it and keeps its step. Gains and steps that are not cut are binary fractions, so exact
    // comparison holds.
    struct Case {
        double gain, step;
        bool stop_when_silent;
        double want_gain, want_step;
        bool want_playing;
    };
    const Case cases[] = {
        {0.5, 0.25, false, 0.75, 0.25, true},
        {0.9, 0.25, false, 1.0, 0.0, true},     // above 1: held, the fade ends
        {0.5, 0.5, false, 1.0, 0.5, true},      // exactly 1 keeps its step
        {1.0, 0.5, false, 1.0, 0.0, true},      // ... until the next advance
        {0.25, -0.5, true, 0.0, 0.0, false},    // below 0: stops when asked to
        {0.25, -0.5, false, 0.0, 0.0, true},
        {0.5, -0.5, true, 0.0, -0.5, true},     // exactly 0 keeps playing and its step
        {2.0, 0.0, true, 2.0, 0.0, true},       // a step of 0 touches nothing
        {-1.0, 0.0, true, -1.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gain) + " + " + std::to_string(c.step));
        Faders faders{};
        // Gives each channel the same values, so one row checks that the advance treats all of
        // them alike.
        for (Fader& f : faders) {
            f.gain = c.gain;
            f.step = c.step;
            f.stop_when_silent = c.stop_when_silent;
            f.playing = true;
            // Values that no row expects to change: an advance moves the gain, but it neither
            // picks another start order nor counts as a change of music.
            f.start_order = 7;
            f.changes = 3;
        }
        advance_faders(faders);
        for (const Fader& f : faders) {
            EXPECT_EQ(f.gain, c.want_gain);
            EXPECT_EQ(f.step, c.want_step);
            EXPECT_EQ(f.playing, c.want_playing);
            EXPECT_EQ(f.start_order, 7u);
            EXPECT_EQ(f.changes, 3u);
        }
    }
}

// The expected faders list gain, step, start_order, changes, playing and stop_when_silent in that
// order. A fade-out keeps the gain, order and change count and replaces only the step and the stop
// flag. Starting music raises the count, by two for the alien warning and by one for the attack
// and for the returning tank music.
TEST(Faders, MusicCuesChangeTheAlienAndTankChannels) {
    Faders base{};
    // Base values differ from what the cues write, so a field that a cue should set but leaves
    // alone shows up in the comparison.
    for (size_t i = 0; i < FADER_COUNT; ++i) {
        base[i].gain = 0.5;
        base[i].step = 0.125;
        base[i].start_order = 3;
        base[i].changes = 10;
        base[i].playing = true;
        base[i].stop_when_silent = true;
    }
    // Compares whole faders with the base. Callers list just the channels that the cue must not
    // touch.
    auto expect_untouched = [&](const Faders& f, std::initializer_list<size_t> channels) {
        for (size_t ch : channels) EXPECT_EQ(f[ch], base[ch]) << "channel " << ch;
    };

    {  // warning: the tank music fades out and keeps playing, the alien music fades in
        Faders f = base;
        apply_music_cue(f, MusicCue::AlienWarning, 2);
        // The gain stays at 0.5 and falls by 0.008 a step. The stop flag is cleared, so the tank
        // music goes on playing unheard once it reaches silence.
        EXPECT_EQ(f[kMusic], (Fader{0.5, -0.008, 3, 10, true, false}));
        EXPECT_EQ(f[kAlien], (Fader{0.0, 0.002, 0, 12, true, false}));
        expect_untouched(f, {0, 2, 3});
    }
    {  // warning while the tank music is silent: it stays as it is
        Faders f = base;
        // A gain of 0 means there is nothing to fade, so even the step of 0.125 and the stop flag
        // must survive the cue.
        f[kMusic].gain = 0.0;
        const Fader music = f[kMusic];
        apply_music_cue(f, MusicCue::AlienWarning, 2);
        EXPECT_EQ(f[kMusic], music);
        EXPECT_EQ(f[kAlien], (Fader{0.0, 0.002, 0, 12, true, false}));
    }
    {  // the attack: alien music at full volume from order 1
        Faders f = base;
        apply_music_cue(f, MusicCue::AttackBegins, 2);
        EXPECT_EQ(f[kAlien], (Fader{1.0, 0.0, 1, 11, true, false}));
        expect_untouched(f, {0, 2, 3, kMusic});
    }
    {  // aliens gone: the alien music fades out and stops, the tank music comes back
        Faders f = base;
        apply_music_cue(f, MusicCue::AliensGone, 2);
        EXPECT_EQ(f[kAlien], (Fader{0.5, -0.008, 3, 10, true, true}));
        // The returning tank music takes its order from the tank argument, 12 for tank 2. It rises
        // from the gain it had, so from 0.5 it needs about 250 steps of 0.002 to reach full
        // volume.
        EXPECT_EQ(f[kMusic], (Fader{0.5, 0.002, 12, 11, true, false}));
        expect_untouched(f, {0, 2, 3});
    }
    {  // aliens gone while the alien music is silent
        Faders f = base;
        f[kAlien].gain = 0.0;
        const Fader alien = f[kAlien];
        // Tank 7 has no order of its own and gets 37, like tank 4.
        apply_music_cue(f, MusicCue::AliensGone, 7);
        EXPECT_EQ(f[kAlien], alien);
        EXPECT_EQ(f[kMusic].start_order, 37u);
    }
    {
        Faders f = base;
        apply_music_cue(f, MusicCue::None, 1);
        EXPECT_EQ(f, base);
    }
}

// Tanks 1 to 3 have their own start orders. Tank 4 and a number outside the tanks, here 0, share
// the fallback 37.
TEST(Faders, TankMusicOrders) {
    EXPECT_EQ(tank_music(1), 0u);
    EXPECT_EQ(tank_music(2), 12u);
    EXPECT_EQ(tank_music(3), 25u);
    EXPECT_EQ(tank_music(4), 37u);
    EXPECT_EQ(tank_music(0), 37u);
}

// ---------------------------------------------------------------------------
// Starting the flow

TEST(GameFlowStart, NewFlowShowsTheTitleWithItsMusic) {
    // A found pet makes the profile differ from a default one, so the comparison shows that the
    // flow took over the profile it was given.
    const Profile p = with_found({1});
    const GameFlow flow = new_game_flow(p);
    EXPECT_EQ(flow.progress, p);
    EXPECT_EQ(flow.mode, FlowMode::Title);
    EXPECT_FALSE(flow.quit_dialog);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(flow.screen));
    EXPECT_EQ(flow.preview_tank, 1);
    EXPECT_EQ(flow.preview_level, 5);
    EXPECT_EQ(flow.overlay, Overlay::Hidden);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(flow.faders[i], Fader{});
    // Gain 0 with a step of 1 means the first advance brings the title music straight to full
    // volume. The change count is already 1 because starting this music counts as a change.
    EXPECT_EQ(flow.faders[kMusic], (Fader{0.0, 1.0, 45, 1, true, false}));
}

// Two found pets need no selection, so the flow goes straight to the board with both. The board
// must equal one built from the same two generators in the same order, which also shows that
// nothing is drawn from them before the board is built.
TEST(GameFlowStart, AtLevelBuildsTheBoardFromTheGeneratorsAndStartsTheTankMusic) {
    Profile p = with_found({0, 1});
    p.level = 3;
    p.chosen[0] = true;
    const auto first = mt_seed(5);
    const auto second = mt_seed(6);
    const GameFlow flow = game_flow_at_level(p, first, second);
    ASSERT_EQ(flow.mode, FlowMode::Playing);
    const Board* board = std::get_if<Board>(&flow.screen);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(*board, board_new(first, second, 1, 3, {0, 1}));
    EXPECT_EQ(flow.progress.chosen, (std::array<bool, PET_COUNT>{}));  // cleared by the start
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(flow.faders[i], Fader{});
    // The count is 2: one for the title music that a new flow starts with and one for the tank
    // music that replaces it. Order 0 is the one for tank 1.
    EXPECT_EQ(flow.faders[kMusic], (Fader{0.0, 1.0, 0, 2, true, false}));
}

// More than three found pets lead to the selection screen. The generators are parked there
// untouched until the board is built, and the faders stay as in a new flow because only the start
// of a board changes the music.
TEST(GameFlowStart, FourPetsFoundGoToTheSelectionWithoutMusicChange) {
    Profile p = with_found({0, 1, 2, 3});
    p.level = 6;  // tank 1 finished: tank 2 level 1
    // Above the cap on purpose: the selection takes the smaller of this limit and 4, so 5 becomes
    // 4. The default profile further down gives 3.
    p.pet_limit = 5;
    const auto first = mt_seed(5);
    const auto second = mt_seed(6);
    const GameFlow flow = game_flow_at_level(p, first, second);
    ASSERT_EQ(flow.mode, FlowMode::PetSelect);
    EXPECT_EQ(flow.progress.tank, 2);
    EXPECT_EQ(flow.progress.level, 1);
    EXPECT_FALSE(flow.progress.tank5_reached);
    EXPECT_EQ(flow.faders, new_game_flow(p).faders);

    PetSelectState want;
    want.rng_a = first;
    want.rng_b = second;
    want.found = p.found;
    want.choice_limit = 4;  // never more than 4
    EXPECT_EQ(std::get<PetSelectState>(flow.screen), want);

    Profile three_allowed = with_found({0, 1, 2, 3, 4});
    EXPECT_EQ(std::get<PetSelectState>(game_flow_at_level(three_allowed, first, second).screen)
                  .choice_limit,
              3);
}

// Five found pets would normally open the selection, but tank 5 goes straight to the board. The
// choice of pet 1 is cleared before the board reads it, so the board starts with no pets. Level 6
// of tank 5 moves on to tank 6, sets tank5_reached, and there the selection opens again.
TEST(GameFlowStart, TankFiveSkipsTheSelectionAndLevelSixOfItMarksTheTank) {
    Profile p = with_found({0, 1, 2, 3, 4});
    p.tank = 5;
    p.level = 2;
    p.chosen[1] = true;
    const GameFlow on_board = game_flow_at_level(p, mt_seed(1), mt_seed(2));
    ASSERT_EQ(on_board.mode, FlowMode::Playing);
    EXPECT_EQ(on_board.progress.chosen, (std::array<bool, PET_COUNT>{}));
    EXPECT_EQ(std::get<Board>(on_board.screen), board_new(mt_seed(1), mt_seed(2), 5, 2, {}));

    p.level = 6;
    const GameFlow next = game_flow_at_level(p, mt_seed(1), mt_seed(2));
    EXPECT_TRUE(next.progress.tank5_reached);
    EXPECT_EQ(next.progress.tank, 6);
    EXPECT_EQ(next.mode, FlowMode::PetSelect);
}

// The preview ends with tank 1 level 5. A profile at that level or before it keeps its progress,
// while 1-6 and 2-1 are past it and start over from a default profile at 1-1 without pets.
TEST(GameFlowStart, RestartResetsOnlyAProfilePastThePreview) {
    struct Case {
        int32_t tank, level;
        bool reset;
    };
    for (const Case c : {Case{1, 5, false}, Case{1, 6, true}, Case{2, 1, true}, Case{1, 3, false}}) {
        SCOPED_TRACE(std::to_string(c.tank) + "-" + std::to_string(c.level));
        Profile p = with_found({0, 1});
        p.tank = c.tank;
        p.level = c.level;
        // Differs from the default limit, so it tells a kept profile from a reset one.
        p.pet_limit = 2;
        GameFlow flow = new_game_flow(p);
        restart_game_flow(flow, mt_seed(3), mt_seed(4));
        ASSERT_EQ(flow.mode, FlowMode::Playing);
        const Board& board = std::get<Board>(flow.screen);
        if (c.reset) {
            EXPECT_EQ(flow.progress, Profile{});
            EXPECT_EQ(board, board_new(mt_seed(3), mt_seed(4), 1, 1, {}));
        } else {
            EXPECT_EQ(flow.progress.pet_limit, 2);
            EXPECT_EQ(board.level, c.level);
        }
    }
}

// ---------------------------------------------------------------------------
// The title and end-of-preview screens

TEST(TitleInput, EventsInOrderWithTheQuitDialog) {
    using E = TitleEvent;
    // The dialog column is the state after the last event. While the dialog is open StartAdventure
    // is ignored, and without it QuitConfirmed and QuitCancelled do nothing. The last event that
    // yields a result wins: a start followed by a confirmed quit gives Quit. A start followed by
    // Quit still gives NewGame, with the dialog left open.
    struct Case {
        std::vector<E> events;
        TitleResult result;
        bool dialog;
    };
    const Case cases[] = {
        {{}, TitleResult::Nothing, false},
        {{E::StartAdventure}, TitleResult::NewGame, false},
        {{E::Quit}, TitleResult::Nothing, true},
        {{E::StartAdventure, E::Quit, E::QuitConfirmed}, TitleResult::Quit, true},
        {{E::Quit, E::QuitCancelled, E::StartAdventure}, TitleResult::NewGame, false},
        {{E::StartAdventure, E::Quit}, TitleResult::NewGame, true},
        {{E::Quit, E::StartAdventure, E::LeavePreviewEnd, E::Quit}, TitleResult::Nothing, true},
        {{E::QuitConfirmed, E::QuitCancelled, E::LeavePreviewEnd}, TitleResult::Nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.events.size()) + " events");
        GameFlow flow = new_game_flow(Profile{});
        EXPECT_EQ(title_input(flow, c.events), c.result);
        EXPECT_EQ(flow.quit_dialog, c.dialog);
        // A NewGame result alone does not leave the title; game_flow_step acts on it and starts
        // the board.
        EXPECT_EQ(flow.mode, FlowMode::Title);
        // The faders advance once: the title music is up at once.
        EXPECT_EQ(flow.faders[kMusic], (Fader{1.0, 1.0, 45, 1, true, false}));  // 1 exactly keeps the step
    }
}

// On the end-of-preview screen only LeavePreviewEnd counts. The first call brings start and quit
// events, which change nothing, yet the faders still advance: 0.5 - 0.25 = 0.25 on the alien
// channel.
TEST(TitleInput, TheEndOfPreviewLeadsBackToTheTitle) {
    GameFlow flow = new_game_flow(Profile{});
    flow.mode = FlowMode::PreviewEnd;
    flow.faders[kMusic] = Fader{1.0, 0.0, 49, 6, true, false};
    flow.faders[kAlien] = Fader{0.5, -0.25, 0, 2, true, true};

    using E = TitleEvent;
    EXPECT_EQ(title_input(flow, {E::StartAdventure, E::Quit, E::QuitConfirmed}),
              TitleResult::Nothing);
    EXPECT_EQ(flow.mode, FlowMode::PreviewEnd);
    EXPECT_FALSE(flow.quit_dialog);
    EXPECT_EQ(flow.faders[kAlien].gain, 0.25);  // advanced

    EXPECT_EQ(title_input(flow, {E::Quit, E::LeavePreviewEnd}), TitleResult::Nothing);
    EXPECT_EQ(flow.mode, FlowMode::Title);
    EXPECT_FALSE(flow.quit_dialog);
    // Going to the title silences the channel first, which sets the gain to 0 and stops it but
    // keeps the step of -0.25. The advance that follows falls below 0 and clears the step. An
    // advance alone would land on exactly 0 and leave the step as it was.
    EXPECT_EQ(flow.faders[kAlien], (Fader{0.0, 0.0, 0, 2, false, true}));
    EXPECT_EQ(flow.faders[kMusic], (Fader{1.0, 1.0, 45, 7, true, false}));
}

// On the board the call must not even advance the faders, since board_step does that; a second
// advance would double the speed of the fades.
TEST(TitleInput, OtherModesIgnoreIt) {
    GameFlow flow = game_flow_at_level(Profile{}, mt_seed(1), mt_seed(2));
    const GameFlow before = flow;
    EXPECT_EQ(title_input(flow, {TitleEvent::StartAdventure}), TitleResult::Nothing);
    EXPECT_EQ(flow, before);
}

// ---------------------------------------------------------------------------
// The in-game dialogs

TEST(OverlayEvents, OptionsAndLeaveDialogs) {
    using E = OverlayEvent;
    // Setup picks the one board condition that differs from a fresh board. Paused and GameOver
    // keep the options from opening, and FishHaveEaten makes BackToMenu ask before the game is
    // given up.
    enum class Setup { Plain, Paused, GameOver, FishHaveEaten };
    // Title means that the flow left the board; the others name the overlay expected while it
    // stays there.
    enum class Want { Hidden, Options, LeaveGame, Title };
    struct Case {
        Overlay from;
        Setup setup;
        E event;
        Want want;
    };
    const Case cases[] = {
        {Overlay::Hidden, Setup::Plain, E::OpenOptions, Want::Options},
        {Overlay::Hidden, Setup::Paused, E::OpenOptions, Want::Hidden},
        {Overlay::Hidden, Setup::GameOver, E::OpenOptions, Want::Hidden},
        {Overlay::Hidden, Setup::Plain, E::Ok, Want::Hidden},
        {Overlay::Hidden, Setup::Plain, E::BackToMenu, Want::Hidden},
        {Overlay::Hidden, Setup::Plain, E::LeaveGame, Want::Hidden},
        {Overlay::Options, Setup::Plain, E::Ok, Want::Hidden},
        {Overlay::Options, Setup::Plain, E::BackToMenu, Want::Title},
        {Overlay::Options, Setup::FishHaveEaten, E::BackToMenu, Want::LeaveGame},
        {Overlay::Options, Setup::Plain, E::OpenOptions, Want::Options},
        {Overlay::Options, Setup::Plain, E::LeaveGame, Want::Options},
        {Overlay::Options, Setup::Plain, E::CancelLeave, Want::Options},
        {Overlay::LeaveGame, Setup::FishHaveEaten, E::LeaveGame, Want::Title},
        {Overlay::LeaveGame, Setup::FishHaveEaten, E::CancelLeave, Want::Options},
        {Overlay::LeaveGame, Setup::FishHaveEaten, E::OpenOptions, Want::LeaveGame},
        {Overlay::LeaveGame, Setup::FishHaveEaten, E::Ok, Want::LeaveGame},
        {Overlay::LeaveGame, Setup::FishHaveEaten, E::BackToMenu, Want::LeaveGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(static_cast<int>(c.from)) + " event " +
                     std::to_string(static_cast<int>(c.event)));
        GameFlow flow = game_flow_at_level(Profile{}, mt_seed(1), mt_seed(2));
        Board& board = std::get<Board>(flow.screen);
        board.paused = c.setup == Setup::Paused;
        board.fish_have_eaten = c.setup == Setup::FishHaveEaten;
        if (c.setup == Setup::GameOver) board.level_state = LevelState::GameOver;
        flow.overlay = c.from;
        // Copied before the event, so the checks can tell a fader left alone from one that the
        // title music restarted.
        const Faders faders = flow.faders;

        overlay_event(flow, c.event);
        switch (c.want) {
        case Want::Title:
            EXPECT_EQ(flow.mode, FlowMode::Title);
            EXPECT_EQ(flow.overlay, Overlay::Hidden);
            EXPECT_TRUE(std::holds_alternative<std::monostate>(flow.screen));
            // The title music has been started but not advanced, so the gain is still 0 and the
            // change count is one higher than before.
            EXPECT_EQ(flow.faders[kMusic], (Fader{0.0, 1.0, 45, faders[kMusic].changes + 1, true,
                                                  false}));
            break;
        // Covers the three results that stay on the board. A dialog that opens or closes leaves
        // the music alone, so all faders must equal the copy.
        default:
            EXPECT_EQ(flow.mode, FlowMode::Playing);
            EXPECT_EQ(flow.overlay, c.want == Want::Hidden    ? Overlay::Hidden
                                    : c.want == Want::Options ? Overlay::Options
                                                              : Overlay::LeaveGame);
            EXPECT_EQ(flow.faders, faders);
        }
    }
}

// Away from the board neither opening nor leaving may act, even if an overlay value is still set.
// The event must not clear that value either.
TEST(OverlayEvents, IgnoredOffTheBoard) {
    GameFlow flow = new_game_flow(Profile{});
    overlay_event(flow, OverlayEvent::OpenOptions);
    EXPECT_EQ(flow.overlay, Overlay::Hidden);
    flow.overlay = Overlay::Options;  // left over: no mode but Playing acts on it
    overlay_event(flow, OverlayEvent::BackToMenu);
    EXPECT_EQ(flow.overlay, Overlay::Options);
    EXPECT_EQ(flow.mode, FlowMode::Title);
}

// ---------------------------------------------------------------------------
// The level-complete screen

TEST(LevelComplete, DrawsTwoPicksEveryStepOnTheFirstGenerator) {
    GameFlow flow = level_complete_flow(Profile{}, 21, 22, 0);
    // Ten raw draws cover five steps at two each. Step 0 uses draw 0 for pick4, keeping its low
    // two bits, and draw 1 for pick2, keeping its lowest bit; step 1 goes on with draws 2 and 3.
    // Swapping the two picks would change both.
    const auto draws = raw_draws(mt_seed(21), 10);
    for (size_t step = 0; step < 5; ++step) {
        EXPECT_FALSE(level_complete_tick(flow, {}));
        const auto& s = std::get<LevelCompleteState>(flow.screen);
        EXPECT_EQ(s.pick4, static_cast<int32_t>(draws[2 * step] & 3));
        EXPECT_EQ(s.pick2, static_cast<int32_t>(draws[2 * step + 1] & 1));
        EXPECT_EQ(s.timer, static_cast<int32_t>(step + 1));
        // The second generator stays at its seed, because it is handed on to the next board just
        // as the record holds it.
        EXPECT_EQ(s.rng_b, mt_seed(22));
    }
}

// The timer starts at 0 and rises by one a step, so the loop index equals the timer at the start
// of each step. Reveal is reported in the step that finds 141 and not again, although the timer
// goes on rising.
TEST(LevelComplete, RevealComesOnceAtTheStepThatStartsAt141) {
    GameFlow flow = level_complete_flow(Profile{}, 1, 2, 0);
    std::vector<int> reveals;
    for (int step = 0; step < 200; ++step) {
        if (level_complete_tick(flow, {})) reveals.push_back(step);
    }
    EXPECT_EQ(reveals, std::vector<int>{141});
}

TEST(LevelComplete, HurryJumpsTheTimerTo140) {
    using E = LevelCompleteEvent;
    // Hurry raises a timer below 140 to 140 and the same step then adds one, so 0 becomes 141 and
    // the next step reveals. A timer at 141 or later is not pulled back, or the reveal would come
    // twice. Two hurries in one step act like one.
    struct Case {
        int32_t timer;
        bool reveal_now;
        int32_t after;
        bool reveal_next;
    };
    for (const Case c : {Case{0, false, 141, true}, Case{140, false, 141, true},
                         Case{141, true, 142, false}, Case{150, false, 151, false}}) {
        SCOPED_TRACE(c.timer);
        GameFlow flow = level_complete_flow(Profile{}, 1, 2, c.timer);
        EXPECT_EQ(level_complete_tick(flow, {E::Hurry, E::Hurry}), c.reveal_now);
        EXPECT_EQ(std::get<LevelCompleteState>(flow.screen).timer, c.after);
        EXPECT_EQ(level_complete_tick(flow, {}), c.reveal_next);
    }
}

TEST(LevelComplete, ContinueFrom171StartsTheNextLevelWithTheRecordsGenerators) {
    using E = LevelCompleteEvent;
    // The record's level was already finished when the screen opened, so the profile names the
    // level to play next. With two found pets the continue leads straight to a board.
    Profile p = with_found({0, 1});
    p.level = 3;
    GameFlow flow = level_complete_flow(p, 31, 32, 170);
    flow.faders[kMusic] = Fader{0.5, 0.25, 49, 4, true, false};

    // At 170 the continue is ignored: the step draws and advances as usual.
    EXPECT_FALSE(level_complete_tick(flow, {E::Continue}));
    ASSERT_EQ(flow.mode, FlowMode::LevelComplete);
    // A copy, because the next tick replaces the screen. It holds the generators after the draws
    // of the step at 170, and the new board must start from exactly these, so the step that takes
    // the continue draws nothing.
    const auto rec = std::get<LevelCompleteState>(flow.screen);
    EXPECT_EQ(rec.timer, 171);
    EXPECT_EQ(flow.faders[kMusic].gain, 0.75);

    // At 171 it is taken, even behind a hurry and as any value but hurry.
    EXPECT_FALSE(level_complete_tick(flow, {E::Hurry, static_cast<E>(7)}));
    ASSERT_EQ(flow.mode, FlowMode::Playing);
    EXPECT_EQ(std::get<Board>(flow.screen), board_new(rec.rng_a, rec.rng_b, 1, 3, {0, 1}));
    // start_board's music, not advanced in this step.
    EXPECT_EQ(flow.faders[kMusic], (Fader{0.0, 1.0, 0, 5, true, false}));
}

// The profile stands at 1-6, past the last preview level, so no board or selection follows even
// with five found pets. The faders and the profile must come through unchanged, which also means
// that this step does not advance the music.
TEST(LevelComplete, ContinuePastThePreviewEndsOnThePreviewScreen) {
    Profile p = with_found({0, 1, 2, 3, 4});
    p.level = 6;
    GameFlow flow = level_complete_flow(p, 1, 2, 300);
    const Faders faders = flow.faders;
    EXPECT_FALSE(level_complete_tick(flow, {LevelCompleteEvent::Continue}));
    EXPECT_EQ(flow.mode, FlowMode::PreviewEnd);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(flow.screen));
    EXPECT_EQ(flow.faders, faders);
    EXPECT_EQ(flow.progress, p);
}

// The call must leave the flow as it is: no draw, no timer and no advance of the faders.
TEST(LevelComplete, DoesNothingInOtherModes) {
    GameFlow flow = new_game_flow(Profile{});
    const GameFlow before = flow;
    EXPECT_FALSE(level_complete_tick(flow, {LevelCompleteEvent::Hurry}));
    EXPECT_EQ(flow, before);
}

// ---------------------------------------------------------------------------
// The pet selection

TEST(PetSelect, ChoosesUpToTheLimitAmongFoundPets) {
    // The first call fills the three places with slots 0, 1 and 2, so slot 3 is refused.
    PetSelectState s = five_found_selection();
    Profile p;
    using K = PetSelectKind;
    EXPECT_EQ(pet_select_step(s,
                              {ev(K::Toggle, 0), ev(K::Toggle, 1), ev(K::Toggle, 2),
                               ev(K::Toggle, 3)},
                              p),
              PetSelectResult::Stay);
    EXPECT_EQ(s.chosen_count, 3);
    EXPECT_FALSE(s.chosen[3]);  // the fourth waits for a free place

    // Events act in list order: dropping slot 1 frees a place, 3 - 1 = 2, and slot 3 then takes
    // it. In the other order slot 3 would be refused again.
    EXPECT_EQ(pet_select_step(s, {ev(K::Toggle, 1), ev(K::Toggle, 3)}, p), PetSelectResult::Stay);
    EXPECT_EQ(s.chosen_count, 3);
    EXPECT_FALSE(s.chosen[1]);
    EXPECT_TRUE(s.chosen[3]);

    // At the limit, on slots without a found pet and outside the grid nothing
    // happens but the step count.
    PetSelectState want = s;
    want.steps += 1;
    EXPECT_EQ(pet_select_step(s,
                              {ev(K::Toggle, 1), ev(K::Toggle, 7), ev(K::Toggle, -1),
                               ev(K::Toggle, 24), ev(K::Toggle, INT_MIN), ev(K::Enter, 30),
                               ev(K::Leave, -5), ev(K::Enter, 9), ev(K::Leave, 9)},
                              p),
              PetSelectResult::Stay);
    EXPECT_EQ(s, want);
    EXPECT_EQ(p, Profile{});  // the Profile changes only at a continue
}

TEST(PetSelect, ContinueWithFewerPetsAsksFirst) {
    using K = PetSelectKind;
    PetSelectState s = five_found_selection();
    Profile p;
    // Two of three places are used, so Continue opens the confirm dialog instead of starting. The
    // choice is copied to the profile at that moment, before the question is answered.
    EXPECT_EQ(pet_select_step(s, {ev(K::Toggle, 2), ev(K::Toggle, 4), ev(K::Continue)}, p),
              PetSelectResult::Stay);
    EXPECT_TRUE(s.confirm_open);
    EXPECT_TRUE(p.chosen[2] && p.chosen[4]);

    // While the dialog is open only yes and no count.
    EXPECT_EQ(pet_select_step(s, {ev(K::Toggle, 0), ev(K::BackToMenu), ev(K::Continue)}, p),
              PetSelectResult::Stay);
    EXPECT_EQ(s.chosen_count, 2);
    EXPECT_TRUE(s.confirm_open);

    // No closes the dialog within the step, so the toggle behind it in the same list already
    // counts and brings the choice to three.
    EXPECT_EQ(pet_select_step(s, {ev(K::No), ev(K::Toggle, 0)}, p), PetSelectResult::Stay);
    EXPECT_FALSE(s.confirm_open);
    EXPECT_EQ(s.chosen_count, 3);
    EXPECT_FALSE(p.chosen[0]);  // not yet confirmed

    PetSelectState asked = five_found_selection();
    Profile q;
    EXPECT_EQ(pet_select_step(asked, {ev(K::Toggle, 1), ev(K::Continue)}, q),
              PetSelectResult::Stay);
    // Read before the final call, because a step that ends the screen returns before it raises the
    // count.
    const int32_t steps = asked.steps;
    EXPECT_EQ(pet_select_step(asked, {ev(K::Yes), ev(K::Toggle, 3)}, q),
              PetSelectResult::StartBoard);
    EXPECT_FALSE(asked.confirm_open);
    EXPECT_FALSE(asked.chosen[3]);  // events after the result are not taken
    EXPECT_EQ(asked.steps, steps);
    EXPECT_EQ(chosen_pet_ids(q, 0, 24), std::vector<PetId>{1});
}

// A full choice needs no question, so Continue starts the board at once. The toggle behind it is
// not taken: pet 0 stays in the profile and the step count stays 0.
TEST(PetSelect, ContinueWithThreeStartsAtOnceAndTheMenuLeaves) {
    using K = PetSelectKind;
    PetSelectState s = five_found_selection();
    Profile p;
    EXPECT_EQ(pet_select_step(s,
                              {ev(K::Toggle, 0), ev(K::Toggle, 3), ev(K::Toggle, 4),
                               ev(K::Continue), ev(K::Toggle, 0)},
                              p),
              PetSelectResult::StartBoard);
    EXPECT_EQ(chosen_pet_ids(p, 0, 24), (std::vector<PetId>{0, 3, 4}));
    EXPECT_EQ(s.steps, 0);

    // Leaving for the menu ends the step in the same way, so the toggle of slot 1 after it has no
    // effect.
    PetSelectState m = five_found_selection();
    EXPECT_EQ(pet_select_step(m, {ev(K::Toggle, 0), ev(K::BackToMenu), ev(K::Toggle, 1)}, p),
              PetSelectResult::ToTitle);
    EXPECT_FALSE(m.chosen[1]);
}

TEST(PetSelect, EventsWithoutASlotActWhateverTheSlotNumberHolds) {
    // Only enter, leave and toggle carry a slot; the others must always act or
    // the screen could not be left.
    using K = PetSelectKind;
    // Values just below and just above the grid, and two far outside it. A range check applied to
    // all kinds alike would swallow the continue, the answers and the way back to the menu.
    for (int32_t slot : {-1, 24, 1000, INT_MIN}) {
        SCOPED_TRACE(slot);
        PetSelectState s = five_found_selection();
        Profile p;
        EXPECT_EQ(pet_select_step(s, {ev(K::Continue, slot)}, p), PetSelectResult::Stay);
        EXPECT_TRUE(s.confirm_open);
        EXPECT_EQ(pet_select_step(s, {ev(K::No, slot)}, p), PetSelectResult::Stay);
        EXPECT_FALSE(s.confirm_open);
        // Both events act within one step: Continue opens the dialog and Yes, taken next, finds it
        // open.
        EXPECT_EQ(pet_select_step(s, {ev(K::Continue, slot), ev(K::Yes, slot)}, p),
                  PetSelectResult::StartBoard);
        PetSelectState m = five_found_selection();
        EXPECT_EQ(pet_select_step(m, {ev(K::BackToMenu, slot)}, p), PetSelectResult::ToTitle);
    }
}

TEST(PetSelect, HighlightFadesSevenStepsAfterLeavingAnUnchosenSlot) {
    using K = PetSelectKind;
    PetSelectState s = five_found_selection();
    Profile p;
    (void)pet_select_step(s, {ev(K::Enter, 2)}, p);
    EXPECT_EQ(s.hovered, 2);
    (void)pet_select_step(s, {ev(K::Leave, 2)}, p);
    EXPECT_EQ(s.highlight, 6);  // set to 7, lowered at the end of the step
    // The step that handled the leave counts as the first, with the highlight at 6. Six more bring
    // it to 0, and only then is the hovered slot cleared, which makes seven.
    int hovered_steps = 1;
    // The bound of 20 ends the loop if the slot is never released; the count check after it then
    // fails instead of the test hanging.
    while (s.hovered != -1 && hovered_steps < 20) {
        (void)pet_select_step(s, {}, p);
        ++hovered_steps;
    }
    EXPECT_EQ(hovered_steps, 7);
    EXPECT_EQ(s.highlight, 0);

    // Entering a slot again stops the fade; leaving a chosen slot starts none.
    (void)pet_select_step(s, {ev(K::Enter, 1), ev(K::Leave, 1), ev(K::Enter, 3)}, p);
    EXPECT_EQ(s.hovered, 3);
    EXPECT_EQ(s.highlight, 0);
    (void)pet_select_step(s, {ev(K::Toggle, 3), ev(K::Leave, 3)}, p);
    EXPECT_EQ(s.hovered, 3);
    EXPECT_EQ(s.highlight, 0);
}

// Five found pets open the selection. A step that stays on the screen advances the faders, but one
// that leaves it must not, so the music it starts is still at gain 0 afterwards.
TEST(PetSelect, InputStartsTheBoardOrReturnsWithoutAdvancingTheFaders) {
    using K = PetSelectKind;
    const Profile p = with_found({0, 1, 2, 3, 4});
    GameFlow flow = game_flow_at_level(p, mt_seed(41), mt_seed(42));
    ASSERT_EQ(flow.mode, FlowMode::PetSelect);
    // Set to fade so that an advance is visible: 0.25 after one step, while a channel that was
    // only silenced keeps its step of -0.25.
    flow.faders[kAlien] = Fader{0.5, -0.25, 0, 0, true, true};

    pet_select_input(flow, {ev(K::Toggle, 4), ev(K::Toggle, 1)});
    EXPECT_EQ(flow.faders[kAlien].gain, 0.25);  // a staying step advances
    EXPECT_EQ(flow.mode, FlowMode::PetSelect);

    // A copy, so leaving for the menu and starting the board are both tried from the same two
    // choices.
    GameFlow back = flow;
    pet_select_input(back, {ev(K::BackToMenu)});
    EXPECT_EQ(back.mode, FlowMode::Title);
    EXPECT_EQ(back.faders[kMusic].gain, 0.0);
    EXPECT_EQ(back.faders[kAlien], (Fader{0.0, -0.25, 0, 0, false, true}));

    // Slots 4 and 1 were chosen in the earlier call, so slot 0 fills the third place and Continue
    // starts without asking. The board gets the pets in ascending order, and its generators are
    // still at their seeds after the selection.
    pet_select_input(flow, {ev(K::Toggle, 0), ev(K::Continue)});
    ASSERT_EQ(flow.mode, FlowMode::Playing);
    EXPECT_EQ(std::get<Board>(flow.screen), board_new(mt_seed(41), mt_seed(42), 1, 1, {0, 1, 4}));
    EXPECT_EQ(flow.faders[kMusic].gain, 0.0);
    EXPECT_EQ(flow.faders[kMusic].step, 1.0);
    EXPECT_EQ(flow.faders[kAlien].gain, 0.0);
}

// Sweeps the pixels of the screen with a small margin around it. Each hit must lie inside the box
// of its slot, and each slot must be hit exactly as often as its box has pixels; together this
// proves full coverage without overlap.
TEST(PetSelect, HitTestCoversEachSlotBoxWithItsEdges) {
    struct Box {
        int32_t left, top;
    };
    std::array<Box, PET_COUNT> boxes{};
    const int32_t columns[4] = {25, 119, 425, 519};
    // Slots 0 to 19 fill four columns of five from top to bottom. Slot 7 is in column 7 / 5 = 1
    // and row 7 % 5 = 2, so its corner is at 119, 41 + 166 = 207. Rows touch, since the pitch
    // equals the height of 83, while the 90 pixel wide columns leave gaps.
    for (int32_t s = 0; s < 20; ++s) boxes[static_cast<size_t>(s)] = {columns[s / 5], 41 + 83 * (s % 5)};
    boxes[20] = {226, 290};
    boxes[21] = {226, 373};
    boxes[22] = {323, 290};
    boxes[23] = {323, 373};

    // The extra last entry counts the misses, which report PET_COUNT as their slot.
    std::array<int32_t, PET_COUNT + 1> hits{};
    for (int32_t y = -2; y < 482; ++y) {
        for (int32_t x = -2; x < 642; ++x) {
            const PetSlotHit h = pet_select_hit_test(x, y);
            EXPECT_EQ(h.hit, h.slot != PET_COUNT);
            // Stops before the slot is used as an index: a value outside 0 to PET_COUNT would
            // reach past the arrays.
            if (h.slot < 0 || h.slot > PET_COUNT) {
                ADD_FAILURE() << "slot " << h.slot;
                return;
            }
            ++hits[static_cast<size_t>(h.slot)];
            if (h.hit) {
                const Box& b = boxes[static_cast<size_t>(h.slot)];
                EXPECT_TRUE(x >= b.left && x <= b.left + 89 && y >= b.top && y <= b.top + 82)
                    << x << "," << y << " in slot " << h.slot;
            }
        }
    }
    // Both edges belong to the box, so it is 90 by 83 pixels: left to left + 89 and top to top +
    // 82.
    for (size_t s = 0; s < PET_COUNT; ++s) EXPECT_EQ(hits[s], 90 * 83) << "slot " << s;

    EXPECT_EQ(pet_select_hit_test(114, 123), (PetSlotHit{true, 0}));  // right and bottom edge
    EXPECT_EQ(pet_select_hit_test(114, 124), (PetSlotHit{true, 1}));
    EXPECT_EQ(pet_select_hit_test(412, 455), (PetSlotHit{true, 23}));
    EXPECT_EQ(pet_select_hit_test(226, 289), (PetSlotHit{false, 24}));
    // The most extreme coordinates must miss as well. A difference such as INT_MIN - 25 does not
    // fit in int32_t, so it must not decide the result.
    EXPECT_EQ(pet_select_hit_test(INT_MIN, INT_MAX), (PetSlotHit{false, 24}));
}

// The number is the limit minus the chosen count, with the singular for exactly 1. At 0 there is
// no label, and neither is there for a negative difference such as 1 - 2.
TEST(PetSelect, MorePetsLabel) {
    struct Case {
        int32_t limit, chosen;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {3, 0, "Choose 3 more pets"}, {3, 1, "Choose 2 more pets"}, {3, 2, "Choose 1 more pet"},
        {3, 3, std::nullopt},         {1, 2, std::nullopt},         {4, 0, "Choose 4 more pets"},
    };
    for (const Case& c : cases) {
        PetSelectState s;
        s.choice_limit = c.limit;
        s.chosen_count = c.chosen;
        EXPECT_EQ(more_pets_label(s), c.label) << c.limit << " " << c.chosen;
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The Playing mode's step

InputEvent dismiss() { return InputEvent{.tag = InputTag::Dismiss}; }
InputEvent shop_key(ShopItem item) { return InputEvent{.tag = InputTag::ShopKey, .payload = item}; }

// The profile must lead straight to a board. More than three found pets would open the selection
// on tanks other than 5, and the std::get<Board> calls in the tests would throw.
GameFlow playing_flow(const Profile& p = Profile{}) {
    return game_flow_at_level(p, mt_seed(51), mt_seed(52));
}

// The board after one step of its own with these events.
Board stepped(Board board, const std::vector<InputEvent>& events) {
    // Works on its own copy, so the flow's board is left for the real step. Input goes in before
    // the tick, the order in which board_step must do it for the results to match.
    board_input(board, events);
    board_tick(board);
    return board;
}

TEST(BoardStep, StepsTheBoardOnceAndAdvancesTheFaders) {
    GameFlow flow = playing_flow();
    const Board want = stepped(std::get<Board>(flow.screen), {});
    board_step(flow, {});
    EXPECT_EQ(std::get<Board>(flow.screen), want);
    EXPECT_EQ(std::get<Board>(flow.screen).ticks_done, 1);
    // One advance takes the gain from 0 to exactly 1, which keeps the step of 1. The count stays
    // at 2, because advancing is not a change of music.
    EXPECT_EQ(flow.faders[kMusic], (Fader{1.0, 1.0, 0, 2, true, false}));
}

TEST(BoardStep, AnOpenDialogHoldsTheBoardAndTheFaders) {
    for (Overlay overlay : {Overlay::Options, Overlay::LeaveGame}) {
        GameFlow flow = playing_flow();
        // One normal step first, so the held state is a board that has already moved, not a fresh
        // one.
        board_step(flow, {});
        // A held step must not clear or repeat the sounds of the step before it, so this request
        // has to be there unchanged afterwards.
        std::get<Board>(flow.screen).sounds.push_back(SoundRequest{1.0, 11});  // of the last step
        flow.overlay = overlay;
        const GameFlow before = flow;
        board_step(flow, {InputEvent{.tag = InputTag::Press, .x = 300, .y = 300}, dismiss()});
        EXPECT_EQ(flow, before);
    }
}

TEST(BoardStep, GameOverReturnsToTheTitleAtADismissFrom30Ticks) {
    // Leaving needs both a dismiss and at least 30 ticks: 29 with a dismiss stays, and so do 200
    // without one.
    struct Case {
        int32_t state_ticks;
        bool with_dismiss;
        bool to_title;
    };
    for (const Case c : {Case{30, true, true}, Case{29, true, false}, Case{200, false, false}}) {
        SCOPED_TRACE(c.state_ticks);
        GameFlow flow = playing_flow();
        Board& board = std::get<Board>(flow.screen);
        board.level_state = LevelState::GameOver;
        board.stopped = true;
        board.state_ticks = c.state_ticks;
        flow.faders[kAlien] = Fader{0.5, 0.25, 1, 1, true, false};
        std::vector<InputEvent> events{shop_key(ITEM_SMALL_FISH)};
        if (c.with_dismiss) events.push_back(dismiss());
        // Computed before the step, because board refers into the flow's screen and the change to
        // the title destroys that board.
        const Board want = stepped(board, events);

        board_step(flow, events);
        if (c.to_title) {
            EXPECT_EQ(flow.mode, FlowMode::Title);
            EXPECT_TRUE(std::holds_alternative<std::monostate>(flow.screen));
            // The title music without an advance.
            EXPECT_EQ(flow.faders[kMusic], (Fader{0.0, 1.0, 45, 3, true, false}));
            // Silencing stops the channel and zeroes the gain but keeps the step of 0.25. With an
            // advance the gain would be 0.25.
            EXPECT_EQ(flow.faders[kAlien], (Fader{0.0, 0.25, 1, 1, false, false}));
        } else {
            ASSERT_EQ(flow.mode, FlowMode::Playing);
            EXPECT_EQ(std::get<Board>(flow.screen), want);
            EXPECT_EQ(flow.faders[kAlien].gain, 0.75);
        }
    }
}

TEST(BoardStep, TheTicksMusicCueChangesTheFadersBeforeTheAdvance) {
    Profile p;
    p.level = 3;
    GameFlow flow = playing_flow(p);
    // The first step brings the tank music to exactly 1 with its step of 1 still set. The second
    // would pass 1, so the gain is held and the step becomes 0.
    board_step(flow, {});
    board_step(flow, {});  // the tank music is at full volume
    std::get<Board>(flow.screen).attack_countdown = 276;  // the warning comes in this tick

    board_step(flow, {});
    ASSERT_EQ(std::get<Board>(flow.screen).music_cue, MusicCue::AlienWarning);
    // The cue sets the gain to 0 and the advance in the same step adds 0.002. The opposite order
    // would leave 0 here and keep the tank music at 1.
    EXPECT_EQ(flow.faders[kAlien], (Fader{0.002, 0.002, 0, 2, true, false}));
    EXPECT_EQ(flow.faders[kMusic], (Fader{1.0 - 0.008, -0.008, 0, 2, true, false}));

    std::get<Board>(flow.screen).attack_countdown = 2;  // the attack music in this tick
    board_step(flow, {});
    ASSERT_EQ(std::get<Board>(flow.screen).music_cue, MusicCue::AttackBegins);
    // The attack sets full volume with a step of 0, so the advance leaves it there. It adds one
    // change to the two of the warning.
    EXPECT_EQ(flow.faders[kAlien], (Fader{1.0, 0.0, 1, 3, true, false}));
}

TEST(BoardStep, TheLastEggPieceEndsTheLevelInTheSameStep) {
    Profile p = with_found({0});
    p.level = 2;
    GameFlow flow = playing_flow(p);
    Board& board = std::get<Board>(flow.screen);
    // Enough money, three pieces already owned and the shop item shown, so one purchase brings the
    // fourth and last piece.
    board.money = 10000;
    board.egg_pieces = 3;
    board.shop_bar.shown[ITEM_EGG_PIECE] = true;
    // Channels that the advance silences for good before the switch.
    for (size_t i = 0; i < 4; ++i) flow.faders[i] = Fader{0.1, -0.25, 9, 4, true, false};
    const std::vector<InputEvent> events{shop_key(ITEM_EGG_PIECE)};
    // Runs the purchase on a copy to get the generators as they stand after the final tick, since
    // the level-complete record takes them over. The assertion after it makes sure that the setup
    // really completes the level.
    const Board last = stepped(board, events);
    ASSERT_TRUE(last.complete);
    const uint32_t changes = flow.faders[kMusic].changes;

    board_step(flow, events);
    ASSERT_EQ(flow.mode, FlowMode::LevelComplete);
    LevelCompleteState want;
    want.rng_a = last.rng_a;
    want.rng_b = last.rng_b;
    // Finishing tank 1 level 2 finds pet 1, and the timer and picks of the new record are still at
    // their defaults.
    want.pet = 1;
    EXPECT_EQ(std::get<LevelCompleteState>(flow.screen), want);
    EXPECT_EQ(flow.progress.level, 3);
    EXPECT_EQ(found_pet_ids(flow.progress, 0, 24), (std::vector<PetId>{0, 1}));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(flow.faders[i], (Fader{0.0, 0.0, 9, 4, false, false}));  // advanced, then silenced
    }
    EXPECT_EQ(flow.faders[kMusic], (Fader{1.0, 0.0, 49, changes + 1, true, false}));
}

// ---------------------------------------------------------------------------
// The fixed step of the whole flow

TEST(FlowStep, OverlayEventsComeFirstAndTheHeldBoardDropsItsInput) {
    // Overlay events are handled before the board steps, so opening the options holds the board in
    // that same step. The shop key queued with it is thrown away, not saved for when the dialog
    // closes.
    GameFlow flow = playing_flow();
    const GameFlow start = flow;
    FlowEvents q;
    q.input_events = {shop_key(ITEM_SMALL_FISH)};
    q.overlay_events = {OverlayEvent::OpenOptions};
    auto rng = mt_seed(9);
    EXPECT_EQ(game_flow_step(flow, q, rng), FlowStepOutcome{});
    EXPECT_EQ(flow.overlay, Overlay::Options);
    EXPECT_EQ(flow.screen, start.screen);
    EXPECT_EQ(flow.faders, start.faders);
    EXPECT_EQ(q, FlowEvents{});

    // OK closes the dialog before the board steps with this step's input.
    q.overlay_events = {OverlayEvent::Ok};
    q.input_events = {shop_key(ITEM_SMALL_FISH)};
    // Taken before the call, because the step empties the queue that it reads from.
    const Board want = stepped(std::get<Board>(flow.screen), q.input_events);
    (void)game_flow_step(flow, q, rng);
    EXPECT_EQ(flow.overlay, Overlay::Hidden);
    EXPECT_EQ(std::get<Board>(flow.screen), want);
    // Steps on the board draw from the board's own generators; the application's generator stays
    // where it was.
    EXPECT_EQ(rng, mt_seed(9));
}

TEST(FlowStep, QueuesOfOtherModesAreDroppedOrKept) {
    const std::vector<PetSelectEvent> pet_events{ev(PetSelectKind::Toggle, 0)};
    const std::vector<TitleEvent> title_events{TitleEvent::Quit};
    {  // on the board: title and pet-selection events wait for their screens
        GameFlow flow = playing_flow();
        FlowEvents q;
        // Dropped here, since a Continue kept in the queue would still be waiting at the next
        // level-complete screen.
        q.level_complete_events = {LevelCompleteEvent::Continue};
        q.pet_select_events = pet_events;
        q.title_events = title_events;
        auto rng = mt_seed(9);
        (void)game_flow_step(flow, q, rng);
        EXPECT_TRUE(q.level_complete_events.empty());
        EXPECT_EQ(q.pet_select_events, pet_events);
        EXPECT_EQ(q.title_events, title_events);
    }
    {  // on the title screen the board's and level-complete events are dropped
        GameFlow flow = new_game_flow(Profile{});
        FlowEvents q;
        q.input_events = {shop_key(ITEM_SMALL_FISH)};
        q.level_complete_events = {LevelCompleteEvent::Hurry};
        q.pet_select_events = pet_events;
        // The title's own queue is used up: the quit dialog opens and the event is gone, while the
        // pet-selection events stay queued.
        q.title_events = title_events;
        auto rng = mt_seed(9);
        (void)game_flow_step(flow, q, rng);
        EXPECT_TRUE(flow.quit_dialog);
        EXPECT_TRUE(q.input_events.empty());
        EXPECT_TRUE(q.level_complete_events.empty());
        EXPECT_TRUE(q.title_events.empty());
        EXPECT_EQ(q.pet_select_events, pet_events);
    }
}

TEST(FlowStep, ANewGameDrawsOnceOnTheApplicationsGenerator) {
    GameFlow flow = new_game_flow(Profile{});
    FlowEvents q;
    q.title_events = {TitleEvent::StartAdventure};
    auto rng = mt_seed(77);
    auto after = rng;
    // Draws from the copy exactly as the step must draw from rng. The number seeds the board's
    // first generator, and the copy, now one draw further, is the second. The draw has to come
    // before the comparisons that use it.
    const auto first = mt_seed(vexo::mt_next(after));
    EXPECT_EQ(game_flow_step(flow, q, rng), FlowStepOutcome{});
    EXPECT_EQ(rng, after);
    ASSERT_EQ(flow.mode, FlowMode::Playing);
    EXPECT_EQ(std::get<Board>(flow.screen), board_new(first, after, 1, 1, {}));
}

// Each outcome flag belongs to a single step. A confirmed quit draws nothing from the
// application's generator, and the reveal sound is asked for at timer 141 but not in the step
// after it.
TEST(FlowStep, QuitAndRevealOutcomes) {
    GameFlow flow = new_game_flow(Profile{});
    FlowEvents q;
    q.title_events = {TitleEvent::Quit, TitleEvent::QuitConfirmed};
    auto rng = mt_seed(77);
    EXPECT_EQ(game_flow_step(flow, q, rng), (FlowStepOutcome{.quit = true}));
    EXPECT_EQ(rng, mt_seed(77));

    // The first step emptied the queues, so the same object serves here as a step without events.
    GameFlow done = level_complete_flow(Profile{}, 1, 2, 141);
    EXPECT_EQ(game_flow_step(done, q, rng), (FlowStepOutcome{.reveal_sound = true}));
    EXPECT_EQ(game_flow_step(done, q, rng), FlowStepOutcome{});
}

}  // namespace
