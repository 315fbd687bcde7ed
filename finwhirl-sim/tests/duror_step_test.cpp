// The steps of the swimming pets as pure functions: a pet, a view of the tank
// made by hand and a generator in; the changed pet and its wishes out.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "draws.hpp"
#include "duror_fixtures.hpp"
#include "finwhirl/duror.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::alien_centred;
using finwhirl::testing::calm_pet;
using finwhirl::testing::coin_at;
using finwhirl::testing::corpse_at;
using finwhirl::testing::food_at;
using finwhirl::testing::guppy_centred;
using finwhirl::testing::seed_with_first_below;
using finwhirl::testing::Tank;
using vexo::mt_seed;

// One step with a record that still holds wishes of an earlier step.
PetAction step(Creature& pet, const Tank& tank, vexo::MersenneTwister& rng) {
    PetAction action;
    // Leftovers of three different types, so that a field the step forgets to clear shows up. The
    // tests that compare the whole result with PetAction{} or with a record of one wish rely on
    // these values being gone after the call.
    action.hum = true;
    action.poke = 7;
    action.song = PetSwitch::On;
    swimming_pet_step(action, pet, tank.views(), rng);
    return action;
}

// Seeds the generator anew on every call, so repeated calls see the same first draws and nothing
// carries over between them. Tests that count draws or follow the random sequence pass their own
// generator to the other overload.
PetAction step(Creature& pet, const Tank& tank) {
    vexo::MersenneTwister rng = mt_seed(5);
    return step(pet, tank, rng);
}

// --- Shared motion -------------------------------------------------------

TEST(PetMotion, SinkingBoundsAndEdges) {
    // Start position and speed, then what pet_motion must leave. The wanted x differs from the
    // start just where the pet is clamped, because this function does not carry the pet along by
    // its own vx; that half of the movement belongs to pet_animate.
    struct Case {
        double x, y, vx;
        double want_x, want_y, want_vx;
    };
    // Speed 2: the exact speeds 0 to 3 sink by 1, 0.75, 0.5, 0.25 over 2;
    // sinking looks at vx before the edges ease it.
    const Case cases[] = {
        {200, 200, 0.0, 200, 200.5, 0.0},    {200, 200, 1.0, 200, 200.375, 1.0},
        {200, 200, 2.0, 200, 200.25, 2.0},   {200, 200, 3.0, 200, 200.125, 3.0},
        {200, 200, 0.5, 200, 200, 0.5},      {200, 200, -1.0, 200, 200, -1.0},
        {536, 200, 1.0, 536, 200.375, 0.9},  {14, 200, -1.0, 14, 200, -0.9},
        {600, 380, 0.5, 540, 370, 0.4},      {0, 50, -0.5, 10, 95, -0.4},
        {535, 200, 0.1, 535, 200, 0.1},
    };
    // The edges take 0.1 off the speed instead of scaling it: 1.0 becomes 0.9 and 0.5 becomes 0.4.
    // Easing begins beyond x 535 and the clamp is at 540, so 536 keeps its place but slows while
    // 535 does neither. The row at 536 still sinks by 0.75 / 2 = 0.375, the amount for its old
    // speed of 1.0; the eased 0.9 is not one of the exact speeds and would not sink.
    for (const Case& c : cases) {
        Creature pet = calm_pet(2, c.x, c.y);
        pet.vx = c.vx;
        pet_motion(pet);
        EXPECT_DOUBLE_EQ(pet.x, c.want_x) << c.x << "," << c.vx;
        EXPECT_DOUBLE_EQ(pet.y, c.want_y) << c.x << "," << c.vx;
        EXPECT_DOUBLE_EQ(pet.vx, c.want_vx) << c.x << "," << c.vx;
        // Compared with the starting x on purpose: the pet put at 600 is clamped to 540 while its
        // box still stands at 600. Whoever calls pet_motion alone must not read the box as the
        // current position.
        EXPECT_EQ(pet.box_x, whole_pixel(c.x)) << "motion does not refresh the box";
    }
}

// Two independent countdowns run here, one for the drop-in and one for the push. The push is
// damped first and then added, so the first tick moves the pet by 9, not 10: 200 - 9 = 191.
TEST(PetMotion, DropInDampingAndPush) {
    Creature pet = calm_pet(2);
    pet.sink_time = 2;
    pet.vy = 1.0;
    pet.push_time = 2;
    pet.push = -10.0;
    pet_motion(pet);
    EXPECT_DOUBLE_EQ(pet.vy, 0.9);
    EXPECT_EQ(pet.sink_time, 1);
    EXPECT_DOUBLE_EQ(pet.push, -9.0);
    EXPECT_DOUBLE_EQ(pet.x, 191.0);
    // The second tick uses the last push time and moves by 9 * 0.9 = 8.1. The third finds both
    // times at 0 and must leave x where it is, although the push value itself is not zero yet.
    pet_motion(pet);
    pet_motion(pet);
    EXPECT_EQ(pet.sink_time, 0);
    EXPECT_EQ(pet.push_time, 0);
    EXPECT_DOUBLE_EQ(pet.x, 191.0 - 8.1) << "the push ends with its time";
}

