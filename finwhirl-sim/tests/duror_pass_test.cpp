// The swimming-pet pass on small boards made by hand: the effects of a
// PetAction carried out on a board in their fixed order, the turning back of
// a transformed pet, and the pass over several pets.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "draws.hpp"
#include "duror_fixtures.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/duror.hpp"
#include "finwhirl/shop.hpp"
#include "passes.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::alien_centred;
using finwhirl::testing::calm_pet;
using finwhirl::testing::coin_at;
using finwhirl::testing::corpse_at;
using finwhirl::testing::food_at;
using finwhirl::testing::guppy_centred;
using finwhirl::testing::raw_draws;
using finwhirl::testing::seed_with_first_below;
using vexo::mt_seed;

// Checks how the requests in a PetAction change a board, and how the swimming-pet pass chains such
// changes from pet to pet. Tests of single effects fill an action by hand and send it to
// apply_pet_action, mostly through a small wrapper, while the last tests let swimming_pet_pass
// work out the actions from the pets' own steps. The board carries two separately seeded
// generators, so expected random results come from copies taken before the call, and comparing the
// generators afterwards shows exactly how many draws were used. Sound requests and sound guards
// pile up on the board across calls, so tests that apply several actions clear them or move the
// tick on.
Board hand_board() {
    Board b;
    b.rng_a = mt_seed(31);
    b.rng_b = mt_seed(32);
    b.tick = 800;
    b.ticks = 800;
    b.tank = 1;
    b.level = 4;
    // The bar is configured for the same tank 1 and level 4 as set above; the sonar test reads
    // from it which items are sold here.
    b.shop_bar = shop_config(1, 4);
    return b;
}

// Carries out `action` for the pet at `index`, whose box before its step
// was `before` (its present box when none is given).
bool apply(Board& b, const PetAction& action, size_t index = 0,
           std::optional<IPoint> before = std::nullopt) {
    // The notes are dropped on return, so a test that needs the serials of born guppies calls
    // apply_pet_action itself. The result is true while the pet still stands at its index and
    // false once a revert has taken it out.
    TickNotes notes;
    const Creature& pet = b.swimming_pets[index];
    return apply_pet_action(b, index, action, before.value_or(IPoint{pet.box_x, pet.box_y}),
                            notes);
}

std::vector<SoundId> sound_ids(const Board& b) {
    // Ids are listed in the order the sounds were requested, so comparing whole lists also checks
    // the order of the effects behind them.
    std::vector<SoundId> ids;
    for (const SoundRequest& s : b.sounds) ids.push_back(s.sound);
    return ids;
}

// One action asks for nearly everything at once, so that the fixed order shows in the lists, the
// draws and the sounds. The first generator gives its draws to the thrown pellet, the lifted
// pellet, the slurp, the spat-out pellet, six for the guppy and one discarded, eleven in all; the
// second gives one to the catch and one to the strike.
TEST(PetEffects, RunInTheirOrderWithTheirDraws) {
    Board b = hand_board();
    b.food_quantity = 2;
    b.swimming_pets = {calm_pet(3, 300.0, 200.0)};
    b.guppies = {guppy_centred(100, 300)};
    FoodPellet eaten = food_at(50, 300);
    eaten.quality = 2;
    FoodPellet lifted = food_at(60, 250);
    lifted.quality = 1;
    b.food = {eaten, lifted};
    Projectile missile;
    missile.x = missile.y = 100;
    refresh_box(missile);
    b.projectiles = {missile};

    PetAction a;
    a.throw_food = PetThrow{IPoint{315, 210}, 2};
    // Index 1 is only right because the lift runs before the meal. After the throw the list is
    // eaten, lifted, thrown; the lift makes it eaten, thrown, lifted; and the meal then removes
    // index 0. With the meal first, index 1 would already mean the thrown pellet.
    a.lift_pellet = PetLift{1, 150};
    a.eat_pellet = 0;
    a.spit_pellet = IPoint{315, 210};
    a.catch_missile = PetCatch{0, IPoint{340, 210}};
    a.strike = PetStrike{IPoint{300, 200}, 0};
    a.birth = IPoint{307, 225};
    // The draws are read from copies before the action is applied, since applying it moves the
    // board's own generators on.
    const std::vector<uint32_t> draws = raw_draws(b.rng_a, 11);
    const std::vector<uint32_t> draws_b = raw_draws(b.rng_b, 2);
    const vexo::MersenneTwister start_a = b.rng_a;
    const vexo::MersenneTwister start_b = b.rng_b;

    TickNotes notes;
    EXPECT_TRUE(apply_pet_action(b, 0, a, IPoint{300, 200}, notes));

    // The food: thrown, then the lifted one spat back, the eaten one gone,
    // then the spat-out one; each took its first step.
    ASSERT_EQ(b.food.size(), 3u);
    EXPECT_EQ(b.food[0].drift, 2);
    EXPECT_EQ(b.food[0].anim_frames, 3 + static_cast<int32_t>(draws[0] & 1));
    EXPECT_EQ(b.food[1].rises, 1);
    EXPECT_EQ(b.food[1].quality, 1);
    EXPECT_EQ(b.food[1].anim_frames, 3 + static_cast<int32_t>(draws[1] & 1));
    EXPECT_EQ(b.food[2].origin, 2);
    EXPECT_EQ(b.food[2].anim_frames, 3 + static_cast<int32_t>(draws[3] & 1));
    // A draw modulo 5 picks the slurp: 0 gives sound 3, 1 gives sound 2, and the other three
    // remainders give sound 1. For example a draw ending in 7 leaves 2 and so gives sound 1.
    const SoundId slurp = draws[2] % 5 == 0 ? 3 : (draws[2] % 5 == 1 ? 2 : 1);

    // The birth: a guppy made with the next six draws, then one discarded.
    ASSERT_EQ(b.guppies.size(), 2u);
    // Four draws lie before the birth: the thrown pellet, the lifted one, the slurp and the
    // spat-out one. The reference guppy has to be made from exactly that point for its random
    // fields to match.
    vexo::MersenneTwister ref = advanced(start_a, 4);
    Creature baby = creature_new(307, 225, ref);
    // The board is not a beginner's, so the born guppy has no tutorial; on a beginner's board the
    // field is 1.
    baby.tutorial = 0;
    // The serial is given by the board and cannot be foretold from the draws, so it is copied over
    // to let the comparison cover all the other fields.
    baby.serial = b.guppies[1].serial;
    EXPECT_EQ(b.guppies[1], baby);
    EXPECT_EQ(notes.born, (std::vector<uint64_t>{baby.serial}));
    EXPECT_EQ(b.rng_a, advanced(start_a, 11));
    EXPECT_EQ(b.rng_b, advanced(start_b, 2));
    // Index 1 of the second generator's draws, because the catch took index 0 for its animation.
    EXPECT_EQ(b.projectiles[1].variant, static_cast<int32_t>(draws_b[1] & 3));

    // The strike's grow sound finds the catch's guard closed.
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{0, slurp, 12, 32}));

    // pregnancy_step followed: the interval by the two guppies, and a move.
    EXPECT_EQ(b.swimming_pets[0].coin_interval, 930);
    EXPECT_EQ(b.swimming_pets[0].meals, 1);
    // The catch turns its draw into a percentage: 0 to 9 gives 30, 10 to 59 gives 60, and 60 to 99
    // gives 90. A meal leaves act_anim at 45 in the meal-count test, so finding one of these three
    // values here shows that the catch wrote the field last.
    const uint32_t r = draws_b[0] % 100;
    EXPECT_EQ(b.swimming_pets[0].act_anim, r < 10 ? 30 : (r < 60 ? 60 : 90))
        << "the catch comes after the meal";
}

