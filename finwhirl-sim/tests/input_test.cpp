/*
 * Checks what player input does to a board: events go through board_input, while presses, the
 * chooser and food drops are also called directly. The helpers build a board without fish and
 * place objects with position and box in agreement. Many tests copy the generator or the whole
 * board before the call and compare afterwards, so an extra draw or a stray change is a failure.
 * The press tests show an order of precedence: the shop bar first, pearls before coins, coins
 * before a pet, and food when nothing else claims the press.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "coins.hpp"
#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace {

using finwhirl::Alien;
using finwhirl::Board;
using finwhirl::board_input;
using finwhirl::board_new;
using finwhirl::board_press;
using finwhirl::Coin;
using finwhirl::Creature;
using finwhirl::FoodPellet;
using finwhirl::InputEvent;
using finwhirl::InputTag;
using finwhirl::LevelState;
using finwhirl::MusicCue;
using finwhirl::Particle;
using finwhirl::Pet;
using finwhirl::Projectile;
using finwhirl::SoundId;
using finwhirl::SoundRequest;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;

InputEvent press(int32_t x, int32_t y) { return {InputTag::Press, 0, x, y}; }
InputEvent alt_press(int32_t x, int32_t y) { return {InputTag::AltPress, 0, x, y}; }
InputEvent release(int32_t x, int32_t y) { return {InputTag::Release, 0, x, y}; }
InputEvent dismiss() { return {InputTag::Dismiss, 0, 0, 0}; }
InputEvent shop_key(uint8_t item) { return {InputTag::ShopKey, item, 0, 0}; }
InputEvent pause(uint8_t flag) { return {InputTag::Pause, flag, 0, 0}; }

// A running board of tank 1 level 3 without fish, far enough into the level
// that every sound guard is open.
Board quiet_board(uint32_t seed = 5, uint32_t tank = 1, uint32_t level = 3) {
    Board b = board_new(mt_seed(seed), mt_seed(seed + 100), tank, level, {});
    b.guppies.clear();
    b.tick = 100;
    // Sounds left over from creating the board would break the tests that compare the full sound
    // list, and a running hint_line.timer would hold back the refusal hints checked in the
    // DropFood tests.
    b.sounds.clear();
    b.hint_line.timer = 0;
    return b;
}

Creature fish_at(int32_t x, int32_t y) {
    Creature c;
    c.x = x;
    c.y = y;
    c.box_x = x;
    c.box_y = y;
    return c;
}

Creature pet_at(uint8_t kind, int32_t x, int32_t y) {
    Creature c = fish_at(x, y);
    c.kind = kind;
    c.tutorial = 0;
    return c;
}

using finwhirl::testing::coin_at;

Alien alien_at(int32_t kind, int32_t x, int32_t y) {
    Alien a;
    a.kind = kind;
    a.x = x;
    a.y = y;
    a.box_x = x;
    a.box_y = y;
    return a;
}

Projectile missile_at(int32_t x, int32_t y, int32_t launch) {
    Projectile p;
    p.x = x;
    p.y = y;
    p.box_x = x;
    p.box_y = y;
    // A count above 0 means the missile is not launched yet: it already counts as an attack, but a
    // shot passes it by. At zero or below it can be shot down.
    p.launch = launch;
    p.kind = finwhirl::PROJECTILE_MISSILE;
    return p;
}

std::vector<SoundRequest> sounds(std::initializer_list<SoundId> ids) {
    std::vector<SoundRequest> out;
    for (SoundId id : ids) out.push_back(SoundRequest{1.0, id});
    return out;
}

// The pellet a player's drop makes at (x, y) after draw `r`.
FoodPellet player_pellet(int32_t x, int32_t y, uint32_t r, int32_t quality, int32_t delay) {
    // x and y are the pellet's corner, so callers pass the press minus 10 on both axes. Of r just
    // the lowest bit counts, giving 3 or 4 animation frames.
    FoodPellet p;
    p.x = x;
    p.y = y;
    p.vx = -3.0;
    p.vy = -2.0;
    p.anim_frames = 3 + static_cast<int32_t>(r & 1u);
    p.quality = quality;
    p.edible_delay = delay;
    p.box_x = x;
    p.box_y = y;
    return p;
}

Coin recharging_text(int32_t x, int32_t y) {
    Coin t;
    t.text = finwhirl::MSG_RECHARGING;
    t.x = x;
    t.y = y;
    t.factor = 1.5;
    t.kind = 16;
    t.multiplier = 1;
    t.variant = 2;
    t.box_x = x;
    t.box_y = y;
    return t;
}

// A generator whose first draw is odd (or even) and whose second, reduced
// modulo 10, is (or is not) 0.
vexo::MersenneTwister shot_generator(bool odd, bool ricochet) {
    // There is no upper bound: the search runs until a seed fits. About one seed in twenty has the
    // wanted parity together with a ricochet, so it ends quickly.
    for (uint32_t seed = 1;; ++seed) {
        const auto d = raw_draws(mt_seed(seed), 2);
        if (((d[0] & 1u) != 0) == odd && (d[1] % 10 == 0) == ricochet) return mt_seed(seed);
    }
}

// Two events are equal when their tags match and so do the fields that matter for that tag: the
// position for presses and releases, the payload for shop keys and pauses, nothing more for a
// dismissal. Stray values in the other fields must not make events differ.
TEST(InputEvent, EqualityFollowsTheTag) {
    struct Case {
        InputEvent a, b;
        bool equal;
    } cases[] = {
        {press(1, 2), press(1, 2), true},
        {press(1, 2), press(1, 3), false},
        {press(1, 2), {InputTag::Press, 9, 1, 2}, true},  // a press has no payload
        {press(1, 2), alt_press(1, 2), false},
        {release(4, 4), release(5, 4), false},
        {{InputTag::AltRelease, 0, 7, 7}, {InputTag::AltRelease, 3, 7, 7}, true},
        {dismiss(), {InputTag::Dismiss, 8, 100, -4}, true},
        {shop_key(3), {InputTag::ShopKey, 3, 50, 60}, true},
        {shop_key(3), shop_key(4), false},
        {pause(1), {InputTag::Pause, 1, 9, 9}, true},
        {pause(1), pause(0), false},
        {pause(1), shop_key(1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << static_cast<int>(c.a.tag) << " " << static_cast<int>(c.b.tag);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
    const std::vector<InputEvent> step{press(5, 5), {InputTag::Dismiss, 7, 1, 1}};
    EXPECT_TRUE(finwhirl::trigger_matches(step, dismiss()));
    EXPECT_TRUE(finwhirl::trigger_matches(step, press(5, 5)));
    EXPECT_FALSE(finwhirl::trigger_matches(step, press(5, 6)));
    EXPECT_FALSE(finwhirl::trigger_matches({}, dismiss()));
}

TEST(BoardInput, StartsTheStepWithNoSoundsAndNoMusicCue) {
    Board b = quiet_board();
    b.sounds = sounds({11, 12});
    b.music_cue = MusicCue::AttackBegins;
    board_input(b, {});
    EXPECT_TRUE(b.sounds.empty());
    EXPECT_EQ(b.music_cue, MusicCue::None);

    board_input(b, {alt_press(300, 300), alt_press(300, 40)});  // below the bar taps the glass
    EXPECT_EQ(b.sounds, sounds({42}));
}

// Food and the glass tap need a board that is running and not paused. Buying and pausing need just
// the running level state, so a purchase goes through on a paused board. With the FirstDanger
// dialog up, none of the four events has an effect.
TEST(BoardInput, EventsThatNeedARunningBoard) {
    struct State {
        LevelState state;
        bool paused;
    };
    const State states[] = {{LevelState::Running, false},
                            {LevelState::Running, true},
                            {LevelState::FirstDanger, false}};
    for (const State& s : states) {
        auto prepared = [&] {
            Board b = quiet_board();
            b.shop_bar.shown[finwhirl::ITEM_SMALL_FISH] = true;
            b.level_state = s.state;
            b.paused = s.paused;
            b.stopped = s.paused || s.state != LevelState::Running;
            return b;
        };
        const bool running = s.state == LevelState::Running;
        const bool playing = running && !s.paused;
        SCOPED_TRACE(static_cast<int>(s.state) * 10 + s.paused);

        Board b = prepared();
        board_input(b, {press(300, 300)});
        EXPECT_EQ(b.food.size(), playing ? 1u : 0u);

        b = prepared();
        board_input(b, {alt_press(300, 300)});
        EXPECT_EQ(b.sounds, playing ? sounds({42}) : sounds({}));

        b = prepared();
        board_input(b, {shop_key(finwhirl::ITEM_SMALL_FISH)});
        EXPECT_EQ(b.guppies.size(), running ? 1u : 0u);

        b = prepared();
        const bool stopped_before = b.stopped;
        board_input(b, {pause(1)});
        EXPECT_EQ(b.paused, running || s.paused);
        EXPECT_EQ(b.stopped, running || stopped_before);
    }
}

TEST(BoardInput, AltPressOnTheShopBarDoesNothing) {
    Board b = quiet_board();
    b.shop_bar.shown[finwhirl::ITEM_SMALL_FISH] = true;
    Creature pet = pet_at(16, 0, 0);
    // A transforming pet under the press is what would open the chooser if the bar let the press
    // through.
    pet.transforming = 1;
    b.swimming_pets.push_back(pet);
    board_input(b, {alt_press(40, 50)});  // inside both the slot and the pet
    EXPECT_TRUE(b.sounds.empty());
    // chooser_state is 0 while the ring is open, 1 while its close button is held and 2 when it is
    // closed.
    EXPECT_EQ(b.chooser_state, 2);
}

TEST(BoardInput, DialogsCloseFromThirtyTicksOn) {
    const LevelState states[] = {LevelState::LastFishDied, LevelState::GameOver,
                                 LevelState::FirstDanger,  LevelState::BattleTip,
                                 LevelState::Warning,      LevelState::OutOfMoney};
    for (LevelState state : states) {
        for (const InputEvent& e : {release(10, 10), dismiss()}) {
            SCOPED_TRACE(static_cast<int>(state));
            Board b = quiet_board();
            b.level_state = state;
            b.stopped = true;
            b.state_ticks = 29;
            const Board early = b;
            board_input(b, {e});
            EXPECT_EQ(b, early);  // too early: nothing at all

            b.state_ticks = 30;
            Board expect = b;
            // The same event comes twice in one step. The first closes the dialog and sets the
            // board running; the second then meets a running board and must leave it alone, so a
            // double click does not bring a second fish.
            board_input(b, {e, e});
            if (state == LevelState::GameOver) {
                EXPECT_EQ(b, expect);  // left only by the game flow
                continue;
            }
            expect.state_ticks = 0;
            expect.level_state = LevelState::Running;
            expect.stopped = false;
            if (state == LevelState::LastFishDied) finwhirl::buy_small_fish(expect);
            EXPECT_EQ(b, expect);  // one free guppy, the second event does nothing
        }
    }
}

TEST(BoardInput, PauseEndsWithTheFirstReleaseOrDismiss) {
    Board b = quiet_board();
    // Events of a step take effect one after another: the pause already stops the press behind it,
    // and further down a release ends the pause in time for the next press to drop food.
    board_input(b, {pause(1), press(300, 300)});
    EXPECT_TRUE(b.paused);
    EXPECT_TRUE(b.stopped);
    EXPECT_TRUE(b.food.empty());

    board_input(b, {release(1, 1), press(300, 300)});
    EXPECT_FALSE(b.paused);
    EXPECT_FALSE(b.stopped);
    EXPECT_EQ(b.food.size(), 1u);

    board_input(b, {pause(1), dismiss()});
    EXPECT_FALSE(b.paused);
    EXPECT_FALSE(b.stopped);
}

TEST(BoardInput, APausedDialogBoardStaysStoppedUntilThePauseEnds) {
    // A pause can only reach a board dialog through the open chooser.
    Board b = quiet_board();
    b.level_state = LevelState::FirstDanger;
    b.stopped = true;
    b.state_ticks = 40;
    b.chooser_state = 0;
    // Ending a pause must not clear stopped by itself, because the dialog also needs the board to
    // stand still.
    board_input(b, {pause(0)});
    EXPECT_TRUE(b.stopped);  // a dialog keeps the board stopped
    board_input(b, {pause(1)});
    EXPECT_TRUE(b.paused);
    b.chooser_state = 2;

    // The dialog closes first and the pause stays. It takes the second dismissal to end the pause
    // and let the board run.
    board_input(b, {dismiss()});
    EXPECT_EQ(b.level_state, LevelState::Running);
    EXPECT_TRUE(b.paused);
    EXPECT_TRUE(b.stopped);
    board_input(b, {dismiss()});
    EXPECT_FALSE(b.paused);
    EXPECT_FALSE(b.stopped);
}

// A pet with a charge of 0 or less opens the chooser and clears the selection; a positive charge
// shows a text near the pet and leaves the chooser closed. A swimming pet and a Pet record behave
// alike.
TEST(Chooser, AltPressOnATransformingPetOpensItOrShowsTheRecharge) {
    struct Case {
        bool walker;  // a Pet record instead of a swimming pet
        uint8_t kind;
        int32_t charge;
        bool guard_closed;
        std::optional<Coin> text;  // none: the chooser opens
    } cases[] = {
        {false, 16, 0, false, std::nullopt},
        {false, 16, -3, false, std::nullopt},
        {false, 16, 12, false, recharging_text(120, 190)},
        {false, 15, 1, false, recharging_text(160, 190)},
        {false, 16, 12, true, recharging_text(120, 190)},
        {true, 0, 0, false, std::nullopt},
        {true, 0, 360, false, recharging_text(120, 190)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.charge);
        Board b = quiet_board();
        b.chooser_selection = 7;
        if (c.walker) {
            Pet pet;
            pet.box_x = 100;
            pet.box_y = 200;
            pet.transforming = 1;
            pet.charge = c.charge;
            b.pets.push_back(pet);
        } else {
            Creature pet = pet_at(c.kind, 100, 200);
            pet.transforming = 1;
            pet.charge = c.charge;
            b.swimming_pets.push_back(pet);
        }
        // Set one tick back, the guard holds back sound 14, but it must not suppress the text.
        if (c.guard_closed) b.sound_guards[12] = b.tick - 1;
        board_input(b, {alt_press(170, 270)});
        if (!c.text) {
            EXPECT_EQ(b.chooser_state, 0);
            EXPECT_EQ(b.chooser_selection, -1);
            EXPECT_TRUE(b.pearls_and_texts.empty());
            EXPECT_TRUE(b.sounds.empty());
        } else {
            EXPECT_EQ(b.chooser_state, 2);
            ASSERT_EQ(b.pearls_and_texts.size(), 1u);
            // The text stands 20 right of the box's corner and 10 above it: 100 + 20 and 200 - 10
            // give (120, 190). The wide kind 15 uses 60 instead of 20, giving 160.
            EXPECT_EQ(b.pearls_and_texts[0], *c.text);
            EXPECT_EQ(b.sounds, c.guard_closed ? sounds({}) : sounds({14}));
        }
    }

    // Only the wide ZUZ answers beyond 80 pixels; a press that finds no
    // transforming pet taps the glass.
    Board b = quiet_board();
    Creature plain = pet_at(16, 100, 200);
    b.swimming_pets.push_back(plain);
    Creature wide = pet_at(15, 100, 200);
    wide.transforming = 1;
    wide.charge = 5;
    b.swimming_pets.push_back(wide);
    // The press is 250 - 100 = 150 pixels right of the corner both pets share, which the wide kind
    // 15 still covers. Later the plain pet gets transforming set as well, and the same press
    // misses it.
    board_input(b, {alt_press(250, 210)});
    EXPECT_EQ(b.pearls_and_texts.size(), 1u);
    plain.transforming = 1;
    b.swimming_pets = {plain};
    b.pearls_and_texts.clear();
    b.tick += 10;
    board_input(b, {alt_press(250, 210)});
    EXPECT_EQ(b.sounds, sounds({42}));
    EXPECT_EQ(b.chooser_state, 2);
}

// The ring has 24 cells of 50 by 50 pixels: 0 to 6 down the left side, 7 to 17 along the bottom
// and 18 to 23 up the right side. Bottom cells are 52 apart, leaving gaps of two pixels, so x 111
// is cell 7, 112 is no cell and 114 is cell 8. Cell 17 starts at 62 + 10 * 52 = 582.
TEST(Chooser, RingCellsAroundTheTank) {
    struct Case {
        int32_t x, y, cell;
    } cases[] = {
        {10, 120, 0},   {59, 169, 0},   {60, 120, -1},  {10, 170, 1},  {10, 420, 6},
        {62, 420, 7},   {111, 469, 7},  {112, 420, -1}, {114, 420, 8}, {61, 420, -1},
        {582, 420, 17}, {631, 469, 17}, {632, 420, -1}, {582, 370, 18}, {582, 120, 23},
        {582, 119, -1}, {300, 300, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finwhirl::chooser_cell_at(c.x, c.y), c.cell) << c.x << "," << c.y;
    }
}

TEST(Chooser, OnlyTheCloseButtonClosesARingWithoutOffers) {
    Board b = quiet_board();
    b.shop_bar.shown[finwhirl::ITEM_SMALL_FISH] = true;
    b.chooser_state = 0;
    b.chooser_selection = -1;

    // Pressing the close button just arms it; closing takes a release on it too. The button
    // reaches to x 369, so the release at 370 misses by one pixel and puts the ring back to open.
    board_input(b, {press(270, 30)});
    EXPECT_EQ(b.chooser_state, 1);
    board_input(b, {release(370, 30)});  // outside the button: back to open
    EXPECT_EQ(b.chooser_state, 0);

    board_input(b, {press(10, 270)});  // cell 3, not offered
    EXPECT_EQ(b.chooser_selection, -1);
    board_input(b, {release(10, 270)});
    EXPECT_EQ(b.chooser_state, 0);

    // Presses, dismissals and purchases do not reach the board.
    board_input(b, {press(300, 300), dismiss(), shop_key(finwhirl::ITEM_SMALL_FISH)});
    EXPECT_TRUE(b.food.empty());
    EXPECT_TRUE(b.guppies.empty());
    EXPECT_EQ(b.chooser_state, 0);

    board_input(b, {alt_press(369, 62), {InputTag::AltRelease, 0, 369, 62}});
    EXPECT_EQ(b.chooser_state, 2);
}

TEST(Chooser, ReleaseOnThePressedOfferedCellTransforms) {
    Board b = quiet_board();
    Creature revovo = pet_at(16, 100, 200);
    revovo.transforming = 1;
    b.swimming_pets.push_back(revovo);
    // Two neighbouring cells are offered, so the first release fails because it differs from the
    // press and not because its cell has no offer.
    b.chooser_offered[3] = true;
    b.chooser_offered[4] = true;
    b.chooser_state = 0;

    board_input(b, {press(10, 270), release(10, 320)});  // pressed 3, released on 4
    EXPECT_EQ(b.chooser_state, 0);
    EXPECT_EQ(b.chooser_selection, -1);
    EXPECT_EQ(b.swimming_pets.size(), 1u);

    // (40, 300) is still cell 3, whose square covers x 10 to 59 and y 270 to 319. Press and
    // release need the same cell, not the same point.
    board_input(b, {press(10, 270), release(40, 300)});
    EXPECT_EQ(b.chooser_state, 2);
    for (const Creature& pet : b.swimming_pets) EXPECT_NE(pet.kind, 16);  // the REVOVO gave way
    EXPECT_EQ(b.sounds, sounds({12}));

    // A pause reaches the board whatever its state while the chooser is open.
    b.chooser_state = 1;
    b.level_state = LevelState::Warning;
    b.stopped = true;
    board_input(b, {pause(1)});
    EXPECT_TRUE(b.paused);
}

TEST(Chooser, HitTestOfARelease) {
    std::array<bool, finwhirl::PET_SLOTS> offered{};
    offered[9] = true;
    struct Case {
        uint8_t state;
        int32_t selection;
        int32_t x, y;
        uint8_t result;
        uint8_t state_after;
    } cases[] = {
        {1, 9, 300, 40, 1, 0},    // close button held, released on it
        {1, 9, 166, 420, 0, 0},   // close button held, released on a cell
        {0, 9, 166, 420, 2, 0},   // cell 9 pressed and released
        {0, 9, 218, 420, 0, 0},   // released on cell 10
        {0, -1, 166, 420, 0, 0},  // nothing pressed
    };
    for (const Case& c : cases) {
        int32_t selection = c.selection;
        uint8_t state = c.state;
        const finwhirl::ChooserHit hit =
            finwhirl::chooser_hit_test(offered, selection, state, c.x, c.y);
        EXPECT_EQ(hit.result, c.result) << c.x;
        EXPECT_EQ(state, c.state_after);
        // With the close button held, the selection is left as it was; otherwise the release
        // clears it, hit or miss.
        EXPECT_EQ(selection, c.state == 1 ? c.selection : -1);
        if (c.result == 2) {
            EXPECT_EQ(hit.cell, 9);
        }
    }
}

TEST(TransformPet, WhichPetChangesAndWhatItLeavesBehind) {
    Board b = quiet_board();
    const Board empty = b;
    finwhirl::transform_pet(b, 3);
    EXPECT_EQ(b, empty);  // nobody transforms

    Creature revovo = pet_at(16, 100, 200);
    revovo.transforming = 1;
    b.swimming_pets = {pet_at(2, 0, 0), revovo};
    Board before = b;
    finwhirl::transform_pet(b, 19);  // its own PetId
    EXPECT_EQ(b, before);

    // With a charge left the change is refused here as well: the text is the one the chooser press
    // shows, and both pets stay.
    b.swimming_pets[1].charge = 4;
    b.swimming_pets[1].kind = 15;
    finwhirl::transform_pet(b, 3);
    ASSERT_EQ(b.pearls_and_texts.size(), 1u);
    EXPECT_EQ(b.pearls_and_texts[0], recharging_text(160, 190));
    EXPECT_EQ(b.swimming_pets.size(), 2u);

    struct Case {
        uint8_t kind;
        uint8_t active;
        bool singing_after;
        int32_t attractor_after;
    } cases[] = {{6, 0, false, 1}, {7, 1, true, 0}, {7, 0, true, 1}, {16, 0, true, 1}};
    // Two kinds leave an effect behind that must end with them: 6 ends the singing, and 7 turns
    // the attractor off, but just when it was active. Kind 16 touches neither.
    for (const Case& c : cases) {
        Board t = quiet_board();
        t.singing = true;
        t.attractor_on = 1;
        Creature pet = pet_at(c.kind, 100, 200);
        pet.transforming = 1;
        pet.active = c.active;
        t.swimming_pets = {pet_at(2, 0, 0), pet};
        finwhirl::transform_pet(t, 12);
        ASSERT_GE(t.swimming_pets.size(), 1u);
        EXPECT_EQ(t.swimming_pets[0].kind, 2);
        for (size_t i = 1; i < t.swimming_pets.size(); ++i) {
            EXPECT_NE(t.swimming_pets[i].kind, c.kind);  // the old pet left its list
        }
        EXPECT_EQ(t.singing, c.singing_after);
        EXPECT_EQ(t.attractor_on, c.attractor_after);
        EXPECT_EQ(t.sounds, sounds({12}));
    }

    // A walking pet transforms when no swimming pet does.
    Board w = quiet_board();
    Pet walker;
    walker.pet_id = 7;
    walker.transforming = 1;
    w.pets = {Pet{}, walker};
    finwhirl::transform_pet(w, 7);
    // Id 7 is the walker's own, so the first call keeps it; the second asks for id 0 and the
    // walker gives way.
    EXPECT_EQ(w.pets.size(), 2u);
    finwhirl::transform_pet(w, 0);
    for (const Pet& pet : w.pets) EXPECT_NE(pet.pet_id, 7);
    EXPECT_EQ(w.sounds, sounds({12}));
}

TEST(BoardPress, TheShopBarComesFirst) {
    Board b = quiet_board();
    b.shop_bar.shown[finwhirl::ITEM_SMALL_FISH] = true;
    b.coins.push_back(coin_at(1, 0, 0));
    b.aliens.push_back(alien_at(1, 0, 0));
    // Slot, coin and alien lie under the same point, but the press ends at the slot: one fish is
    // bought, taking the money from 200 to 100, no coin is collected, and no shot leaves a
    // particle.
    board_press(b, 40, 50);
    EXPECT_EQ(b.guppies.size(), 1u);
    EXPECT_EQ(b.money, 100);
    EXPECT_FALSE(b.coins[0].collected);
    EXPECT_TRUE(b.particles.empty());
}

TEST(BoardPress, CollectsTheLastCoinUnderThePoint) {
    Board b = quiet_board();
    // Coins are searched from the back of the list. The last one is already collected and is
    // passed over, so the press takes the middle one although the first, too, lies under (150,
    // 160).
    b.coins = {coin_at(4, 100.0, 100.0), coin_at(1, 130.7, 140.2), coin_at(2, 110.0, 110.0)};
    b.coins[2].collected = 1;
    const auto before = b.rng_a;
    board_press(b, 150, 160);
    EXPECT_FALSE(b.coins[0].collected);
    const Coin& c = b.coins[1];
    EXPECT_TRUE(c.collected);
    EXPECT_EQ(c.click_mark, 1);
    // The click position is the coin's own place cut to whole pixels, 130.7 to 130 and 140.2 to
    // 140, not the point of the press.
    EXPECT_EQ(c.click_x, 130);
    EXPECT_EQ(c.click_y, 140);
    ASSERT_EQ(b.sounds.size(), 1u);  // kind 1: a points sound chosen by a draw
    EXPECT_EQ(b.sounds[0].sound, 4 + (raw_draws(before, 1)[0] & 3u));
    EXPECT_EQ(b.rng_a, advanced(before, 1));
    EXPECT_TRUE(b.food.empty());
    EXPECT_EQ(b.money, 200);

    // The box is 72 wide: one pixel further is the water.
    board_press(b, 172, 100);
    EXPECT_FALSE(b.coins[0].collected);
    EXPECT_EQ(b.food.size(), 1u);
}

TEST(BoardPress, CollectsPearlsButNotTexts) {
    Board b = quiet_board();
    Pet vara;
    vara.pet_id = 1;
    Pet other;
    other.pet_id = 0;
    b.pets = {vara, other};
    Coin pearl = coin_at(15, 200.0, 200.0);
    pearl.factor = 1.0;
    Coin text = recharging_text(200, 200);
    // The text shares its place with the pearl and the coin. It must be passed over in both
    // presses, so that the second one reaches the coin beneath it.
    b.pearls_and_texts = {pearl, text};
    b.coins.push_back(coin_at(4, 200.0, 200.0));

    board_press(b, 210, 210);
    EXPECT_TRUE(b.pearls_and_texts[0].collected);
    EXPECT_EQ(b.pearls_and_texts[0].click_x, 200);
    EXPECT_FALSE(b.pearls_and_texts[1].collected);
    EXPECT_EQ(b.pets[0].pearl_taken, 1);
    EXPECT_EQ(b.pets[1].pearl_taken, 0);
    EXPECT_EQ(b.sounds, sounds({30}));
    EXPECT_FALSE(b.coins[0].collected);  // one press, one thing

    b.sounds.clear();
    board_press(b, 210, 210);
    EXPECT_TRUE(b.coins[0].collected);
    EXPECT_EQ(b.sounds, sounds({25}));
}

TEST(BoardPress, CollectsThePetsPellets) {
    Board b = quiet_board();
    FoodPellet plain = player_pellet(300, 300, 0, 0, 0);
    FoodPellet spat = plain;
    spat.origin = 2;
    b.food = {plain, spat, spat};
    const auto before = b.rng_a;
    // The point is 39 pixels into the pellets on both axes. Unlike coins, pellets are searched
    // from the front, and the plain one is skipped for want of the origin 2 that makes a pellet
    // collectable.
    board_press(b, 339, 339);
    EXPECT_FALSE(b.food[0].collected);
    EXPECT_TRUE(b.food[1].collected);  // the first one
    EXPECT_FALSE(b.food[2].collected);
    ASSERT_EQ(b.sounds.size(), 1u);
    EXPECT_EQ(b.rng_a, advanced(before, 1));
    EXPECT_EQ(b.money, 200);
}

// Kind 15 is ready once coin_timer has reached coin_interval. Two presses are counted with sound
// 41; the third turns the guppies into corpses, scatters coins and particles and sets the pet back
// to waiting. The carnivore is spared.
TEST(BoardPress, ZuzChargesTwiceThenDischargesEveryGuppy) {
    Board b = quiet_board();
    Creature zuz = pet_at(15, 100, 150);
    zuz.coin_timer = 60;
    zuz.coin_interval = 50;
    b.swimming_pets = {zuz};
    for (int i = 0; i < 23; ++i) {
        Creature f = fish_at(20 + 20 * i, 200);
        f.x += 0.75;
        f.stage = i % 3;
        f.speed = 1.8;
        f.vx = i % 2 ? 0.5 : -0.5;
        b.guppies.push_back(f);
    }
    b.guppies[0].y = 100.5;  // high up: the smaller kick
    b.guppies[1].vy = -4.0;  // already rising fast: the smaller kick
    b.carnivores.push_back(fish_at(500, 300));
    const auto fish = b.guppies;

    board_press(b, 250, 160);
    EXPECT_EQ(b.swimming_pets[0].press_count, 1);
    b.tick += 3;
    board_press(b, 250, 160);
    EXPECT_EQ(b.swimming_pets[0].press_count, 2);
    EXPECT_EQ(b.sounds, sounds({41, 41}));
    EXPECT_EQ(b.guppies.size(), 23u);

    b.sounds.clear();
    const auto before = b.rng_a;
    b.tick += 3;
    board_press(b, 250, 160);
    EXPECT_TRUE(b.guppies.empty());
    EXPECT_EQ(b.carnivores.size(), 1u);
    ASSERT_EQ(b.corpses.size(), 23u);
    for (size_t k = 0; k < fish.size(); ++k) {
        const Creature& f = fish[k];
        const finwhirl::Corpse& c = b.corpses[k];
        EXPECT_EQ(c.x, static_cast<int32_t>(f.x));
        EXPECT_EQ(c.y, static_cast<int32_t>(f.y));
        // A corpse is thrown upward by 2, but by just 1 if the fish is near the top (y 100.5) or
        // already rising fast (vy -4.0, which becomes -5.0).
        const double kick = k == 0 ? -1.0 : k == 1 ? -1.0 : -2.0;
        EXPECT_EQ(c.vy, f.vy + kick) << k;
        EXPECT_EQ(c.vx, f.vx);
        EXPECT_EQ(c.mass, 1.8);
        EXPECT_EQ(c.kind, f.stage);
        EXPECT_EQ(c.revive, 100);
        EXPECT_EQ(c.life, 125);
        EXPECT_EQ(c.facing_right, f.vx > 0 ? 1 : 0);
    }
    // m = 20 + (23 - 20) / 2 = 21 coins, from the first fish on.
    ASSERT_EQ(b.coins.size(), 21u);
    // Fish 2 stands at x 20 + 2 * 20 + 0.75 = 60.75; cut to 60 and moved by 15 it gives 75, and
    // 200 + 10 gives 210. Fish 0, placed at y 100.5, gives 100 + 10 = 110.
    EXPECT_EQ(b.coins[2], coin_at(5, 75.0, 210.0));
    EXPECT_EQ(b.coins[0].y, 110.0);
    // Every fish draws its particle kind; the first 20 also their life.
    const auto d = raw_draws(before, 43);
    // For the first 20 fish the draws come in pairs, kind then life. The last three draw a kind
    // but get no particle, so the total is 20 * 2 + 3 = 43. Leaving those three draws out would
    // shift the random sequence that follows.
    ASSERT_EQ(b.particles.size(), 20u);
    EXPECT_EQ(b.particles[0].kind, 3 + static_cast<int32_t>(d[0] % 3));
    EXPECT_EQ(b.particles[0].life, 50 + static_cast<int32_t>(d[1] % 200));
    EXPECT_EQ(b.particles[1].kind, 3 + static_cast<int32_t>(d[2] % 3));
    EXPECT_EQ(b.particles[1].x, 40);
    EXPECT_EQ(b.rng_a, advanced(before, 43));
    EXPECT_EQ(b.sounds, sounds({39, 13}));
    EXPECT_EQ(b.swimming_pets[0].coin_interval, 250);
    // The timer restarts below zero and the interval has grown from 50 to 250, so the pet is far
    // from ready and the next press reaches the food.
    EXPECT_EQ(b.swimming_pets[0].coin_timer, -20);
    EXPECT_EQ(b.swimming_pets[0].press_count, 0);

    // Not ready any more: the press falls through to the food.
    b.tick += 3;
    board_press(b, 250, 160);
    EXPECT_EQ(b.food.size(), 1u);
    EXPECT_EQ(b.swimming_pets[0].press_count, 0);
}

TEST(BoardPress, ZuzDischargeLeavingNoFishGivesAFreeGuppy) {
    Board b = quiet_board();
    Creature zuz = pet_at(15, 100, 150);
    zuz.coin_timer = zuz.coin_interval = 50;
    zuz.press_count = 2;
    b.swimming_pets = {zuz};
    Board expect = b;
    board_press(b, 110, 160);
    finwhirl::buy_small_fish(expect);
    EXPECT_EQ(b.guppies, expect.guppies);
    // The free fish must use up the same draws as buy_small_fish; a discharge without guppies adds
    // none of its own.
    EXPECT_EQ(b.rng_a, expect.rng_a);
    EXPECT_EQ(b.sounds, sounds({39}));  // no fish died
}

TEST(BoardPress, ACoinOverZuzIsCollectedAndZuzSleeps) {
    Board b = quiet_board();
    Creature zuz = pet_at(15, 100, 150);
    // A timer equal to the interval is enough to be ready, so the zero count below comes from the
    // coin being taken first, not from a pet that could not answer.
    zuz.coin_timer = zuz.coin_interval = 50;
    b.swimming_pets = {zuz};
    b.coins.push_back(coin_at(4, 100.0, 150.0));
    board_press(b, 110, 160);
    EXPECT_TRUE(b.coins[0].collected);
    EXPECT_EQ(b.swimming_pets[0].press_count, 0);
}

TEST(BoardPress, IdleZiraziPunchesTheWayItFaces) {
    struct Case {
        double vx, facing;
        int direction;  // -1: the press ends without effect
    } cases[] = {
        {-0.5, 1.0, 0}, {0.5, -1.0, 0}, {0.0, -1.0, 0}, {0.5, 1.0, 1},
        {1.0, -1.0, 1}, {0.0, 1.0, 1},  {0.0, 0.0, -1},
    };
    // At vx 0.0 or 0.5 the facing decides, so facing -1.0 gives direction 0. A vx of 1.0 overrides
    // that facing and gives 1, and a vx of -0.5 gives 0 even with facing 1.0. With both at zero
    // there is no punch, yet the press is still used up and drops no food.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx * 10 + c.facing);
        Board b = quiet_board();
        Creature z = pet_at(20, 200, 200);
        z.vx = c.vx;
        z.facing = c.facing;
        z.cell = 7;
        b.swimming_pets = {z};
        board_press(b, 279, 264);
        EXPECT_TRUE(b.food.empty());
        const Creature& after = b.swimming_pets[0];
        if (c.direction < 0) {
            EXPECT_EQ(after, z);
            EXPECT_TRUE(b.sounds.empty());
            continue;
        }
        ASSERT_TRUE(after.pet_state.has_value());
        EXPECT_EQ(*after.pet_state, (finwhirl::Glove{static_cast<uint8_t>(c.direction), -200, -200, 30, 0}));
        EXPECT_EQ(after.punch_count, 1);
        EXPECT_EQ(after.cell, 0);
        EXPECT_EQ(after.mouth, 40);
        EXPECT_EQ(b.sounds, sounds({44}));
    }
}

TEST(BoardPress, TheFifthPunchTiresZiraziAndABusyOneLetsThePressThrough) {
    Board b = quiet_board();
    Creature z = pet_at(20, 200, 200);
    z.facing = 1.0;
    // One short of five. The next punch resets the count, sets tired to 360 and forces mode 0, the
    // drift, in which the tired creature of the SwimStep table sinks at 1.0 instead of 0.5.
    z.punch_count = 4;
    z.swim_mode = 6;
    b.swimming_pets = {z};
    board_press(b, 210, 210);
    EXPECT_EQ(b.swimming_pets[0].punch_count, 0);
    EXPECT_EQ(b.swimming_pets[0].tired, 360);
    EXPECT_EQ(b.swimming_pets[0].swim_mode, 0);

    // Busy (its glove is out): the press drops food instead.
    board_press(b, 210, 210);
    EXPECT_EQ(b.food.size(), 1u);
    // Above its box (the top 10 pixels) it is not pressed at all.
    Board c = quiet_board();
    c.swimming_pets = {z};
    board_press(c, 210, 209);
    EXPECT_FALSE(c.swimming_pets[0].pet_state.has_value());
    EXPECT_EQ(c.food.size(), 1u);
}

TEST(BoardPress, DuringAnAttackThePressShootsAndStillCollects) {
    Board b = quiet_board();
    b.aliens.push_back(alien_at(1, 300, 200));
    board_press(b, 100, 300);  // open water: a shot
    EXPECT_EQ(b.particles.size(), 1u);
    EXPECT_EQ(b.last_hit_x, 100);
    EXPECT_TRUE(b.food.empty());

    b.coins = {coin_at(1, 300.0, 300.0), coin_at(1, 40.0, 300.0)};
    board_press(b, 310, 310);  // a coin on the alien: shot (a hit mark too) and collected
    EXPECT_TRUE(b.coins[0].collected);
    EXPECT_EQ(b.particles.size(), 3u);
    EXPECT_EQ(b.last_hit_x, 310);

    // Away from the alien a coin takes the press for itself. A shot is fired when an alien lies
    // under the point or when nothing was there to collect.
    board_press(b, 50, 310);  // a coin off the alien: only collected
    EXPECT_TRUE(b.coins[1].collected);
    EXPECT_EQ(b.particles.size(), 3u);

    // A missile alone is an attack too; a strike alone is not.
    Board m = quiet_board();
    m.projectiles.push_back(missile_at(500, 100, 10));
    board_press(m, 100, 300);
    EXPECT_EQ(m.particles.size(), 1u);
    Board s = quiet_board();
    Projectile strike = missile_at(500, 100, 10);
    // Being in the projectile list is not enough: with just a strike in flight the press drops
    // food as usual.
    strike.kind = finwhirl::PROJECTILE_STRIKE;
    s.projectiles.push_back(strike);
    board_press(s, 100, 300);
    EXPECT_TRUE(s.particles.empty());
    EXPECT_EQ(s.food.size(), 1u);
}

TEST(BoardPress, TheLastShotSpotStaysFreeOfFoodButFishCanBeFed) {
    Board b = quiet_board();
    b.click_cooldown = 20;
    b.last_hit_x = 300;
    b.last_hit_y = 300;
    // 30 across and 40 down make a distance of 50, which still counts as the last shot's spot. One
    // pixel further the squares give 961 + 1600 = 2561, above 2500, so the press drops food and
    // clears the cooldown.
    board_press(b, 330, 340);  // exactly 50 away
    EXPECT_TRUE(b.food.empty());
    EXPECT_EQ(b.click_cooldown, 20);
    EXPECT_EQ(b.money, 200);

    // A fish under the press is fed even inside that radius: (310, 310) is about 14 pixels from
    // the last hit.
    b.guppies.push_back(fish_at(280, 280));
    board_press(b, 310, 310);
    EXPECT_EQ(b.food.size(), 1u);
    EXPECT_EQ(b.money, 195);

    b.guppies.clear();
    b.food.clear();
    board_press(b, 331, 340);  // farther: the cooldown is over
    EXPECT_EQ(b.click_cooldown, 0);
    EXPECT_EQ(b.food.size(), 1u);
}

TEST(BoardPress, PlainDropInsideTheWaterForThePrice) {
    struct Case {
        int32_t x, y;
        bool drops;
    } cases[] = {
        {31, 61, true},    {586, 399, true},  {30, 200, false}, {587, 200, false},
        {300, 60, false},  {300, 400, false}, {300, 250, true},
    };
    for (const Case& c : cases) {
        // The water accepts x 31 to 586 and y 61 to 399; one pixel beyond, nothing is dropped and
        // nothing is drawn.
        Board b = quiet_board();
        const auto before = b.rng_a;
        board_press(b, c.x, c.y);
        if (!c.drops) {
            EXPECT_TRUE(b.food.empty()) << c.x << "," << c.y;
            EXPECT_EQ(b.rng_a, before);
            continue;
        }
        ASSERT_EQ(b.food.size(), 1u);
        EXPECT_EQ(b.food[0], player_pellet(c.x - 10, c.y - 10, raw_draws(before, 1)[0], 0, 0));
        EXPECT_EQ(b.money, 195);
        EXPECT_EQ(b.sounds, sounds({0}));
        EXPECT_EQ(b.rng_a, advanced(before, 1));
    }

    Board poor = quiet_board();
    // One less than the price of 5: the press is refused instead of taking the money below zero.
    poor.money = 4;
    board_press(poor, 300, 250);
    EXPECT_TRUE(poor.food.empty());
    EXPECT_EQ(poor.money, 4);
}

TEST(BoardPress, AnArmedPotionDropsForFreeButAFedFishStillPays) {
    Board b = quiet_board();
    // With no money, the drop has to come from the potion. Its pellet has quality 3 although
    // food_quality is 2, makes no sound and uses the potion up.
    b.money = 0;
    b.potion_armed = true;
    b.food_quality = 2;
    const auto before = b.rng_a;
    board_press(b, 300, 250);
    ASSERT_EQ(b.food.size(), 1u);
    EXPECT_EQ(b.food[0], player_pellet(290, 240, raw_draws(before, 1)[0], 3, 0));
    EXPECT_EQ(b.money, 0);
    EXPECT_FALSE(b.potion_armed);
    EXPECT_TRUE(b.sounds.empty());

    Board f = quiet_board();
    f.potion_armed = true;
    // Pressing a fish goes through the feeding path, which takes the price of 5 even with a potion
    // armed; the pellet still gets quality 3.
    f.guppies.push_back(fish_at(260, 200));
    board_press(f, 300, 250);
    ASSERT_EQ(f.food.size(), 1u);
    EXPECT_EQ(f.food[0].quality, 3);
    EXPECT_EQ(f.money, 195);

    // Refused at the limit, the potion's drop returns nothing; the fed fish's
    // does.
    Board r = quiet_board();
    r.potion_armed = true;
    r.food.push_back(player_pellet(10, 10, 0, 0, 0));
    board_press(r, 300, 250);
    EXPECT_EQ(r.money, 200);
    EXPECT_TRUE(r.potion_armed);
    r.guppies.push_back(fish_at(260, 200));
    board_press(r, 300, 250);
    // Here 5 was taken first and given back when the drop was refused, 200 - 5 + 5 = 200, so the
    // sum ends the same as for the free drop.
    EXPECT_EQ(r.money, 200);
}

TEST(ClickFood, DropsWhereTheFishWasPressedWithItsDelay) {
    struct Case {
        // Offsets from 10 to 70 on both axes count as on the fish, and there the delay falls with
        // depth: 30 at 10 down, 20 at 30 down, 0 at 70 down. An offset of 5, 9, 71 or 75 on either
        // axis lies outside and gives no delay.
        int32_t dx, dy, delay;
    } cases[] = {{30, 30, 20}, {10, 10, 30}, {70, 70, 0}, {70, 10, 30},
                 {5, 30, 0},   {30, 75, 0},  {71, 40, 0}, {40, 9, 0}};
    for (const Case& c : cases) {
        Board b = quiet_board();
        Creature f = fish_at(100, 200);
        f.x = 100.5;
        f.y = 200.25;
        b.guppies = {fish_at(0, 0), f};
        const auto before = b.rng_a;
        finwhirl::click_food(b, 1, 100 + c.dx, 200 + c.dy);
        ASSERT_EQ(b.food.size(), 1u);
        EXPECT_EQ(b.food[0], player_pellet(90 + c.dx, 190 + c.dy, raw_draws(before, 1)[0], 0, c.delay))
            << c.dx << "," << c.dy;
        EXPECT_EQ(b.money, 195);
    }

    // No food while projectiles fly, outside the water or without money.
    Board p = quiet_board();
    p.guppies = {fish_at(100, 200)};
    p.projectiles.push_back(missile_at(0, 0, 0));
    finwhirl::click_food(p, 0, 130, 230);
    Board edge = quiet_board();
    // The fish reaches past the edge of the water, and the press at x 30 is one short of the first
    // allowed column, 31.
    edge.guppies = {fish_at(0, 100)};
    finwhirl::click_food(edge, 0, 30, 130);
    Board poor = quiet_board();
    poor.guppies = {fish_at(100, 200)};
    poor.money = 4;
    finwhirl::click_food(poor, 0, 130, 230);
    for (const Board* x : {&p, &edge, &poor}) {
        EXPECT_TRUE(x->food.empty());
        EXPECT_EQ(x->money, x == &poor ? 4 : 200);
    }
}

TEST(DropFood, AtTheLimitTheDropIsRefundedOnlyWhenPaidAndNoAttack) {
    struct Case {
        bool paid, attack;
        int32_t money_after;
    } cases[] = {{true, false, 205}, {false, false, 200}, {true, true, 200}};
    for (const Case& c : cases) {
        Board b = quiet_board();
        b.aliens_present = c.attack;
        b.food.push_back(player_pellet(10, 10, 0, 0, 0));
        const auto before = b.rng_a;
        // drop_food takes no money itself: the caller pays first, and paid tells it to hand 5 back
        // on refusal. That is why this direct call raises 200 to 205. With aliens_present set
        // nothing is returned.
        finwhirl::drop_food(b, 100, 100, 0, c.paid);
        EXPECT_EQ(b.food.size(), 1u);
        EXPECT_EQ(b.money, c.money_after);
        // A refused drop must not use the draw for the animation frames, or the refusal would
        // shift later random results.
        EXPECT_EQ(b.rng_a, before);
        EXPECT_TRUE(b.sounds.empty());
    }

    // Thrown and collectable pellets do not count against the limit.
    Board b = quiet_board();
    FoodPellet thrown = player_pellet(10, 10, 0, 1, 0);
    thrown.drift = 2;
    FoodPellet spat = player_pellet(10, 10, 0, 0, 0);
    spat.origin = 2;
    // One pellet is left out of the count by its drift and the other by its origin, so a third
    // pellet is still accepted.
    b.food = {thrown, spat};
    finwhirl::drop_food(b, 100, 100, 7, true);
    ASSERT_EQ(b.food.size(), 3u);
    EXPECT_EQ(b.food[2].edible_delay, 7);
}

TEST(DropFood, RefusalHintsWhenTheLineIsFree) {
    struct Case {
        uint32_t tank, level;
        bool quantity_shown;
        int32_t line_timer;
        int32_t hint;  // -1: none
    } cases[] = {
        {1, 1, false, 0, 6},  {1, 1, false, 5, -1}, {1, 2, true, 0, 13},
        {1, 2, false, 0, -1}, {1, 3, true, 0, -1},  {2, 2, true, 0, -1},
    };
    // Tank 1 level 1 gives hint 6, and tank 1 level 2 gives 13 if the quantity slot is shown. A
    // hint line that is still running, here with timer 5, is not replaced.
    for (const Case& c : cases) {
        Board b = quiet_board(5, c.tank, c.level);
        b.hint_line.timer = c.line_timer;
        b.hint_line.hint_id = -1;
        b.shop_bar.shown[finwhirl::ITEM_FOOD_QUANTITY] = c.quantity_shown;
        b.food.push_back(player_pellet(10, 10, 0, 0, 0));
        finwhirl::drop_food(b, 100, 100, 0, true);
        EXPECT_EQ(b.hint_line.hint_id, c.hint) << c.tank << "," << c.level;
        if (c.hint == 6) {
            EXPECT_EQ(b.hint_line.line_text, finwhirl::MSG_ONE_PELLET);
        } else if (c.hint == 13) {
            EXPECT_EQ(b.hint_line.line_text, finwhirl::MSG_FOOD_QUANTITY);
        }
    }
}

TEST(ClickDuringAttack, TheFoodEatingAlienGetsFreeFood) {
    struct Case {
        int32_t x, y;
        bool drops;
        int32_t delay;
    } cases[] = {
        {250, 250, true, 20},  // the alien's centre (280, 280) is close
        {206, 206, true, 20},  {205, 250, true, 0}, {250, 345, true, 0},
        {100, 100, true, 0},   {31, 379, true, 0},  {30, 200, false, 0},
        {587, 200, false, 0},  {300, 60, false, 0}, {300, 380, false, 0},
    };
    for (const Case& c : cases) {
        Board b = quiet_board();
        // The kind 4 alien turns the press into feeding even with a kind 1 alien on the board, and
        // the food costs nothing. The water ends earlier here than for a plain drop: y 379 is
        // accepted and 380 refused, against 399 and 400.
        b.aliens = {alien_at(4, 200, 200), alien_at(1, 0, 100)};
        b.aliens_present = true;
        const auto before = b.rng_a;
        finwhirl::click_during_attack(b, c.x, c.y);
        EXPECT_TRUE(b.particles.empty());
        EXPECT_EQ(b.money, 200);
        EXPECT_EQ(b.last_hit_x, 0);
        if (!c.drops) {
            EXPECT_TRUE(b.food.empty()) << c.x << "," << c.y;
            continue;
        }
        ASSERT_EQ(b.food.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(b.food[0], player_pellet(c.x - 10, c.y - 10, raw_draws(before, 1)[0], 0, c.delay))
            << c.x << "," << c.y;
    }
}

TEST(ClickDuringAttack, EveryShotLeavesAMarkAndSoundsByItsDraws) {
    struct Case {
        bool odd, ricochet;
        std::vector<SoundRequest> expect;
    } cases[] = {
        {true, false, sounds({17, 18})},
        {false, false, sounds({17})},
        {true, true, sounds({17, 18, 19})},
        {false, true, sounds({17, 19})},
    };
    // Sound 17 comes with each of these shots, 18 is added when the first draw is odd, and 19 when
    // the second is divisible by 10.
    for (const Case& c : cases) {
        Board b = quiet_board();
        b.aliens.push_back(alien_at(1, 400, 300));
        b.rng_a = shot_generator(c.odd, c.ricochet);
        // Twenty is the count at which the discharge of kind 15 stopped adding particles; the
        // shot's mark is not held back by it.
        b.particles.assign(20, Particle{});
        const auto before = b.rng_a;
        finwhirl::click_during_attack(b, 100, 30);
        EXPECT_EQ(b.sounds, c.expect);
        EXPECT_EQ(b.rng_a, advanced(before, 2));
        ASSERT_EQ(b.particles.size(), 21u);  // the mark comes even with 20
        // The mark is placed 40 pixels left of and above the press: 100 - 40 = 60 and 30 - 40 =
        // -10.
        EXPECT_EQ(b.particles.back(), (Particle{0, 0, 0, 0, 255, 60, -10}));
        EXPECT_EQ(b.last_hit_x, 100);
        EXPECT_EQ(b.last_hit_y, 30);
    }

    // Guards that hold the sounds back do not change the draws.
    Board g = quiet_board();
    g.rng_a = shot_generator(true, true);
    g.sound_guards[62] = g.sound_guards[63] = g.sound_guards[44] = g.tick;
    const auto before = g.rng_a;
    // Both draws are made even when no sound can follow, so the random sequence does not depend on
    // the sound guards.
    finwhirl::click_during_attack(g, 100, 100);
    EXPECT_TRUE(g.sounds.empty());
    EXPECT_EQ(g.rng_a, advanced(before, 2));
}

TEST(ClickDuringAttack, ShootsDownTheFirstLaunchedMissileNearThePoint) {
    // Two missiles, serials 7 and 8, centred on (140, 140); the first one's
    // launch count varies.
    struct Case {
        int32_t x, y, launch;
        std::vector<int32_t> left;  // serials still flying
    } cases[] = {
        {169, 111, 0, {8}},     {111, 169, -2, {8}},    {140, 140, 1, {7}},  // not launched yet
        {170, 140, 0, {7, 8}},  {140, 110, 0, {7, 8}},  {140, 40, 0, {7, 8}},  // at the bar
    };
    // A missile is struck when both distances from its centre are below 30: (169, 111) is 29 away
    // on each axis, while 170 or 110 is exactly 30 away and misses. One shot takes one missile at
    // most, the first in the list that qualifies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        Board b = quiet_board();
        b.guppies.push_back(fish_at(300, 300));
        b.guppies[0].targeted = 1;
        // The fish is marked as the target of missile 7, so shooting that one down must release
        // it, while shooting down 8 leaves the mark in place.
        b.guppies[0].target_serial = 7;
        Projectile first = missile_at(100, 100, c.launch);
        first.serial = 7;
        Projectile second = missile_at(100, 100, 0);
        second.serial = 8;
        // The press is dead centre in this case, so its miss comes from the height and not from
        // the distance.
        if (c.y == 40) first.y = second.y = first.box_y = second.box_y = 0;  // centred on y 40
        b.projectiles = {first, second};
        finwhirl::click_during_attack(b, c.x, c.y);
        std::vector<int32_t> left;
        for (const Projectile& p : b.projectiles) left.push_back(p.serial);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(b.guppies[0].targeted, c.left.front() == 7 ? 1 : 0);
        const bool shot_down = c.left.size() == 1;
        // A missile shot down also explodes: two to four blast particles.
        const size_t blasts = shot_down ? b.particles.size() - 2 : 0;
        // Two of the particles are not part of the blast: the hit, which comes first, and the
        // shot's mark, which comes last.
        EXPECT_TRUE(!shot_down || (blasts >= 2 && blasts <= 4)) << blasts;
        ASSERT_EQ(b.particles.size(), (shot_down ? 2u : 1u) + blasts);
        if (shot_down) {
            EXPECT_EQ(b.particles[0].kind, 2);
            EXPECT_EQ(b.particles[0].x, c.x - 40);
            EXPECT_EQ(b.particles[0].y, c.y - 40);
        }
        EXPECT_EQ(b.particles.back().kind, 0);
    }
}

TEST(ClickDuringAttack, MeasuresFromTheMissilesFloatingPosition) {
    // The whole-pixel box lags the position by the fraction that truncation
    // drops; the strike test takes the position itself.
    struct Case {
        double x;
        int32_t press_x;
        bool struck;
    } cases[] = {
        {100.9, 170, true},   // box 100: 30 pixels from the box's centre, 29.1 from the missile's
        {100.0, 170, false},  // exactly 30 pixels away
        {-10.5, 0, true},     // box -10: the box's centre is 30 away, the missile's 29.5
        {-10.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Board b = quiet_board();
        Projectile m = missile_at(0, 100, 0);
        m.x = c.x;
        m.box_x = static_cast<int32_t>(c.x);
        b.projectiles = {m};
        // y 140 is the missile's centre height, 100 + 40, so x alone decides: 170 - 140.9 = 29.1
        // strikes, 170 - 140 = 30 does not.
        finwhirl::click_during_attack(b, c.press_x, 140);
        EXPECT_EQ(b.projectiles.empty(), c.struck);
    }
}

}  // namespace