// The push time doubles as the clock for turning back: it starts at 50, and the tick that brings
// it to 40 marks a transformed pet, empties its charge and saves its pose. Acting on that mark is
// left to swimming_pet_tick.
TEST(PetMotion, PunchedTransformedPetIsDueToTurnBackTenTicksLater) {
    Creature pet = calm_pet(5);
    pet.transforming = 1;
    pet.charge = 200;
    pet.push_time = 50;
    pet.push = 10.0;
    int ticks = 0;
    // The second condition only ends the loop if the mark is never set, so that a failure shows as
    // a wrong count and not as a hang.
    while (!pet.revert_due && ticks < 50) {
        pet_motion(pet);
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(pet.push_time, 40);
    EXPECT_EQ(pet.charge, 0);
    ASSERT_TRUE(pet.snapshot);
    EXPECT_DOUBLE_EQ(pet.snapshot->x, pet.x) << "the pose of that moment";
    // Ten pushes have moved x by now, yet the box still reads 200 because pet_motion does not
    // touch it. The snapshot has to keep both as they stand, not derive one from the other.
    EXPECT_EQ(pet.snapshot->box_x, 200) << "the box as last refreshed";

    // A REVOVO, and a pet that never transformed, only drift.
    for (uint8_t kind : {16, 5}) {
        Creature other = calm_pet(kind);
        other.transforming = kind == 16 ? 1 : 0;
        other.push_time = 50;
        other.push = 10.0;
        // Fifty ticks use up the whole push time and so pass the count of 40 at which the pet
        // above was marked.
        for (int i = 0; i < 50; ++i) pet_motion(other);
        EXPECT_FALSE(other.revert_due) << int(kind);
        EXPECT_FALSE(other.snapshot) << int(kind);
    }
}

// After the first call the turn stands at 19, and cells advance once per two ticks, giving 19
// turning cells from 0 to 9. The 20th call ends the turn and already runs the swimming cycle to 1,
// which shows cell 0; the 21st brings the cycle to 2 and cell 1.
TEST(PetAnimate, TurnShowsItsCellsThenTheCycleResumes) {
    Creature pet = calm_pet(16);
    pet.vx = -1.0;
    std::vector<int32_t> cells;
    for (int i = 0; i < 21; ++i) {
        pet_animate(pet, 2, 19, 1);
        cells.push_back(pet.cell);
    }
    const std::vector<int32_t> want{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5,
                                    5, 6, 6, 7, 7, 8, 8, 9, 0, 1};
    EXPECT_EQ(cells, want);
    EXPECT_EQ(pet.turn, 0);
    EXPECT_DOUBLE_EQ(pet.facing, -1.0);
    EXPECT_EQ(pet.swim_cycle, 2);
    // The pet keeps moving while it turns, by half its vx per tick: 21 * 0.5 = 10.5, so x is
    // 189.5. Unlike pet_motion, pet_animate does refresh the box, which drops the fraction.
    EXPECT_DOUBLE_EQ(pet.x, 200.0 - 21 * 0.5);
    EXPECT_EQ(pet.box_x, 189);
}

TEST(PetAnimate, TurnEndingClosesTheMouth) {
    Creature pet = calm_pet(16);
    // One tick of the turn is left, so this single call crosses the end: the turn reaches 0, the
    // open mouth is cleared and the cycle goes from 0 to 1.
    pet.turn = 1;
    pet.mouth = 7;
    pet_animate(pet, 2, 19, 1);
    EXPECT_EQ(pet.turn, 0);
    EXPECT_EQ(pet.mouth, 0);
    EXPECT_EQ(pet.swim_cycle, 1) << "the cycle runs in the tick the turn ends";
}

TEST(PetAnimate, CycleWrapsPastItsLimitAndRunsFasterAbovePace) {
    struct Case {
        int32_t divisor, limit, threshold, pace, cycle;
        int32_t want_cycle, want_cell;
    };
    // The cycle steps by 2 when the pace is above the threshold and by 1 otherwise; a pace equal
    // to the threshold is not above it, so 10 becomes 11. The limit is itself a valid value: 18 +
    // 1 = 19 stays, while 18 + 2 = 20 starts again at 0. The cell is the new cycle divided by the
    // divisor, for example 59 / 6 = 9.
    const Case cases[] = {
        {2, 19, 1, 0, 18, 19, 9}, {2, 19, 1, 0, 19, 0, 0},  {2, 19, 1, 2, 18, 0, 0},
        {2, 19, 1, 1, 10, 11, 5}, {2, 19, 1, 2, 10, 12, 6}, {8, 79, 1, 0, 78, 79, 9},
        {6, 59, 2, 3, 57, 59, 9}, {6, 59, 2, 2, 59, 0, 0},  {4, 39, 1, 5, 38, 0, 0},
    };
    for (const Case& c : cases) {
        Creature pet = calm_pet(16);
        pet.pace = c.pace;
        pet.swim_cycle = c.cycle;
        pet_animate(pet, c.divisor, c.limit, c.threshold);
        EXPECT_EQ(pet.swim_cycle, c.want_cycle) << c.divisor << " " << c.cycle;
        EXPECT_EQ(pet.cell, c.want_cell) << c.divisor << " " << c.cycle;
    }
}

TEST(PetIdleSwim, ChanceOfANewPatternEveryTwentyOneTicks) {
    // Two seeds chosen by their first draw below 10. Drawing 0 brings a new pattern; 3 stands for
    // the draws that do not.
    const uint32_t zero = seed_with_first_below(10, 0);
    const uint32_t other = seed_with_first_below(10, 3);
    for (uint32_t seed : {zero, other}) {
        Creature pet = calm_pet(16);
        // Leaves the glide that calm_pet starts with. A gliding pet is skipped by the idle swim,
        // so without this line neither the timer nor the draw could be observed.
        pet.swim_mode = 0;
        vexo::MersenneTwister rng = mt_seed(seed);
        for (int i = 0; i < 20; ++i) pet_idle_swim(pet, rng);
        EXPECT_EQ(rng, mt_seed(seed)) << "no draw before the 21st tick";
        EXPECT_EQ(pet.mode_timer, 20);
        pet_idle_swim(pet, rng);
        EXPECT_EQ(pet.mode_timer, 0);
        EXPECT_EQ(pet.swim_timer, 21);
        if (seed == zero) {
            // A reference generator replays the expected draws: the first is the chance and is
            // thrown away, the second picks one of the patterns 1 to 9. Comparing whole generators
            // also catches a surplus draw, which would shift every random result after it.
            vexo::MersenneTwister ref = mt_seed(seed);
            vexo::mt_next(ref);
            const int32_t mode = 1 + static_cast<int32_t>(vexo::mt_next_below(ref, 9));
            EXPECT_EQ(pet.swim_mode, mode);
            EXPECT_EQ(rng, ref);
        } else {
            EXPECT_EQ(pet.swim_mode, 0);
            EXPECT_EQ(rng, advanced(mt_seed(seed), 1));
        }
    }
}

// The pattern is run as if sink_time were 0, and the saved value is put back afterwards. The pet
// then rises by half of its new vy: -0.5 / 2 = -0.25.
TEST(PetIdleSwim, PatternRunsWithoutTheDropInAndNeverGlides) {
    Creature pet = calm_pet(16);
    pet.swim_mode = 1;  // rising
    pet.sink_time = 5;
    pet.vy = 2.0;
    pet.pose_hold = 3;
    pet.pet_countdown = -2;
    pet.near_food = 0;
    vexo::MersenneTwister rng = mt_seed(9);
    pet_idle_swim(pet, rng);
    EXPECT_DOUBLE_EQ(pet.vy, -0.5) << "the rising pattern as without a drop-in";
    EXPECT_EQ(pet.sink_time, 5) << "restored after the pattern";
    EXPECT_DOUBLE_EQ(pet.y, 200.0 - 0.25);
    // The small counters differ at their ends: pose_hold goes down from 3, pet_countdown goes on
    // below zero, and near_food stays at 0 once it is there.
    EXPECT_EQ(pet.pose_hold, 2);
    EXPECT_EQ(pet.pet_countdown, -3);
    EXPECT_EQ(pet.near_food, 0);

    // A glide is left alone: past its time it would pick a new pattern.
    Creature glider = calm_pet(16);
    glider.swim_timer = 60;
    glider.vx = 3.0;
    pet_idle_swim(glider, rng);
    EXPECT_EQ(glider.swim_mode, SWIM_GLIDE);
    EXPECT_DOUBLE_EQ(glider.vx, 3.0);
    EXPECT_EQ(rng, mt_seed(9));
}

// --- Every kind ------------------------------------------------------------

TEST(SwimmingPetStep, CalmEmptyTankAsksNothingAndDrawsNothing) {
    // Runs past the named kinds on purpose: 0, 1 and 21 have no behaviour of their own and act as
    // a DUROR. Comparing the whole record and the whole generator means that one stray wish or one
    // extra draw fails the test.
    for (int kind = 0; kind <= 22; ++kind) {
        Creature pet = calm_pet(static_cast<uint8_t>(kind));
        // With its active flag set, this kind answers a tank without aliens by switching the
        // attractor off, which is a wish and would not equal the empty record.
        if (kind == 7) pet.active = 0;  // not resting from an attack
        vexo::MersenneTwister rng = mt_seed(17);
        const PetAction action = step(pet, Tank{}, rng);
        EXPECT_EQ(action, PetAction{}) << "kind " << kind;
        EXPECT_EQ(rng, mt_seed(17)) << "kind " << kind;
    }
}

TEST(SwimmingPetTick, ChargeRunsDownAndGlowBuildsWhileTransforming) {
    struct Case {
        uint8_t transforming;
        int32_t charge, glow;
        int32_t want_charge, want_glow;
    };
    // Charge stops at 0 and glow at 20. Charge runs down for other pets too, as the last row shows
    // with 3 to 2, but glow grows only while transforming is set, so its 4 stays.
    const Case cases[] = {
        {1, 360, 0, 359, 1}, {1, 0, 19, 0, 20}, {1, 5, 20, 4, 20}, {0, 3, 4, 2, 4},
    };
    for (const Case& c : cases) {
        Creature pet = calm_pet(16);
        pet.transforming = c.transforming;
        pet.charge = c.charge;
        pet.glow = c.glow;
        PetAction action;
        vexo::MersenneTwister rng = mt_seed(1);
        swimming_pet_tick(action, pet, Tank{}.views(), rng);
        EXPECT_EQ(pet.charge, c.want_charge) << c.charge;
        EXPECT_EQ(pet.glow, c.want_glow) << c.glow;
        // An empty charge alone does not turn the pet back, as the second row shows; that takes
        // the mark which pet_motion sets after a punch.
        EXPECT_FALSE(action.revert);
    }
}

TEST(SwimmingPetTick, PunchedTransformedPetTurnsBackInItsSavedPoseWithoutItsWishes) {
    // A VOZO made by a transformation, punched 9 ticks ago, about to throw.
    Creature pet = calm_pet(5);
    pet.transforming = 1;
    pet.charge = 100;
    pet.glow = 12;
    // One motion brings the push time from 41 to 40, the count at which a transformed pet is
    // marked, so marking and turning back both happen within this one call.
    pet.push_time = 41;
    pet.push = 4.0;
    pet.vx = -1.5;
    pet.vy = 4.0;
    // Makes a throw due in the same tick, together with the hungry guppy below. The pet's step
    // does run and would ask for it, so the test can see that the turning back replaces the whole
    // record of wishes.
    pet.coin_interval = 10;
    pet.coin_timer = 10;
    Tank tank;
    tank.hungry_guppy = true;

    PetAction action;
    vexo::MersenneTwister rng = mt_seed(1);
    swimming_pet_tick(action, pet, tank.views(), rng);
    PetAction want;
    want.revert = true;
    EXPECT_EQ(action, want) << "the throw is dropped";
    EXPECT_FALSE(pet.revert_due);
    EXPECT_FALSE(pet.snapshot);
    // Only the damped push of 4.0 * 0.9 = 3.6 remains. The pose was saved inside pet_motion,
    // before the speed was applied and the box refreshed, and restoring it undoes what the rest of
    // the step did.
    EXPECT_DOUBLE_EQ(pet.x, 200.0 + 3.6) << "pushed, but not moved by its speed";
    EXPECT_DOUBLE_EQ(pet.vx, -1.5);
    EXPECT_DOUBLE_EQ(pet.y, 200.0);
    EXPECT_DOUBLE_EQ(pet.vy, 4.0);
    EXPECT_EQ(pet.box_x, 200);
    EXPECT_EQ(pet.box_y, 200);
    EXPECT_EQ(pet.charge, 0) << "no end-of-step countdown";
    // The stronger sign that the end of the tick was skipped: a transforming pet with a glow of 12
    // would otherwise show 13, whereas a charge of 0 would have stayed at 0 either way.
    EXPECT_EQ(pet.glow, 12);
}

// --- Pets that produce, signal and punch ---------------------------------

TEST(Zezor, BirthWhenTheTimerReachesItsIntervalButNotDuringAnAttack) {
    // Fractions in the position show that the place of birth comes from whole pixels: (100, 150)
    // plus (7, 25) is (107, 175).
    Creature pet = calm_pet(3, 100.7, 150.2);
    pet.coin_timer = 998;
    EXPECT_FALSE(step(pet, Tank{}).birth);
    const PetAction due = step(pet, Tank{});
    ASSERT_TRUE(due.birth);
    EXPECT_EQ(*due.birth, (IPoint{107, 175}));
    EXPECT_EQ(pet.coin_timer, 0);
    // Two steps at the pet's calm speed have passed without a change of x. The caller must run
    // pregnancy_step after the step, or a ZEZOR stays on the spot.
    EXPECT_DOUBLE_EQ(pet.x, 100.7) << "the step leaves the move to pregnancy_step";

    // Due means at or past the interval, not equal to it, so a timer that has already gone beyond
    // it still leads to a birth.
    Creature late = calm_pet(3);
    late.coin_timer = 1005;  // past its interval
    EXPECT_TRUE(step(late, Tank{}).birth);

    Tank attack;
    attack.aliens = {alien_centred(400, 300)};
    Creature waiting = calm_pet(3);
    waiting.coin_timer = 999;
    EXPECT_FALSE(step(waiting, attack).birth);
    // The timer stands still during an attack instead of running on, so the birth is put off and
    // comes with the first tick after the aliens are gone.
    EXPECT_EQ(waiting.coin_timer, 999);
}

TEST(Zezor, PregnancyIntervalsAndNoTurningAboutBeforeABirth) {
    struct Case {
        bool birth;
        size_t guppies;
        int32_t want;
    };
    // The interval to the next birth is chosen from the number of guppies: up to 5 gives 930, 6 to
    // 10 gives 1230, more gives 2000. Without a birth the count is ignored and the interval keeps
    // its old value.
    const Case cases[] = {{true, 1, 930},   {true, 5, 930},   {true, 6, 1230},
                          {true, 10, 1230}, {true, 11, 2000}, {false, 1, 777}};
    for (const Case& c : cases) {
        Creature pet = calm_pet(3);
        pet.coin_interval = 777;
        pregnancy_step(pet, c.birth, c.guppies);
        EXPECT_EQ(pet.coin_interval, c.want) << c.guppies;
    }

    // Both sides of the threshold 1000 - 220 = 780. At 781 the speed to the left is cancelled
    // before the pet is animated, so no turn starts and x stays. At 780 the turn starts and the
    // pet moves by half its speed to 199.5.
    for (int32_t timer : {781, 780}) {
        Creature pet = calm_pet(3);
        pet.coin_timer = timer;  // interval 1000: the last 220 ticks start past 780
        pet.vx = -1.0;
        pregnancy_step(pet, false, 3);
        if (timer == 781) {
            EXPECT_DOUBLE_EQ(pet.vx, 0.0);
            EXPECT_EQ(pet.turn, 0);
            EXPECT_DOUBLE_EQ(pet.x, 200.0);
            EXPECT_DOUBLE_EQ(pet.y, 200.0) << "it sank by the vx it had in its motion";
        } else {
            EXPECT_DOUBLE_EQ(pet.vx, -1.0);
            EXPECT_EQ(pet.turn, 19);
            EXPECT_DOUBLE_EQ(pet.x, 199.5);
        }
        EXPECT_EQ(pet.box_x, whole_pixel(pet.x));
    }
}

TEST(Daro, DropsItsCoinAndMirrorsItsCycle) {
    Creature pet = calm_pet(4, 300.0, 120.0);
    pet.coin_timer = 999;
    pet.swim_cycle = 14;
    const PetAction action = step(pet, Tank{});
    ASSERT_TRUE(action.drop_coin);
    // The coin appears 15 right of and 10 below the corner of the pet's box.
    EXPECT_EQ(*action.drop_coin, (IPoint{315, 130}));
    EXPECT_EQ(pet.swim_cycle, 15);
    EXPECT_EQ(pet.cell, 4) << "19 - 15";

    // The first half of the cycle is shown directly, so cycle 5 is cell 5, and the later part runs
    // backwards through the same cells, so cycle 15 is cell 4.
    Creature early = calm_pet(4);
    early.swim_cycle = 4;
    step(early, Tank{});
    EXPECT_EQ(early.cell, 5);

    Tank attack;
    attack.aliens = {alien_centred(400, 300)};
    Creature waiting = calm_pet(4);
    waiting.coin_timer = 999;
    EXPECT_FALSE(step(waiting, attack).drop_coin);
    EXPECT_EQ(waiting.coin_timer, 999);
}

TEST(Vozo, ThrowsWhenFishAreHungryOrEveryOtherDueTickBesideAZozizode) {
    struct Case {
        bool zozizode, hungry;
        int32_t meals;
        bool throws;
        int32_t want_timer, want_meals;
    };
    // The timer reaches 65 in each row, so the throw is due and only the other conditions decide.
    // With no ZOZIZODE and no hunger the timer is kept and the pet stays ready. Beside a ZOZIZODE,
    // meals counts the due ticks: at 0 the turn is skipped and the timer returns to 0, at 1 it
    // throws. Hungry fish override the skip, but the count still goes up. A throw puts the timer
    // to -10.
    const Case cases[] = {
        {false, false, 0, false, 65, 0}, {false, true, 0, true, -10, 0},
        {true, false, 0, false, 0, 1},   {true, false, 1, true, -10, 2},
        {true, true, 0, true, -10, 1},
    };
    for (const Case& c : cases) {
        Creature pet = calm_pet(5, 200.0, 100.0);
        pet.coin_interval = 65;
        pet.coin_timer = 64;
        pet.meals = c.meals;
        Tank tank;
        tank.zozizode_present = c.zozizode;
        tank.hungry_guppy = c.hungry;
        const PetAction action = step(pet, tank);
        EXPECT_EQ(action.throw_food.has_value(), c.throws) << c.zozizode << c.hungry << c.meals;
        EXPECT_EQ(pet.coin_timer, c.want_timer) << c.zozizode << c.hungry << c.meals;
        EXPECT_EQ(pet.meals, c.want_meals) << c.zozizode << c.hungry << c.meals;
        if (action.throw_food) {
            // Food leaves 15 right of and 10 below the box corner, and the 2 is the side for a pet
            // swimming right; the case below expects 1 for one swimming left.
            EXPECT_EQ(*action.throw_food, (PetThrow{IPoint{215, 110}, 2}));
        }
    }

    // Without hungry fish it keeps waiting, every tick, past its interval.
    Creature waiting = calm_pet(5);
    waiting.coin_interval = 65;
    waiting.coin_timer = 80;
    EXPECT_FALSE(step(waiting, Tank{}).throw_food);
    Tank hungry;
    hungry.hungry_guppy = true;
    waiting.vx = -0.5;
    const PetAction late = step(waiting, hungry);
    ASSERT_TRUE(late.throw_food);
    EXPECT_EQ(late.throw_food->side, 1) << "swimming left";
}

TEST(Vozo, ThrowingStrokeNineTicksAfterAThrow) {
    Creature pet = calm_pet(5);
    // A throw leaves the timer at -10, so it comes to -1 nine ticks later, and that tick makes the
    // cycle jump to 10. The cell was already taken from the ordinary step, 4 / 2 = 2, so the
    // stroke is first seen one tick later as 11 / 2 = 5.
    pet.coin_timer = -2;
    pet.swim_cycle = 3;
    step(pet, Tank{});
    EXPECT_EQ(pet.coin_timer, -1);
    EXPECT_EQ(pet.swim_cycle, 10);
    EXPECT_EQ(pet.cell, 2) << "the cell of the cycle step before the stroke";
    step(pet, Tank{});
    EXPECT_EQ(pet.swim_cycle, 11);
    EXPECT_EQ(pet.cell, 5);
}

TEST(Vurod, SongLastsTheLastHundredTicksOfItsInterval) {
    struct Case {
        int32_t timer;
        PetSwitch song;
        int32_t want_timer;
    };
    // The song starts only in the tick that brings the timer to exactly 900; at 951 the wish is
    // not repeated. It ends at or past 1000, where the timer also goes back to 0, so a timer of
    // 1200 still switches it off.
    const Case cases[] = {{898, PetSwitch::Unchanged, 899},
                          {899, PetSwitch::On, 900},
                          {950, PetSwitch::Unchanged, 951},
                          {999, PetSwitch::Off, 0},
                          {1200, PetSwitch::Off, 0}};
    for (const Case& c : cases) {
        Creature pet = calm_pet(6);
        pet.coin_timer = c.timer;
        EXPECT_EQ(step(pet, Tank{}).song, c.song) << c.timer;
        EXPECT_EQ(pet.coin_timer, c.want_timer) << c.timer;
    }
    Tank attack;
    attack.aliens = {alien_centred(400, 300)};
    Creature pet = calm_pet(6);
    pet.coin_timer = 899;
    EXPECT_EQ(step(pet, attack).song, PetSwitch::Unchanged);
    // The frozen timer means the start of the song is kept, not lost: the tick after the attack
    // would bring it to 900.
    EXPECT_EQ(pet.coin_timer, 899);
}

TEST(Vurod, BlinksAtTheStartOfItsSwimmingCycles) {
    // For this kind the active flag is the blink. It is drawn when the cycle comes round to 0, and
    // a draw of 0 out of 10 sets it.
    const uint32_t zero = seed_with_first_below(10, 0);
    Creature pet = calm_pet(6);
    pet.active = 0;
    // The last value of the cycle, so the next step wraps it to 0 and makes the draw.
    pet.swim_cycle = 19;
    vexo::MersenneTwister rng = mt_seed(zero);
    step(pet, Tank{}, rng);
    EXPECT_EQ(pet.swim_cycle, 0);
    EXPECT_EQ(pet.active, 1);
    EXPECT_EQ(rng, advanced(mt_seed(zero), 1));

    step(pet, Tank{}, rng);  // cycle 1: the flag goes out without a draw
    EXPECT_EQ(pet.active, 0);
    EXPECT_EQ(rng, advanced(mt_seed(zero), 1));
    step(pet, Tank{}, rng);  // cycle 2: nothing
    EXPECT_EQ(rng, advanced(mt_seed(zero), 1));
}

TEST(Vezezavod, CallsTheSmallFishThroughAnAttackAndRestsAfterIt) {
    Tank attack;
    attack.aliens = {alien_centred(400, 300)};
    Creature pet = calm_pet(7);
    pet.active = 0;
    pet.coin_interval = 120;

    // The tick that starts the call loads the timer with the interval and does not count itself:
    // 120 after the first step, 119 after the second. The wish to attract is renewed on each tick,
    // not sent once.
    EXPECT_EQ(step(pet, attack).attract, PetSwitch::On);
    EXPECT_EQ(pet.active, 1);
    EXPECT_EQ(pet.coin_timer, 120);
    EXPECT_EQ(step(pet, attack).attract, PetSwitch::On);
    EXPECT_EQ(pet.coin_timer, 119);

    // The first tick without aliens turns the attractor off.
    EXPECT_EQ(step(pet, Tank{}).attract, PetSwitch::Off);
    // Here the flag means calling and the timer changes its role: after the attack it holds 30
    // ticks of rest. The 40 quiet steps below outlast that, which shows that the timer stops at 0
    // and does not start a new call by itself.
    EXPECT_EQ(pet.active, 0);
    EXPECT_EQ(pet.coin_timer, 30);
    // Then it rests and asks nothing until the next attack.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(step(pet, Tank{}).attract, PetSwitch::Unchanged);
    EXPECT_EQ(pet.coin_timer, 0);
    EXPECT_EQ(pet.active, 0);
}

TEST(Vezezavod, StrayingSmallGuppyKeepsItCalling) {
    Tank attack;
    attack.aliens = {alien_centred(400, 300)};
    struct Case {
        int32_t cx, cy, stage;
        int32_t want_timer;
    };
    // The pet's centre is (240, 240); straying means more than 10 away in
    // both directions.
    const Case cases[] = {{300, 300, 0, 100}, {300, 300, 1, 100}, {300, 300, 2, 0},
                          {250, 300, 0, 0},   {300, 250, 0, 0},   {251, 229, 1, 100}};
    for (const Case& c : cases) {
        Creature pet = calm_pet(7);
        // A call whose time is used up. Without a straying fish the timer would stay at 0, so 100
        // can come only from the extension.
        pet.active = 1;
        pet.coin_timer = 0;
        Tank tank = attack;
        tank.guppies = {guppy_centred(c.cx, c.cy, c.stage)};
        EXPECT_EQ(step(pet, tank).attract, PetSwitch::On);
        EXPECT_EQ(pet.coin_timer, c.want_timer) << c.cx << "," << c.cy;
        EXPECT_EQ(pet.active, 1);
    }
}

TEST(Diziveza, DropsABombWhenDue) {
    Creature pet = calm_pet(9, 250.0, 300.0);
    pet.coin_timer = 999;
    const PetAction action = step(pet, Tank{});
    ASSERT_TRUE(action.drop_bomb);
    // Taken from the box corner with the same offset of (15, 10) that DARO uses for its coin.
    EXPECT_EQ(*action.drop_bomb, (IPoint{265, 310}));
    EXPECT_EQ(pet.coin_timer, 0);
}

TEST(Ridov, FleesToTheFarSideFromTheNearestAlien) {
    struct Case {
        int32_t ax, ay;
        double want_vx, want_vy;
    };
    // The pet starts at vx 0.5, vy 0.
    const Case cases[] = {{100, 100, 2.5, 2.0}, {500, 350, -1.5, -2.0}, {310, 280, -1.5, -2.0}};
    for (const Case& c : cases) {
        Creature pet = calm_pet(10);
        pet.swim_timer = 5;
        Tank tank;
        tank.aliens = {alien_centred(c.ax, c.ay)};
        EXPECT_EQ(step(pet, tank), PetAction{});
        EXPECT_DOUBLE_EQ(pet.vx, c.want_vx) << c.ax;
        EXPECT_DOUBLE_EQ(pet.vy, c.want_vy) << c.ax;
        // The change of course sets the timer back to 0 and the same tick then counts it to 1, so
        // the pet has to wait again before its next change of course.
        EXPECT_EQ(pet.swim_timer, 1);
    }
    // Not before its timer passes 4.
    Creature pet = calm_pet(10);
    pet.swim_timer = 4;
    Tank tank;
    tank.aliens = {alien_centred(100, 100)};
    step(pet, tank);
    EXPECT_DOUBLE_EQ(pet.vx, 0.5);
    EXPECT_EQ(pet.swim_timer, 5);
}

TEST(Dero, AsksForTheSonarWhileAShopItemIsHidden) {
    Creature pet = calm_pet(11);
    Tank tank;
    tank.shop_unrevealed = true;
    EXPECT_TRUE(step(pet, tank).sonar);
    EXPECT_FALSE(step(pet, Tank{}).sonar);
    // Two steps, one with a hidden item and one without, and the timer counted both: asking for
    // the sonar does not replace the idle swim.
    EXPECT_EQ(pet.swim_timer, 2) << "its idle timers run";
}

TEST(Zuz, HumsEachTimeItsTimerReachesTheIntervalExactly) {
    Creature pet = calm_pet(15);
    pet.coin_interval = 3000;
    pet.coin_timer = 2999;
    EXPECT_TRUE(step(pet, Tank{}).hum);
    EXPECT_EQ(pet.coin_timer, 3000);
    // This also shows that the wish is cleared, since the helper hands in a record with hum
    // already set. Equality matters: with a test for at or past the interval the pet would hum on
    // every tick while it waits.
    EXPECT_FALSE(step(pet, Tank{}).hum);
    EXPECT_EQ(pet.coin_timer, 3001) << "it waits, ready, past its interval";

    // A discharge puts it back (the press raises the interval).
    pet.coin_timer = -20;
    pet.coin_interval = 3200;
    int hums = 0;
    // From -20 the timer reaches 3200 after 3220 steps, so 3300 steps pass that point once and go
    // 80 beyond it.
    for (int i = 0; i < 3300; ++i) hums += step(pet, Tank{}).hum ? 1 : 0;
    EXPECT_EQ(hums, 1);

    Tank attack;
    attack.aliens = {alien_centred(400, 300)};
    Creature waiting = calm_pet(15);
    waiting.coin_interval = 3000;
    waiting.coin_timer = 2999;
    EXPECT_FALSE(step(waiting, attack).hum);
    EXPECT_EQ(waiting.coin_timer, 2999);
}

TEST(Zuz, FloatsWithoutSinkingAndADriftFromAPunchWearsOff) {
    Creature pet = calm_pet(15);
    // Standing still is the speed at which an ordinary pet sinks most, by 1 over its speed. Here y
    // changes by 0.5 / 2 = 0.25, which is its vy alone.
    pet.vx = 0.0;
    pet.vy = 2.0;
    step(pet, Tank{});
    EXPECT_DOUBLE_EQ(pet.vy, 0.5);
    EXPECT_DOUBLE_EQ(pet.y, 200.25) << "only its own vy moves it down";

    Creature punched = calm_pet(15);
    punched.vx = 0.0;
    punched.push_time = 50;
    punched.push = -15.0;
    double drift = 0.0;
    // Repeats the rule of pet_motion by hand: damp by 0.9, then move. The sum is about -134.3,
    // which leaves the pet near x 65.7, well inside the left edge, so no clamp disturbs the
    // comparison.
    double push = -15.0;
    for (int i = 0; i < 50; ++i) {
        push *= 0.9;
        drift += push;
    }
    for (int i = 0; i < 50; ++i) step(punched, Tank{});
    EXPECT_EQ(punched.push_time, 0) << "free to be punched again";
    // A small tolerance is needed because the pet adds the pushes onto 200 one at a time while the
    // reference sums them from 0, and the two orders round differently.
    EXPECT_NEAR(punched.x, 200.0 + drift, 1e-9);
    const double x = punched.x;
    step(punched, Tank{});
    EXPECT_DOUBLE_EQ(punched.x, x);
}

TEST(Revevevorer, SpitsItsPelletGlowsAndRollsItsPatternNearTheBottom) {
    Creature pet = calm_pet(18, 120.0, 90.0);
    // 95 is the upper limit that the motion clamps to, so the pet keeps this height through the
    // step. Setting y by hand leaves the box behind, and the pellet's place is taken from the box,
    // hence the refresh.
    pet.y = 95.0;
    refresh_box(pet);
    pet.coin_timer = 999;
    const PetAction action = step(pet, Tank{});
    ASSERT_TRUE(action.spit_pellet);
    EXPECT_EQ(*action.spit_pellet, (IPoint{135, 105}));
    EXPECT_EQ(pet.glow, 1);

    // While transforming, swimming_pet_tick raises the glow at its end; if the step did so as
    // well, it would grow by 2 per tick.
    Creature transforming = calm_pet(18);
    transforming.transforming = 1;
    step(transforming, Tank{});
    EXPECT_EQ(transforming.glow, 0) << "left to the end of the tick";

    // Low in the tank it may pick a new pattern in any tick.
    const uint32_t seed = seed_with_first_below(10, 4);
    // One pixel decides: at 321 the chance is drawn without waiting for 21 ticks, at 320 it is
    // not. The seed draws 4, so the chance fails and exactly one draw is used. The calm speed
    // causes no sinking, so the height does not change before the check.
    Creature low = calm_pet(18, 200.0, 321.0);
    vexo::MersenneTwister rng = mt_seed(seed);
    step(low, Tank{}, rng);
    EXPECT_EQ(rng, advanced(mt_seed(seed), 1));
    EXPECT_EQ(low.mode_timer, 0);
    Creature high = calm_pet(18, 200.0, 320.0);
    rng = mt_seed(seed);
    step(high, Tank{}, rng);
    EXPECT_EQ(rng, mt_seed(seed));
}

// Run once for each side. The time of 30 is only the start of the count: the glove goes on past it
// and is removed in the 35th tick, when the optional pet_state becomes empty.
TEST(Zirazi, GlovePunchesSeventeenTicksWithItsReachAndIsGoneAfterThirtyFive) {
    for (uint8_t direction : {uint8_t{1}, uint8_t{0}}) {
        Creature pet = calm_pet(20);
        pet.vx = 0.5;
        pet.pet_state = Glove{.direction = direction, .glove_x = -200, .glove_y = -200,
                              .glove_time = 30, .glove_latch = 0};
        pet.mouth = 40;
        std::vector<int32_t> reach;  // by tick: -1 without a punch
        std::vector<int32_t> cells;
        int ticks = 0;
        while (pet.pet_state && ticks < 40) {
            // Kept from before the step, because the sweep and the glove are placed from the old
            // box and the step refreshes it at its end while the pet drifts on.
            const int32_t box_x = pet.box_x;
            const int32_t box_y = pet.box_y;
            const PetAction action = step(pet, Tank{});
            if (action.sweep) {
                EXPECT_EQ(action.sweep->y, box_y + 40);
                // A punch to the right starts 60 from the box corner and grows to the right, one
                // to the left starts 20 from it and grows to the left. Taking off the base and
                // turning the sign round lets both sides share one list of reaches.
                const int32_t base = direction == 1 ? box_x + 60 : box_x + 20;
                reach.push_back((action.sweep->x - base) * (direction == 1 ? 1 : -1));
            } else {
                reach.push_back(-1);
            }
            if (ticks == 5 && pet.pet_state) {
                EXPECT_EQ(pet.pet_state->glove_x, direction == 1 ? box_x - 20 : box_x - 60);
                EXPECT_EQ(pet.pet_state->glove_y, box_y);
            }
            cells.push_back(pet.cell);
            ++ticks;
        }
        EXPECT_EQ(ticks, 35);
        // The expected 35 ticks are 5 of waiting, then 4 + 5 + 8 = 17 of punching with the reach
        // growing from 0 over 30 to 60, then 13 without a sweep.
        std::vector<int32_t> want(5, -1);
        want.insert(want.end(), 4, 0);
        want.insert(want.end(), 5, 30);
        want.insert(want.end(), 8, 60);
        want.insert(want.end(), 13, -1);
        EXPECT_EQ(reach, want) << int(direction);
        const std::vector<int32_t> first_cells{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4};
        EXPECT_EQ(std::vector<int32_t>(cells.begin(), cells.begin() + 12), first_cells);
        // The mouth counts down once per tick, from 40 to 5 in 35 ticks. It opens by one cell per
        // two ticks, holds cell 4, and near the end shows half of what is left: 5 / 2 = 2.
        EXPECT_EQ(cells[34], 2) << "the mouth closes after the glove is gone";
        EXPECT_EQ(pet.mouth, 5);
    }
}

TEST(Zirazi, NeverTurnsWithItsGloveAndItsLatchRunsDown) {
    Creature pet = calm_pet(20);
    // Direction 1 is to the right, so a speed to the left works against the glove. It is set to 0
    // before the turn is decided, as pregnancy_step does for a birth; the same pet without a glove
    // starts to turn.
    pet.pet_state = Glove{.direction = 1, .glove_x = 0, .glove_y = 0, .glove_time = 20,
                          .glove_latch = 2};
    pet.vx = -2.0;
    step(pet, Tank{});
    EXPECT_DOUBLE_EQ(pet.vx, 0.0);
    EXPECT_EQ(pet.turn, 0);
    EXPECT_EQ(pet.pet_state->glove_latch, 1);
    EXPECT_EQ(pet.pet_state->glove_time, 19);

    Creature free = calm_pet(20);
    free.vx = -2.0;
    step(free, Tank{});
    EXPECT_EQ(free.turn, 19);
}

TEST(Zirazi, TiredSinksAndPicksNoNewPattern) {
    const uint32_t seed = seed_with_first_below(10, 0);
    Creature pet = calm_pet(20);
    pet.swim_mode = 0;
    pet.tired = 5;
    // One tick before the idle swim draws its chance, and the seed makes that draw succeed, so
    // being tired is the only thing that can hold back a new pattern.
    pet.mode_timer = 20;
    pet.act_anim = 3;
    vexo::MersenneTwister rng = mt_seed(seed);
    step(pet, Tank{}, rng);
    EXPECT_EQ(pet.swim_mode, 0);
    EXPECT_EQ(rng, advanced(mt_seed(seed), 1)) << "the chance is drawn, the pattern not";
    EXPECT_DOUBLE_EQ(pet.vy, 1.0) << "a tired ZIRAZI sinks faster";
    EXPECT_EQ(pet.tired, 4);
    EXPECT_EQ(pet.act_anim, 2);

    Creature rested = calm_pet(20);
    rested.swim_mode = 0;
    rested.mode_timer = 20;
    rng = mt_seed(seed);
    step(rested, Tank{}, rng);
    EXPECT_NE(rested.swim_mode, 0);
    // Two draws for a rested pet against one for a tired one. The difference matters to anyone
    // reordering the checks, since it shifts all later random results of the game.
    EXPECT_EQ(rng, advanced(mt_seed(seed), 2));
}

// --- Pets that fight ------------------------------------------------------

TEST(Duror, ChasesTheNearestAlienAndPokesTheFirstItTouches) {
    Creature pet = calm_pet(2, 200.5, 200.0);  // centre (240.5, 240)
    pet.swim_timer = 5;
    Tank tank;
    // List order: far, touching (19.5 across), touching and nearer.
    tank.aliens = {alien_centred(500, 400), alien_centred(260, 255), alien_centred(245, 245)};
    const PetAction action = step(pet, tank);
    PetAction want;
    // Index 1, not 2: steering and poking search the list separately. The chase takes the smallest
    // distance, which is the last alien, while the poke goes to the first entry within reach, here
    // 19.5 across and 15 down.
    want.poke = 1;
    EXPECT_EQ(action, want);
    EXPECT_DOUBLE_EQ(pet.vx, 3.0) << "toward the nearest (245, 245)";
    EXPECT_DOUBLE_EQ(pet.vy, 1.5);
    EXPECT_EQ(pet.pace, 1);

    Creature apart = calm_pet(2, 200.5, 200.0);
    Tank edge;
    // Each alien is off on one axis only, and that is enough to prevent the poke. A distance of
    // exactly 20 is already out of reach.
    edge.aliens = {alien_centred(261, 240), alien_centred(240, 260)};  // 20.5 and 20 away
    EXPECT_FALSE(step(apart, edge).poke);
}

TEST(Duror, AnyKindOutsideTheTableIsADuror) {
    for (int kind : {0, 1, 21, 200}) {
        Creature pet = calm_pet(static_cast<uint8_t>(kind));
        Tank tank;
        tank.aliens = {alien_centred(250, 250)};
        // An optional holding index 0, which is not the same as an empty one: the only alien is
        // the first in the list.
        EXPECT_EQ(step(pet, tank).poke, std::optional<uint64_t>(0)) << kind;
    }
}

TEST(Duror, SpeedLimitsOfTheChase) {
    Creature pet = calm_pet(2);
    // Lets the chase steer within this very step. Speed and pace start at values to which the
    // chase adds nothing more, with the alien up and to the right so that both axes would
    // otherwise grow further.
    pet.swim_timer = 5;
    pet.vx = 10.0;
    pet.vy = -4.0;
    pet.pace = 5;
    Tank tank;
    tank.aliens = {alien_centred(500, 100)};
    step(pet, tank);
    EXPECT_DOUBLE_EQ(pet.vx, 10.0);
    EXPECT_DOUBLE_EQ(pet.vy, -4.0);
    EXPECT_EQ(pet.pace, 5);
}

TEST(Zoro, BitesAliensAndOpensItsMouthWhenClose) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> aliens;
        int32_t mouth;
        std::optional<uint64_t> bite;
        int32_t want_cell;
    };
    // Pet centre (240, 240).
    const Case cases[] = {
        {{{255, 255}}, 0, 0, 0},
        {{{265, 240}, {250, 250}}, 0, std::nullopt, 9},  // the first within 30 opens the mouth
        {{{265, 240}, {250, 250}}, 4, 1, 3},             // already open: the bite
        {{{500, 500}, {250, 250}}, 0, 1, 0},
        {{{270, 240}}, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Creature pet = calm_pet(13);
        pet.mouth = c.mouth;
        pet.coin_timer = 5;
        Tank tank;
        for (auto [x, y] : c.aliens) tank.aliens.push_back(alien_centred(x, y));
        // Right on the pet's centre, the easiest prey there could be, so a missing bite can only
        // come from the attack.
        tank.guppies = {guppy_centred(240, 240)};
        const PetAction action = step(pet, tank);
        EXPECT_EQ(action.bite, c.bite) << c.aliens.size() << " " << c.mouth;
        EXPECT_FALSE(action.eat_guppy) << "it ignores guppies during an attack";
        EXPECT_EQ(pet.cell, c.want_cell) << c.aliens.size() << " " << c.mouth;
        EXPECT_EQ(pet.coin_timer, 5) << "no hunger during an attack";
    }
}