TEST(PetEffects, ThrownAndSpatPelletsAreMadeAndStepped) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(5)};
    PetAction a;
    a.throw_food = PetThrow{IPoint{215, 210}, 1};
    // This one draw decides between 3 and 4 animation frames through its lowest bit.
    const uint32_t r = raw_draws(b.rng_a, 1)[0];
    apply(b, a);
    // The expected pellet is written down as it is before it moves and then sent through
    // food_step, so the comparison covers both how it is made and that it is stepped exactly once.
    // The second value of PetThrow ends up as its drift.
    FoodPellet thrown = food_at(215, 210);
    thrown.vx = -3.0;
    thrown.vy = -2.0;
    thrown.anim_frames = 3 + static_cast<int32_t>(r & 1);
    thrown.quality = 1;
    thrown.drift = 1;
    (void)food_step(thrown);
    ASSERT_EQ(b.food.size(), 1u);
    EXPECT_EQ(b.food[0], thrown);
    EXPECT_LT(b.food[0].x, 215.0);

    Board c = hand_board();
    c.swimming_pets = {calm_pet(18)};
    PetAction spit;
    spit.spit_pellet = IPoint{135, 105};
    apply(c, spit);
    ASSERT_EQ(c.food.size(), 1u);
    EXPECT_EQ(c.food[0].origin, 2);
    EXPECT_EQ(c.food[0].quality, 0);
    EXPECT_EQ(c.food[0].drift, 0);
    EXPECT_EQ(c.food[0].edible_delay, 19) << "20, stepped once";
    EXPECT_DOUBLE_EQ(c.food[0].y, 106.5) << "falls without its throw";
    // Spitting a pellet out this way is silent, whereas a lifted pellet spat back up requests
    // sound 0.
    EXPECT_TRUE(c.sounds.empty());
}

// The switches have three states: On and Off change the board, and an unset one leaves it as it
// is. Several actions are applied to one board in turn, so each step's expectations build on the
// lists and guards left by the step before.
TEST(PetEffects, AttractorSongAndDrops) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(7, 250.0, 180.0)};
    PetAction on;
    on.attract = PetSwitch::On;
    apply(b, on, 0, IPoint{240, 170});
    EXPECT_EQ(b.attractor_on, 1);
    EXPECT_EQ(b.attractor_x, 240) << "where the pet was before its step";
    EXPECT_EQ(b.attractor_y, 170);
    PetAction off;
    off.attract = PetSwitch::Off;
    apply(b, off);
    EXPECT_EQ(b.attractor_on, 0);
    // Switching off clears only the flag; the last attracting point stays behind on the board.
    EXPECT_EQ(b.attractor_x, 240);

    PetAction song;
    song.song = PetSwitch::On;
    apply(b, song);
    EXPECT_TRUE(b.singing);
    ASSERT_EQ(b.rising_drops.size(), 1u);
    // The drop lies 15 right of and 5 above the pet's box at (250, 180), and equals a freshly made
    // coin of kind 16, so it has not been stepped yet.
    EXPECT_EQ(b.rising_drops[0], coin_at(265, 175, 16)) << "at the box after the step";
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{35}));
    song.song = PetSwitch::Off;
    apply(b, song);
    EXPECT_FALSE(b.singing);
    EXPECT_EQ(b.rising_drops.size(), 1u);
    // An action with no request must not start the song again.
    apply(b, PetAction{});
    EXPECT_FALSE(b.singing);

    PetAction drops;
    drops.drop_coin = IPoint{10, 20};
    drops.drop_bomb = IPoint{30, 40};
    drops.hum = true;
    apply(b, drops);
    ASSERT_EQ(b.coins.size(), 2u);
    EXPECT_EQ(b.coins[0], coin_at(10, 20, 2));
    EXPECT_EQ(b.coins[1], coin_at(30, 40, 17));
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{35, 40, 36}));
    // Two ticks are too few for the guards of sounds 40 and 36 to open again, so the repeated
    // drops add nothing to the sound list.
    b.tick += 2;
    apply(b, drops);
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{35, 40, 36})) << "their guards hold them";
}