TEST(Zoro, HuntsAGuppyOnlyWhenHungry) {
    Tank tank;
    tank.guppies = {guppy_centred(400, 300), guppy_centred(250, 230)};
    Creature fed = calm_pet(13);
    fed.coin_interval = 1570;
    // Hunger begins past the interval, not at it: with 1570 of 1570 the pet ignores both guppies
    // and the timer goes to 1571, and the next step eats the second, which is the one in reach.
    fed.coin_timer = 1570;
    EXPECT_EQ(step(fed, tank), PetAction{});
    EXPECT_EQ(fed.coin_timer, 1571);

    const PetAction meal = step(fed, tank);  // now hungry
    EXPECT_EQ(meal.eat_guppy, std::optional<uint64_t>(1));
    EXPECT_EQ(fed.coin_timer, 1) << "fed, and the tick counts";

    // Hungry, chasing the nearest guppy with the slower limit.
    Creature hunter = calm_pet(13);
    hunter.coin_timer = 2000;
    hunter.swim_timer = 5;
    hunter.vx = 7.0;
    Tank far;
    far.guppies = {guppy_centred(500, 240)};
    EXPECT_FALSE(step(hunter, far).eat_guppy);
    // The limit is checked before the gain of 2.5 is added, so 7.0 may end at 9.5, above 8. Once
    // there, the next step adds nothing, though a chase of aliens goes on up to 10.
    EXPECT_DOUBLE_EQ(hunter.vx, 9.5);
    hunter.swim_timer = 5;
    step(hunter, far);
    EXPECT_DOUBLE_EQ(hunter.vx, 9.5) << "not above 8 between attacks";
}