TEST(PetEffects, PokeAndBiteByAlienKind) {
    struct Case {
        int32_t kind;
        double poke, bite;
    };
    // Alien kinds 4 and 5 are much harder to hurt than 1 and 3: a poke does a quarter of the usual
    // damage and a bite a sixth.
    const Case cases[] = {{1, 1.0, 3.0}, {3, 1.0, 3.0}, {4, 0.25, 0.5}, {5, 0.25, 0.5}};
    for (const Case& c : cases) {
        Board b = hand_board();
        b.swimming_pets = {calm_pet(2)};
        // Two aliens of one kind let the poke hit index 1 and the bite index 0, so a mixed-up
        // index would show in both health values.
        b.aliens = {alien_centred(300, 300, c.kind), alien_centred(400, 300, c.kind)};
        PetAction poke;
        poke.poke = 1;
        apply(b, poke);
        PetAction bite;
        bite.bite = 0;
        apply(b, bite);
        EXPECT_DOUBLE_EQ(b.aliens[1].health, alien_health(c.kind) - c.poke) << c.kind;
        EXPECT_DOUBLE_EQ(b.aliens[0].health, alien_health(c.kind) - c.bite) << c.kind;
    }
}

// Poke and bite share sound 31 and guard 42, which holds the tick of the last request, but they
// wait for different times. At tick 800 a poke is silent with the guard at 790 and heard at 789; a
// bite is silent at 792 and heard at 791.
TEST(PetEffects, PunchSoundWindowsOfPokeAndBite) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(2)};
    b.aliens = {alien_centred(300, 300)};
    PetAction poke;
    poke.poke = 0;
    b.sound_guards[42] = b.tick - 10;
    apply(b, poke);
    EXPECT_TRUE(b.sounds.empty());
    b.sound_guards[42] = b.tick - 11;
    apply(b, poke);
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{31}));

    PetAction bite;
    bite.bite = 0;
    // The poke's sound is cleared away, and the guard it has just closed is overwritten below to
    // set up the bite's own window.
    b.sounds.clear();
    b.sound_guards[42] = b.tick - 8;
    apply(b, bite);
    EXPECT_TRUE(b.sounds.empty());
    b.sound_guards[42] = b.tick - 9;
    apply(b, bite);
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{31}));
}

TEST(PetEffects, PokeLeavesADefeatedAlienToItsPassButABiteRemovesIt) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(2)};
    b.aliens = {alien_centred(300, 300)};
    // Exactly the damage of one poke to a kind 1 alien, so its health lands on 0 without going
    // below.
    b.aliens[0].health = 1.0;
    PetAction poke;
    poke.poke = 0;
    apply(b, poke);
    ASSERT_EQ(b.aliens.size(), 1u);
    EXPECT_DOUBLE_EQ(b.aliens[0].health, 0.0);

    // Exactly the damage of one bite to this kind. The alien still stands in the list at index 0,
    // where the poke left it.
    b.aliens[0].health = 3.0;
    b.sounds.clear();
    // The poke closed guard 42 in this tick; 20 ticks are more than a bite has to wait, so its
    // punch can be heard.
    b.tick += 20;
    PetAction bite;
    bite.bite = 0;
    apply(b, bite);
    // A fatal bite does the whole defeat within the action: the alien leaves the list, and since
    // none is left the flag and the music cue change too. The coin and the death animation follow
    // from the same removal.
    EXPECT_TRUE(b.aliens.empty());
    EXPECT_FALSE(b.aliens_present);
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    ASSERT_EQ(b.coins.size(), 1u);
    EXPECT_EQ(b.coins[0].kind, 4);
    ASSERT_EQ(b.death_anims.size(), 1u);
    EXPECT_EQ(b.death_anims[0].countdown, 124) << "its first step in the same tick";
    const std::vector<SoundId> want{23, 24, 31};
    EXPECT_EQ(sound_ids(b), want) << "the explosion, then the punch";
}

TEST(PetEffects, EatenGuppyChompsWithItsVariantOnlyWhenTheGuardLetsItThrough) {
    // The values 0 and 1 are draws to force while the guard is open; -1 stands for the run with
    // the guard closed.
    for (int variant : {0, 1, -1}) {
        const bool open = variant >= 0;
        Board b = hand_board();
        // A seed is searched for whose first draw below 3 is the wanted variant, so the chomp is
        // chosen by the test rather than by chance. Remainder 0 gives sound 22 and 1 gives sound
        // 21.
        if (open) b.rng_a = mt_seed(seed_with_first_below(3, static_cast<uint32_t>(variant)));
        b.swimming_pets = {calm_pet(13)};
        b.guppies = {guppy_centred(100, 100), guppy_centred(200, 200)};
        if (!open) b.sound_guards[13] = b.tick - 1;
        const vexo::MersenneTwister start = b.rng_a;
        const uint32_t r = raw_draws(b.rng_a, 1)[0];
        PetAction a;
        a.eat_guppy = 0;
        apply(b, a);
        ASSERT_EQ(b.guppies.size(), 1u);
        // The guppy at index 0 is gone and the one centred at 200 is left, with its box at 200 -
        // 40 = 160. An eaten guppy leaves no corpse.
        EXPECT_EQ(b.guppies[0].box_x, 160);
        EXPECT_TRUE(b.corpses.empty());
        if (open) {
            EXPECT_EQ(r % 3, static_cast<uint32_t>(variant));
            EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{SoundId(variant == 0 ? 22 : 21)}));
            EXPECT_EQ(b.rng_a, advanced(start, 1));
        } else {
            EXPECT_TRUE(b.sounds.empty());
            // A refused chomp must not use up a draw, or every later random result on the board
            // would shift.
            EXPECT_EQ(b.rng_a, start);
        }
    }
}

TEST(PetEffects, ReviveOnlyACorpseNotYetReviving) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(14)};
    Corpse reviving = corpse_at(100, 100);
    // Neither 0 nor the full count of 10, so a restarted revival would show as a change.
    reviving.revive = 6;
    b.corpses = {corpse_at(50, 50), reviving};
    PetAction a;
    a.revive = 0;
    apply(b, a);
    EXPECT_EQ(b.corpses[0].revive, 10);
    a.revive = 1;
    apply(b, a);
    EXPECT_EQ(b.corpses[1].revive, 6);
}

TEST(PetEffects, SonarRevealsEveryHiddenItemSoldHere) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(11)};
    // An item already shown, with a flash partly run down, must keep both. It has to be one that
    // is sold here, because the loop below expects shown to equal sold for it as well.
    b.shop_bar.shown[ITEM_SMALL_FISH] = true;
    b.shop_bar.flash[ITEM_SMALL_FISH] = 3;
    PetAction a;
    a.sonar = true;
    apply(b, a);
    for (size_t i = 0; i < SHOP_ITEMS; ++i) {
        const bool sold = b.shop_bar.bar_slot[i].has_value();
        EXPECT_EQ(b.shop_bar.shown[i], sold) << i;
        if (i == ITEM_SMALL_FISH) {
            EXPECT_EQ(b.shop_bar.flash[i], 3) << "already shown";
        } else {
            // A newly revealed item starts with a flash of 8; one without a slot in the bar stays
            // hidden and does not flash.
            EXPECT_EQ(b.shop_bar.flash[i], sold ? 8 : 0) << i;
        }
    }
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{37}));
}

TEST(PetEffects, LiftedCoinRisesAgainAtTheEndOfTheList) {
    struct Case {
        int32_t kind, want;
    };
    // A coin of the kinds tried from 1 to 7 gains 7 when lifted: 1 becomes 8, 3 becomes 10 and 7
    // becomes 14. Kinds 8 and 14 have risen before and stay as they are, so lifting twice does not
    // add 7 twice.
    const Case cases[] = {{1, 8}, {3, 10}, {7, 14}, {8, 8}, {14, 14}};
    for (const Case& c : cases) {
        Board b = hand_board();
        b.swimming_pets = {calm_pet(12)};
        Coin lifted = coin_at(0, 0, c.kind);
        // The fraction shows which position is used: the risen coin starts at the box's 123, not
        // at 123.9.
        lifted.x = 123.9;
        lifted.y = 340.0;
        lifted.box_x = 123;
        lifted.box_y = 340;
        // A count and an age other than the defaults show that the lifted coin is replaced by a
        // fresh one and not merely moved.
        lifted.count = 12;
        lifted.age = 40;
        b.coins = {lifted, coin_at(20, 20)};
        PetAction a;
        a.lift_coin = PetLift{0, 175};
        apply(b, a);
        ASSERT_EQ(b.coins.size(), 2u);
        EXPECT_EQ(b.coins[0], coin_at(20, 20));
        EXPECT_EQ(b.coins[1], coin_at(123, 175, c.want)) << c.kind;
    }
}

TEST(PetEffects, LiftedPelletIsSpatUpOnlyWhileTheFoodLimitAllows) {
    // The lifted pellet leaves the list before the limit is checked, and the one of origin 2 does
    // not count toward it. One ordinary pellet remains: with a quantity of 1 there is no room for
    // another, with 2 there is.
    for (int32_t quantity : {1, 2}) {
        Board b = hand_board();
        b.food_quantity = quantity;
        b.swimming_pets = {calm_pet(12)};
        FoodPellet lifted = food_at(80, 400);
        lifted.quality = 2;
        FoodPellet spat = food_at(90, 100);
        spat.origin = 2;
        b.food = {food_at(10, 100), lifted, spat};
        const vexo::MersenneTwister start = b.rng_a;
        PetAction a;
        a.lift_pellet = PetLift{1, 170};
        apply(b, a);
        if (quantity == 1) {
            EXPECT_EQ(b.food.size(), 2u) << "one ordinary pellet left: gone";
            EXPECT_EQ(b.rng_a, start);
            EXPECT_TRUE(b.sounds.empty());
            continue;
        }
        ASSERT_EQ(b.food.size(), 3u);
        // It keeps the quality of the lifted pellet and goes to the end of the list, which still
        // holds the other two before it.
        const FoodPellet& up = b.food[2];
        EXPECT_EQ(up.quality, 2);
        EXPECT_EQ(up.rises, 1);
        EXPECT_EQ(up.origin, 0);
        EXPECT_EQ(up.drift, 0);
        EXPECT_DOUBLE_EQ(up.x, 80.0);
        EXPECT_LT(up.y, 170.0) << "rising from the given height";
        EXPECT_EQ(b.rng_a, advanced(start, 1));
        EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{0}));
    }
}