// Builds a view that can be caught by default; each test then spoils one property. A fish of
// nullopt means that no marked fish belongs to the projectile.
ProjectileView missile(uint64_t index, IPoint at, std::optional<IPoint> fish, int32_t launch = 5,
                       bool caught = false, int32_t kind = PROJECTILE_MISSILE) {
    return ProjectileView{.index = index, .fish = fish, .kind = kind, .launch = launch,
                          .box_x = at.x, .box_y = at.y, .caught = caught};
}

TEST(Rozeziz, CatchesTheMissileClosestToItsFish) {
    Creature pet = calm_pet(19, 100.0, 150.0);
    pet.coin_interval = 100;
    pet.coin_timer = 50;
    Tank tank;
    const IPoint fish{300, 300};
    // The first four lie at a squared distance of 0 or 1 from the fish and would win at once if
    // their rule were dropped. Of the rest, index 4 is 40 * 40 = 1600 away, and 5 and 6 are both
    // 20 * 20 + 10 * 10 = 500 away. A launch of 10 is still accepted, 11 is not.
    tank.missiles = {
        missile(0, {301, 300}, fish, 11),                     // too young
        missile(1, {300, 301}, fish, 5, true),                // already caught
        missile(2, {300, 300}, std::nullopt, 5, false, PROJECTILE_STRIKE),
        missile(3, {300, 299}, std::nullopt),                 // its fish is gone
        missile(4, {340, 300}, fish, 10),
        missile(5, {320, 310}, fish, 0),
        missile(6, {320, 310}, fish, 0),                      // a tie: the earlier wins
    };
    const PetAction action = step(pet, tank);
    ASSERT_TRUE(action.catch_missile);
    EXPECT_EQ(*action.catch_missile, (PetCatch{5, IPoint{140, 160}}));
    // The catch starts the strike clock again. It stood at 50 of 100 and was not due, so the 0
    // comes from the catch alone.
    EXPECT_EQ(pet.coin_timer, 0);
    EXPECT_EQ(pet.mouth, 9) << "opened to 10, then the cell counts it down";

    Creature busy = calm_pet(19);
    busy.act_anim = 5;
    Tank one;
    one.missiles = {missile(0, {320, 310}, fish)};
    EXPECT_FALSE(step(busy, one).catch_missile) << "no catch while throwing";
    EXPECT_EQ(busy.act_anim, 4);

    Creature far = calm_pet(19);
    Tank distant;
    distant.missiles = {missile(0, {10'300, 300}, fish)};  // 10^8 away: not below the start
    EXPECT_FALSE(step(far, distant).catch_missile);
}

TEST(Rozeziz, ThrowsAtTheNearestAlienNoStrikeAimsAt) {
    Tank tank;
    tank.aliens = {alien_centred(250, 250), alien_centred(400, 300), alien_centred(500, 400)};
    // The nearest alien is already the target of a strike, so the next nearest is chosen. The
    // result is its index in the full list of aliens, not in a filtered one.
    tank.struck = {0};
    Creature pet = calm_pet(19, 100.0, 150.0);
    pet.coin_interval = 100;
    pet.coin_timer = 100;
    const PetAction action = step(pet, tank);
    ASSERT_TRUE(action.strike);
    EXPECT_EQ(*action.strike, (PetStrike{IPoint{140, 150}, 1}));
    EXPECT_EQ(pet.act_anim, 50);
    EXPECT_EQ(pet.coin_timer, 0);

    Creature left = calm_pet(19, 100.0, 150.0);
    left.vx = -0.5;
    left.coin_interval = 100;
    left.coin_timer = 100;
    // The strike leaves from the side the pet faces: 40 right of the box corner when swimming
    // right, at the corner itself when swimming left.
    EXPECT_EQ(step(left, tank).strike->from, (IPoint{100, 150}));

    // Every alien already aimed at: no strike, but the clock starts again.
    tank.struck = {2, 0, 1};
    Creature idle = calm_pet(19);
    idle.coin_interval = 100;
    idle.coin_timer = 100;
    EXPECT_FALSE(step(idle, tank).strike);
    EXPECT_EQ(idle.coin_timer, 0);
    EXPECT_EQ(idle.act_anim, 50);

    // Still throwing from the last throw: the clock throws again.
    Creature again = calm_pet(19);
    // A throw in progress blocks a catch, as shown above, but not a strike. The running animation
    // is not started afresh; it only counts down from 10 to 9.
    again.act_anim = 10;
    again.coin_interval = 100;
    again.coin_timer = 100;
    tank.struck = {};
    EXPECT_TRUE(step(again, tank).strike);
    EXPECT_EQ(again.act_anim, 9);

    // Its clock runs between attacks too, without a throw.
    Creature calm = calm_pet(19);
    calm.coin_interval = 100;
    calm.coin_timer = 100;
    EXPECT_EQ(step(calm, Tank{}), PetAction{});
    EXPECT_EQ(calm.coin_timer, 0);
    EXPECT_EQ(calm.act_anim, 50);
}

TEST(Rozeziz, AlertRisesWithAliensAndShowsAsItsCell) {
    Tank tank;
    tank.aliens = {alien_centred(500, 400)};
    Creature pet = calm_pet(19);
    std::vector<int32_t> cells;
    for (int i = 0; i < 11; ++i) {
        step(pet, tank);
        cells.push_back(pet.cell);
    }
    EXPECT_EQ(pet.alert, 10);
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(cells[8], 9);
    // The alert rises by 1 per step up to 10 and is itself the cell while it lies between the two
    // ends. When the aliens go, it drops to 9 and becomes visible again.
    EXPECT_EQ(cells[10], pet.swim_cycle / 4) << "at 10 the swimming cycle shows again";
    step(pet, Tank{});
    EXPECT_EQ(pet.alert, 9);
    EXPECT_EQ(pet.cell, 9);
}

// --- Pets that collect ------------------------------------------------------

TEST(Vuvizo, NearTargetsAcrossCountAsFiftyAway) {
    // Pet centre (240, 240). A coin right below (30 down) counts as 50
    // across: 58 away; one 55 across at the same height is 55 away.
    Creature pet = calm_pet(12);
    pet.swim_timer = 5;
    Tank tank;
    // A coin's centre lies 36 from its box corner, so the arguments are the wanted centre less 36.
    // By plain distance the lower coin would win with 30 against 55; counted as 50 across it is
    // sqrt(2500 + 900), about 58, and loses.
    tank.coins = {coin_at(240 - 36, 270 - 36), coin_at(295 - 36, 240 - 36)};
    step(pet, tank);
    EXPECT_DOUBLE_EQ(pet.vx, 0.5 + 0.5) << "toward the coin on the right";
    EXPECT_DOUBLE_EQ(pet.speed, 0.5);

    // Against a coin 36 away (30 across, 20 down), one 16 across at the same
    // height is nearer, one 15 across counts as 50 away.
    for (int32_t across : {16, 15}) {
        // The tested coin lies to the left, the other to the right, so the sign of the change in
        // vx tells which was chosen. At 16 across it wins against 36 and vx falls from 0.5 to 0.4.
        // At 15 it counts as 50, the right coin wins and vx rises to 1.0.
        Creature near = calm_pet(12);
        near.swim_timer = 5;
        Tank close;
        close.coins = {coin_at(270 - 36, 260 - 36), coin_at(240 - across - 36, 240 - 36)};
        step(near, close);
        EXPECT_DOUBLE_EQ(near.vx, across == 16 ? 0.4 : 1.0) << across;
    }

    Creature other = calm_pet(12, 201.0, 200.0);  // centre (241, 240)
    other.swim_timer = 5;
    tank.coins = {coin_at(240 - 36, 260 - 36), coin_at(305 - 36, 240 - 36)};  // 53 vs 64
    step(other, tank);
    // The chosen coin is one pixel off the pet's centre, which counts as centred, so the speed
    // across is stopped instead of adjusted.
    EXPECT_DOUBLE_EQ(other.vx, 0.0) << "centred on the coin below";
}

TEST(Vuvizo, LiftsCoinsAndPlainPelletsWithinReach) {
    Creature pet = calm_pet(12, 200.0, 200.6);  // centre (240, 240.6)
    Tank tank;
    Coin collected = coin_at(214, 214);
    collected.collected = 1;
    // The first three lie closer than the last but may not be lifted: one is already collected,
    // and the kinds 17 and 18 are left alone. The wanted index is therefore 3.
    tank.coins = {collected, coin_at(214, 214, 17), coin_at(214, 214, 18), coin_at(230, 230, 3)};
    FoodPellet thrown = food_at(230, 230);
    thrown.drift = 1;
    FoodPellet spat = food_at(235, 235);
    spat.origin = 2;
    tank.food = {thrown, spat, food_at(230, 230)};
    const PetAction action = step(pet, tank);
    // The second value is the new height: 25 above the pet's y of 200.6 for a coin and 30 above
    // for a pellet, with the fraction dropped. The pellet with index 1 comes before the plain one
    // in the list and is taken first.
    EXPECT_EQ(action.lift_coin, (PetLift{3, 175}));
    EXPECT_EQ(action.lift_pellet, (PetLift{1, 170})) << "any pellet not thrown";

    Tank attack = tank;
    attack.aliens = {alien_centred(500, 400)};
    Creature fighting = calm_pet(12, 200.0, 200.6);
    const PetAction during = step(fighting, attack);
    EXPECT_TRUE(during.lift_coin);
    EXPECT_FALSE(during.lift_pellet) << "the food is left alone during an attack";

    // Coins out of reach: 30 away is not within.
    Creature apart = calm_pet(12);
    Tank edge;
    // 30 across at the same height; the reach is strict, while the coin at 26 across above was
    // lifted.
    edge.coins = {coin_at(270 - 36, 240 - 36)};
    EXPECT_FALSE(step(apart, edge).lift_coin);
}

TEST(Vuvizo, SwimsFastOnlyWhileSomethingCanBeCollected) {
    Creature pet = calm_pet(12);
    step(pet, Tank{});
    // Speed divides the movement, so the smaller value is the faster one: 1.8 for idling, 0.5 for
    // collecting.
    EXPECT_DOUBLE_EQ(pet.speed, 1.8);
    Tank only_bombs;
    only_bombs.coins = {coin_at(100, 100, 17)};
    // Puts the other value in first, so that the 1.8 below must have been set by this step. A tank
    // holding only a coin of kind 17 counts as empty.
    pet.speed = 0.5;
    step(pet, only_bombs);
    EXPECT_DOUBLE_EQ(pet.speed, 1.8);
    Tank coin;
    coin.coins = {coin_at(100, 100, 2)};
    step(pet, coin);
    EXPECT_DOUBLE_EQ(pet.speed, 0.5);
}

TEST(Ridid, RevivesOnlyFreshCorpsesAndStandsByOldOnes) {
    Creature pet = calm_pet(14);  // centre (240, 240)
    pet.swim_timer = 5;
    Tank tank;
    // The third argument is the time a corpse has left to be revived: 95 is refused and 96
    // accepted. The refused one is nearer to the pet, so age is checked before distance. The
    // accepted one has its centre at (269, 240), 29 across and just within reach.
    tank.corpses = {corpse_at(205, 205, 95), corpse_at(229, 200, 96), corpse_at(400, 400, 125)};
    const PetAction action = step(pet, tank);
    EXPECT_EQ(action.revive, std::optional<uint64_t>(1));
    EXPECT_DOUBLE_EQ(pet.vx, 1.5) << "toward (269, 240): more than 4 to the right";
    EXPECT_EQ(pet.pace, 1);

    // Only old corpses: neither steering nor the idle pattern.
    Creature waiting = calm_pet(14);
    // The rising pattern would turn vy from 2.0 into -0.5, as it does for the idle pet below. An
    // unchanged 2.0 therefore shows that the pattern was skipped.
    waiting.swim_mode = 1;
    waiting.vy = 2.0;
    Tank old;
    old.corpses = {corpse_at(205, 205, 40)};
    EXPECT_EQ(step(waiting, old), PetAction{});
    EXPECT_DOUBLE_EQ(waiting.vy, 2.0);
    Creature idle = calm_pet(14);
    idle.swim_mode = 1;
    idle.vy = 2.0;
    step(idle, Tank{});
    EXPECT_DOUBLE_EQ(idle.vy, -0.5);
}

TEST(Zozizode, EatsAPelletInItsMouthAndRestsBetweenMeals) {
    struct Case {
        int32_t bx, by;
        bool eats;
    };
    // Pet centre (240, 240): a pellet box (bx, by) is in the mouth when
    // bx + 5 < 240 < bx + 35 and by < 240 < by + 35.
    const Case cases[] = {{206, 206, true}, {205, 206, false}, {234, 239, true},
                          {235, 206, false}, {206, 205, false}, {206, 240, false}};
    for (const Case& c : cases) {
        Creature pet = calm_pet(17);
        Tank tank;
        tank.food = {food_at(c.bx, c.by)};
        EXPECT_EQ(step(pet, tank).eat_pellet.has_value(), c.eats) << c.bx << "," << c.by;
    }

    Tank tank;
    tank.food = {food_at(400, 400), food_at(220, 220)};
    Creature resting = calm_pet(17);
    // The rest is counted down before the mouth is checked: the first step leaves 1 and does not
    // eat, the second reaches 0 and eats in the same tick.
    resting.act_anim = 2;
    EXPECT_FALSE(step(resting, tank).eat_pellet);
    EXPECT_EQ(step(resting, tank).eat_pellet, std::optional<uint64_t>(1)) << "ready at 0";

    Tank attack = tank;
    attack.aliens = {alien_centred(500, 400)};
    Creature fighting = calm_pet(17);
    EXPECT_FALSE(step(fighting, attack).eat_pellet);
}

// --- Views --------------------------------------------------------------------

TEST(PetViews, StrikesAimedAndMissilesWithTheirFish) {
    // Entry 1 takes its kind from the default, and its age of 1 is what makes the view report it
    // as caught. Entry 2 is a strike without a target and must not appear among the aliens aimed
    // at.
    std::vector<Projectile> projectiles(4);
    projectiles[0].kind = PROJECTILE_STRIKE;
    projectiles[0].target = 2;
    projectiles[1].serial = 7;
    projectiles[1].launch = 3;
    projectiles[1].box_x = 11;
    projectiles[1].box_y = 12;
    projectiles[1].age = 1;
    projectiles[2].kind = PROJECTILE_STRIKE;  // spent
    projectiles[3].serial = 8;
    projectiles[3].kind = PROJECTILE_MISSILE;

    std::vector<Creature> guppies(2);
    // Carries the right serial without the mark. A serial alone must not count, so the fish of
    // projectile 1 is the marked carnivore at (90, 91).
    guppies[0].target_serial = 7;  // not marked
    guppies[1].targeted = 1;
    guppies[1].target_serial = 8;
    guppies[1].box_x = 50;
    std::vector<Creature> carnivores(1);
    carnivores[0].targeted = 1;
    carnivores[0].target_serial = 7;
    carnivores[0].box_x = 90;
    carnivores[0].box_y = 91;

    EXPECT_EQ(struck_aliens(projectiles), (std::vector<uint64_t>{2}));
    const std::vector<ProjectileView> views = projectile_views(projectiles, guppies, carnivores);
    // Strikes get a view too, so a view's index equals the position in the list of projectiles,
    // and a catch can name its missile by it.
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[1], (ProjectileView{.index = 1, .fish = IPoint{90, 91}, .kind = 0,
                                        .launch = 3, .box_x = 11, .box_y = 12, .caught = true}));
    EXPECT_EQ(views[3].fish, (IPoint{50, 0}));
    EXPECT_EQ(views[3].index, 3u);
    EXPECT_FALSE(views[0].fish);
    EXPECT_EQ(views[0].kind, PROJECTILE_STRIKE);
}

TEST(PetViews, AMissileSeesTheFirstFishMarkedWithItsSerialGuppiesFirst) {
    std::vector<Projectile> projectiles(3);
    projectiles[0].serial = 4;
    projectiles[1].serial = 5;
    projectiles[2].serial = 6;  // no fish carries it
    // The x of the box serves as a name for each fish, so a wanted point such as (3, 0) tells
    // exactly which one was found.
    const auto marked = [](int32_t serial, int32_t x) {
        Creature c;
        c.targeted = 1;
        c.target_serial = serial;
        c.box_x = x;
        return c;
    };
    Creature unmarked = marked(5, 1);
    unmarked.targeted = 0;
    // Serial 4 is carried by two guppies and a carnivore, and the first guppy wins. Serial 5
    // passes over the unmarked fish at the front and finds the one at x 3, although a carnivore
    // carries it as well.
    const std::vector<Creature> guppies{unmarked, marked(4, 2), marked(5, 3), marked(4, 4)};
    const std::vector<Creature> carnivores{marked(5, 5), marked(4, 6)};

    const std::vector<ProjectileView> views = projectile_views(projectiles, guppies, carnivores);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].fish, (IPoint{2, 0}));
    EXPECT_EQ(views[1].fish, (IPoint{3, 0}));
    EXPECT_FALSE(views[2].fish);
    // Only in the carnivores: the first of them.
    EXPECT_EQ(projectile_views(projectiles, {unmarked}, carnivores)[1].fish, (IPoint{5, 0}));
    // Marked fish without projectiles give no views: the list follows the projectiles, not the
    // fish.
    EXPECT_TRUE(projectile_views({}, guppies, carnivores).empty());
}

}  // namespace