TEST(PetEffects, EveryThirdMealDropsACoinByTheMealCount) {
    struct Case {
        int32_t meals;
        std::optional<int32_t> coin;
    };
    // The counts are those before the meal, so 2 means that the third meal is being eaten. Meals 1
    // and 5 give nothing, 3 and 9 give kind 10, 15 gives 11, 45 and 90 give 13, and 135 gives 14.
    const Case cases[] = {{0, std::nullopt}, {2, 10},  {4, std::nullopt}, {8, 10},
                          {14, 11},          {44, 13}, {89, 13},          {134, 14}};
    for (const Case& c : cases) {
        Board b = hand_board();
        Creature pet = calm_pet(17, 205.0, 206.0);
        pet.meals = c.meals;
        b.swimming_pets = {pet};
        b.food = {food_at(10, 10), food_at(20, 20)};
        b.sound_guards[50] = b.tick - 2;  // the slurp is refused: no draw
        const vexo::MersenneTwister start = b.rng_a;
        PetAction a;
        a.eat_pellet = 1;
        // The box before the step differs from the pet's present place at (205, 206). The coin
        // falls 5 right of and 10 above the former, at (205, 200).
        apply(b, a, 0, IPoint{200, 210});
        ASSERT_EQ(b.food.size(), 1u);
        EXPECT_EQ(b.food[0].box_x, 10);
        EXPECT_EQ(b.swimming_pets[0].meals, c.meals + 1);
        EXPECT_EQ(b.swimming_pets[0].act_anim, 45);
        EXPECT_EQ(b.rng_a, start);
        EXPECT_TRUE(b.sounds.empty());
        if (c.coin) {
            ASSERT_EQ(b.coins.size(), 1u) << c.meals;
            EXPECT_EQ(b.coins[0], coin_at(205, 200, *c.coin)) << "by the box before the step";
        } else {
            EXPECT_TRUE(b.coins.empty()) << c.meals;
        }
    }
}

TEST(PetEffects, CaughtMissileIsHeldForItsWayToThePet) {
    // The age limit is the distance from the missile's centre to the given point, divided by 16
    // and cut to a whole number. For (236, 268) the offsets 96 and 128 make 160, and so 10. The
    // first draws sit on both sides of the bounds at 10 and 60 that choose the animation.
    struct Case {
        uint32_t first;  // below(100) on the second generator
        IPoint at;
        int32_t act_anim, age_limit;
    };
    // The missile's centre is (140, 140).
    const Case cases[] = {{5, {140, 300}, 30, 10},
                          {10, {236, 268}, 60, 10},  // 160 away
                          {59, {141, 140}, 60, 0},
                          {60, {140, 331}, 90, 11},  // 191 / 16 = 11.9
                          {99, {-20, 140}, 90, 10}};
    for (const Case& c : cases) {
        Board b = hand_board();
        // The catch draws once from the second generator, so the seed is searched there to force
        // the wanted percentage.
        b.rng_b = mt_seed(seed_with_first_below(100, c.first));
        b.swimming_pets = {calm_pet(19)};
        Projectile m;
        m.x = m.y = 100.0;
        refresh_box(m);
        b.projectiles = {m};
        PetAction a;
        a.catch_missile = PetCatch{0, c.at};
        apply(b, a);
        EXPECT_EQ(b.swimming_pets[0].act_anim, c.act_anim) << c.first;
        // The catch sets the age to 1, from which the projectile pass counts on toward the limit.
        EXPECT_EQ(b.projectiles[0].age, 1);
        EXPECT_EQ(b.projectiles[0].age_limit, c.age_limit) << c.at.x << "," << c.at.y;
        EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{12}));
    }
}

// A missile aimed at the guppy `fish` of the board, launched long ago.
Projectile missile_at(Board& b, size_t fish, double x, double y) {
    // The missile and its guppy must carry the same serial, since the end of the missile has to
    // release the guppy it was aimed at. The function writes to the guppy, so the board's guppies
    // must be in place before it is called.
    Projectile m;
    m.x = x;
    m.y = y;
    m.launch = 0;
    m.serial = 50 + static_cast<int32_t>(fish);
    refresh_box(m);
    b.guppies[fish].targeted = 1;
    b.guppies[fish].target_serial = m.serial;
    return m;
}

TEST(PetEffects, MissileCaughtRightAtThePetEndsInTheSameTick) {
    for (bool close : {true, false}) {
        Board b = hand_board();
        b.guppies = {guppy_centred(500, 300)};
        b.swimming_pets = {calm_pet(19)};
        b.projectiles = {missile_at(b, 0, 100.0, 100.0)};
        b.aliens = {alien_centred(300, 300, 5)};
        PetAction a;
        // The point (150, 150) is about 14 from the centre (140, 140), less than one step of 16,
        // so the limit is 0 and an age of 1 is already past it. The other point is 160 away and
        // gives 10.
        a.catch_missile = PetCatch{0, close ? IPoint{150, 150} : IPoint{140, 300}};
        apply(b, a);
        EXPECT_EQ(b.projectiles[0].age_limit, close ? 0 : 10);
        projectile_pass(b);
        if (close) {
            EXPECT_TRUE(b.projectiles.empty()) << "past its limit at its next step";
            // The guppy is no longer marked as a target once its missile has ended.
            EXPECT_EQ(b.guppies[0].targeted, 0);
        } else {
            ASSERT_EQ(b.projectiles.size(), 1u);
            EXPECT_EQ(b.projectiles[0].age, 2);
        }
    }
}

TEST(PetEffects, StrikeFliesFromTheProjectilePassOfTheSameTick) {
    Board b = hand_board();
    b.swimming_pets = {calm_pet(19)};
    b.aliens = {alien_centred(300, 300), alien_centred(450, 300)};
    const uint32_t r = raw_draws(b.rng_b, 1)[0];
    PetAction a;
    a.strike = PetStrike{IPoint{240, 200}, 1};
    apply(b, a);
    ASSERT_EQ(b.projectiles.size(), 1u);
    // The action only makes the strike: the box is still at its starting point, and fields not
    // named here keep their defaults. The variant comes from the two lowest bits of a single draw
    // of the second generator.
    Projectile want;
    want.target = 1;
    want.x = 240.0;
    want.y = 200.0;
    want.drag = 0.4;
    want.kind = PROJECTILE_STRIKE;
    want.variant = static_cast<int32_t>(r & 3);
    want.box_x = 240;
    want.box_y = 200;
    EXPECT_EQ(b.projectiles[0], want);
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{12}));
    projectile_pass(b);
    // Only the projectile pass moves the strike on, so its first step comes in the same tick but
    // after the action.
    EXPECT_EQ(b.projectiles[0].launch, 14);
    EXPECT_GT(b.projectiles[0].vx, 0.0) << "steered toward the second alien";
}

// A ZIRAZI at index 1 punching to the left at (300, 300).
Board punch_board() {
    // The fixture surrounds the glove's point with one creature for each rule of the punch, hit or
    // spared. The tests refer to them by index, so a change of order here changes their
    // expectations too.
    Board b = hand_board();
    Creature zirazi = calm_pet(20, 260.0, 260.0);  // its centre at the point
    zirazi.pet_state = Glove{.direction = 0, .glove_x = 0, .glove_y = 0, .glove_time = 20,
                             .glove_latch = 0};
    // Takes a centre and turns it into a box corner 40 up and to the left. The interval of 500 and
    // timer of 7 let a test tell a timer moved by a punch from an untouched one.
    const auto at = [](uint8_t kind, int32_t cx, int32_t cy) {
        Creature c = calm_pet(kind, cx - 40.0, cy - 40.0);
        c.coin_interval = 500;
        c.coin_timer = 7;
        return c;
    };
    Creature pushed = guppy_centred(300, 300);
    pushed.push_time = 3;
    // Nearness is judged on each axis by itself and must be below 40. The first guppy is 39 off
    // both ways and is hit, though it is about 55 away in a straight line; the second is exactly
    // 40 off on one axis and is missed.
    b.guppies = {guppy_centred(261, 339), guppy_centred(340, 300), pushed,
                 guppy_centred(300, 261)};
    for (Creature& g : b.guppies) {
        g.coin_interval = 400;
        g.coin_timer = 3;
    }
    b.carnivores = {guppy_centred(320, 290)};
    b.carnivores[0].kind = 1;
    b.carnivores[0].coin_interval = 900;
    Creature strong = at(6, 300, 300);
    strong.transforming = 1;
    // The two transformed pets differ by one: a charge of 331 shields from the glove and 330 does
    // not.
    strong.charge = 331;
    Creature weak = at(6, 300, 300);
    weak.transforming = 1;
    weak.charge = 330;
    b.swimming_pets = {at(3, 300, 300), zirazi, strong, weak, at(4, 300, 300), at(18, 300, 300),
                       at(16, 300, 300)};
    b.swimming_pets[6].transforming = 1;
    b.swimming_pets[6].charge = 360;  // a REVOVO is not a transformed pet
    return b;
}

TEST(PetEffects, GlovePunchesFishAndPetsAroundItsPoint) {
    Board b = punch_board();
    // Each creature punched takes one draw, in the order it is reached, so entry i belongs to the
    // i-th one punched and a changed order would give wrong pushes.
    const std::vector<uint32_t> r = raw_draws(b.rng_b, 7);
    const vexo::MersenneTwister start_b = b.rng_b;
    PetAction a;
    a.sweep = IPoint{300, 300};
    apply(b, a, 1);

    // Punched, in order: guppies 0 and 3, the carnivore, then the weak
    // transformed pet, DARO, REVEVEVORER and the REVOVO.
    const auto push_of = [&](size_t i) { return r[i] % 2 == 0 ? -15.0 : -10.0; };
    struct Want {
        const Creature* c;
        int32_t coin_timer;
    };
    // A punch moves the coin timer close to its interval: 400 - 5 = 395 for the guppies, 895 for
    // the carnivore, 495 for DARO, and 500 - 10 = 490 for REVEVEVORER. The transformed pet and the
    // REVOVO keep their 7.
    const Want punched[] = {{&b.guppies[0], 395},      {&b.guppies[3], 395},
                            {&b.carnivores[0], 895},   {&b.swimming_pets[3], 7},
                            {&b.swimming_pets[4], 495}, {&b.swimming_pets[5], 490},
                            {&b.swimming_pets[6], 7}};
    for (size_t i = 0; i < std::size(punched); ++i) {
        EXPECT_EQ(punched[i].c->push_time, 50) << i;
        EXPECT_DOUBLE_EQ(punched[i].c->push, push_of(i)) << i;
        EXPECT_EQ(punched[i].c->coin_timer, punched[i].coin_timer) << i;
    }
    EXPECT_EQ(b.rng_b, advanced(start_b, 7));

    // Missed: a centre exactly 40 away, one still pushed, a ZEZOR, a
    // transformed pet at full charge and the ZIRAZI itself.
    EXPECT_EQ(b.guppies[1].push_time, 0);
    EXPECT_EQ(b.guppies[2].push_time, 3);
    EXPECT_EQ(b.swimming_pets[0].push_time, 0);
    EXPECT_EQ(b.swimming_pets[2].push_time, 0);
    EXPECT_EQ(b.swimming_pets[1].push_time, 0);
    EXPECT_EQ(b.swimming_pets[1].pet_state->glove_latch, 5);
    EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{31}));

    // Again at once: everyone near is still pushed; nothing is drawn.
    b.sounds.clear();
    b.tick += 10;
    // The latch is cleared so that it cannot be the reason for the silence; what is tested is that
    // a punch without anyone to hit makes no sound.
    b.swimming_pets[1].pet_state->glove_latch = 0;
    apply(b, a, 1);
    EXPECT_EQ(b.rng_b, advanced(start_b, 7));
    EXPECT_TRUE(b.sounds.empty());
}

TEST(PetEffects, GloveRightPushesRightAndItsLatchHoldsTheSound) {
    Board b = punch_board();
    b.swimming_pets[1].pet_state->direction = 1;
    // A latch still running silences the punch and is not set back to 5, but the push is given all
    // the same.
    b.swimming_pets[1].pet_state->glove_latch = 2;
    const uint32_t r = raw_draws(b.rng_b, 1)[0];
    PetAction a;
    a.sweep = IPoint{300, 300};
    apply(b, a, 1);
    EXPECT_DOUBLE_EQ(b.guppies[0].push, r % 2 == 0 ? 15.0 : 10.0);
    EXPECT_EQ(b.swimming_pets[1].pet_state->glove_latch, 2);
    EXPECT_TRUE(b.sounds.empty());

    // Without its glove the pet punches nobody.
    Board c = punch_board();
    // The glove's direction and latch live in pet_state, so a pet without that state has nothing
    // to punch with and must not draw either.
    c.swimming_pets[1].pet_state.reset();
    const vexo::MersenneTwister start = c.rng_b;
    apply(c, a, 1);
    EXPECT_EQ(c.guppies[0].push_time, 0);
    EXPECT_EQ(c.rng_b, start);
}

TEST(PetEffects, BirthOfABeginnersGuppy) {
    Board b = hand_board();
    b.beginner = true;
    b.swimming_pets = {calm_pet(3)};
    b.sound_guards[2] = b.tick - 1;
    PetAction a;
    a.birth = IPoint{207, 225};
    TickNotes notes;
    // Called directly and not through the wrapper, because the notes must be read afterwards for
    // the newborn's serial.
    apply_pet_action(b, 0, a, IPoint{200, 200}, notes);
    ASSERT_EQ(b.guppies.size(), 1u);
    EXPECT_EQ(b.guppies[0].tutorial, 1);
    EXPECT_EQ(b.guppies[0].box_x, 207);
    EXPECT_EQ(notes.born, (std::vector<uint64_t>{b.guppies[0].serial}));
    EXPECT_TRUE(b.sounds.empty()) << "the baby sound's guard is closed";

    // A birth asked by another kind is not carried out.
    Board c = hand_board();
    c.swimming_pets = {calm_pet(4)};
    apply(c, a);
    EXPECT_TRUE(c.guppies.empty());
}

TEST(PetRevert, ReplacedByAFreshRevovoAtItsBox) {
    struct Case {
        uint8_t kind, active;
        bool singing_after;
        int32_t attractor_after;
    };
    // Only an active pet takes its own lasting effect along when it turns back: kind 6 ends the
    // song and kind 7 the attraction. An inactive kind 7, or a kind 5, leaves both as they were.
    const Case cases[] = {{6, 1, false, 1}, {7, 1, true, 0}, {7, 0, true, 1}, {5, 1, true, 1}};
    for (const Case& c : cases) {
        Board b = hand_board();
        b.singing = true;
        b.attractor_on = 1;
        // Fractions in the position show that the replacement starts from the box at (150, 220).
        Creature old = calm_pet(c.kind, 150.7, 220.2);
        old.transforming = 1;
        old.active = c.active;
        b.swimming_pets = {old, calm_pet(15)};
        const vexo::MersenneTwister start = b.rng_a;
        PetAction a;
        a.revert = true;
        a.drop_coin = IPoint{1, 1};  // never carried out with a revert
        // False tells the caller that the index now holds another pet, or none, so it must not be
        // stepped past.
        EXPECT_FALSE(apply(b, a));

        ASSERT_EQ(b.swimming_pets.size(), 2u);
        EXPECT_EQ(b.swimming_pets[0].kind, 15) << "the next pet moved into the place";
        vexo::MersenneTwister ref = start;
        Creature revovo = creature_new(150, 220, ref);
        revovo.tutorial = 0;
        revovo.active = 1;
        revovo.transforming = 1;
        revovo.kind = 16;
        EXPECT_EQ(b.swimming_pets[1], revovo);
        EXPECT_EQ(b.rng_a, advanced(start, 7)) << "six for the creature, one discarded";
        EXPECT_EQ(b.singing, c.singing_after) << int(c.kind);
        EXPECT_EQ(b.attractor_on, c.attractor_after) << int(c.kind);
        EXPECT_TRUE(b.coins.empty());
        EXPECT_EQ(sound_ids(b), (std::vector<SoundId>{12}));
    }
}

// --- The pass -------------------------------------------------------------------

TEST(SwimmingPetPass, LaterPetsSeeTheEffectsOfEarlierOnes) {
    Board b = hand_board();
    b.guppies = {guppy_centred(500, 300)};
    // Two ZOZIZODEs with the same pellet in their mouths: the first eats it.
    b.swimming_pets = {calm_pet(17), calm_pet(17)};
    b.food = {food_at(220, 220)};
    TickNotes notes;
    swimming_pet_pass(b, notes);
    EXPECT_TRUE(b.food.empty());
    EXPECT_EQ(b.swimming_pets[0].meals, 1);
    EXPECT_EQ(b.swimming_pets[1].meals, 0);

    // A VUVIZO lifts a coin; the next one finds it where it was put and
    // lifts it higher.
    Board c = hand_board();
    c.guppies = {guppy_centred(500, 300)};
    c.swimming_pets = {calm_pet(12), calm_pet(12, 210.0, 150.0)};
    c.coins = {coin_at(214, 214, 2)};
    swimming_pet_pass(c, notes);
    ASSERT_EQ(c.coins.size(), 1u);
    // The first lift turns kind 2 into 9 and the second leaves it at 9. The final height of 125 is
    // 25 above the 150 where the second pet began.
    EXPECT_EQ(c.coins[0].kind, 9);
    EXPECT_EQ(c.coins[0].box_y, 125);
}

TEST(SwimmingPetPass, PetTurningBackIsReplacedAndNoPetIsSkipped) {
    Board b = hand_board();
    b.guppies = {guppy_centred(500, 300)};
    Creature due = calm_pet(5);
    due.transforming = 1;
    due.push_time = 41;  // turns back in this step
    b.swimming_pets = {due, calm_pet(15, 100.0, 100.0), calm_pet(4, 300.0, 100.0)};
    TickNotes notes;
    swimming_pet_pass(b, notes);
    // The number of pets stays the same: the one turning back is taken out of the front and its
    // replacement is added at the end, where the same pass still reaches it.
    ASSERT_EQ(b.swimming_pets.size(), 3u);
    EXPECT_EQ(b.swimming_pets[0].kind, 15);
    EXPECT_EQ(b.swimming_pets[1].kind, 4);
    EXPECT_EQ(b.swimming_pets[2].kind, 16);
    // A count of 1 for each pet shows that the one moved up into the freed place was not skipped
    // and that none was stepped twice.
    for (const Creature& pet : b.swimming_pets) {
        EXPECT_EQ(pet.mode_timer, 1) << "stepped once: kind " << int(pet.kind);
    }
    EXPECT_EQ(b.swimming_pets[2].glow, 1) << "the new REVOVO glows from its first step";
}

TEST(SwimmingPetPass, AttractingPointIsTheBoxBeforeTheStep) {
    Board b = hand_board();
    b.guppies = {guppy_centred(500, 300)};
    b.aliens = {alien_centred(400, 300)};
    Creature pet = calm_pet(7, 150.0, 150.0);
    // Starting inactive with an alien on the board makes the pet switch its attraction on within
    // this very step, while it also moves.
    pet.active = 0;
    pet.vx = 3.0;
    b.swimming_pets = {pet};
    TickNotes notes;
    swimming_pet_pass(b, notes);
    EXPECT_EQ(b.attractor_on, 1);
    EXPECT_EQ(b.attractor_x, 150);
    EXPECT_EQ(b.attractor_y, 150);
    EXPECT_NE(b.swimming_pets[0].box_x, 150);
}

TEST(SwimmingPetPass, BornGuppyWaitsForTheLateFishPass) {
    Board b = hand_board();
    b.guppies = {guppy_centred(500, 300)};
    Creature zezor = calm_pet(3);
    // One short of the interval of 1000, so the birth falls due in this step.
    zezor.coin_timer = 999;
    b.swimming_pets = {zezor};
    TickNotes notes;
    swimming_pet_pass(b, notes);
    ASSERT_EQ(b.guppies.size(), 2u);
    ASSERT_EQ(notes.born.size(), 1u);
    // A copy and not a reference, since it is compared with the same guppy after the late pass has
    // stepped it.
    const Creature born = b.guppies[1];
    EXPECT_EQ(born.serial, notes.born[0]);
    EXPECT_EQ(born.box_x, 207);
    EXPECT_EQ(born.box_y, 225);
    late_fish_pass(b, notes);
    EXPECT_NE(b.guppies[1], born) << "stepped by the late pass";
    EXPECT_EQ(b.guppies[0].mode_timer, 0) << "the other guppy is not";
    // The late pass steps only the guppies noted as born and then empties the list, so they are
    // not stepped again from the same notes.
    EXPECT_TRUE(notes.born.empty());
}

TEST(SwimmingPetPass, StoppedBoardLeavesThePetsAlone) {
    Board b = hand_board();
    b.stopped = true;
    b.swimming_pets = {calm_pet(2), calm_pet(20)};
    // The whole board is compared, generators included, so a stopped pass may neither move a pet
    // nor use a draw.
    const Board before = b;
    TickNotes notes;
    swimming_pet_pass(b, notes);
    EXPECT_EQ(b, before);
}

}  // namespace
