/*
 * Checks the pets from creation to a played level. A pet is stepped with chosen coins, aliens and
 * fish; pet_step reports pick-ups, bites and sounds in a PetResult, and step_pet turns them into
 * money, lost health and board sounds. Randomness is checked through generator state: seeds are
 * searched for draws with wanted properties, and copies are advanced to count what a step used.
 * The pass tests fix which pets move in which pass, and the closing replay runs the same rules
 * from scripted input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "coins.hpp"
#include "draws.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/pet.hpp"
#include "passes.hpp"
#include "replay.hpp"

namespace {

using namespace finwhirl;
using finwhirl::testing::advanced;
using finwhirl::testing::raw_draws;
using vexo::mt_seed;
using vexo::MersenneTwister;

// The first generator, over seeds 1, 2, ..., whose next `n` raw draws satisfy
// `want`.
template <class Want>
MersenneTwister generator_where(size_t n, Want want) {
    // There is no upper bound, so the condition has to be one that some seed meets. The generator
    // is returned before the tested draws are used, so the caller's first draw is the first value
    // that want saw.
    for (uint32_t seed = 1;; ++seed) {
        const MersenneTwister g = mt_seed(seed);
        if (want(raw_draws(g, n))) return g;
    }
}

// How many draws `after` is ahead of `before` (up to 64).
size_t draws_between(const MersenneTwister& before, const MersenneTwister& after) {
    // Advances a copy until its whole state equals the later one, so the draws' values don't
    // matter. 999 lies outside the possible answers 0 to 64 and makes a mismatch plain.
    MersenneTwister g = before;
    for (size_t n = 0; n <= 64; ++n) {
        if (g == after) return n;
        vexo::mt_next(g);
    }
    return 999;
}

// Goes round spawn_pet, so a test can place a pet without using up draws. The speeds repeat the
// ones that the spawn test expects.
Pet pet_at(int32_t id, double x, double y) {
    Pet p;
    p.pet_id = id;
    p.speed = id == 0 ? 1.2 : id == 5 ? 1.5 : 2.0;
    p.x = x;
    p.y = y;
    p.wander = 0;
    refresh_box(p);
    return p;
}

using finwhirl::testing::coin_at;

Alien alien_at(int32_t kind, int32_t x, int32_t y) {
    Alien a;
    a.kind = kind;
    a.x = x;
    a.y = y;
    a.health = 150.0;
    a.box_x = x;
    a.box_y = y;
    return a;
}

// One pet step with nothing else in the tank unless given.
PetResult step(Pet& p, MersenneTwister& g, const std::vector<Coin>& coins = {},
               const std::vector<Alien>& aliens = {}, const std::vector<IPoint>& fish = {},
               bool attack = false) {
    PetResult r;
    pet_step(p, attack, aliens, coins, fish, g, r);
    return r;
}

// ---- spawn_pet ----

struct SwimmingEntry {
    // The id names the pet for spawn_pet, and kind is what the creature stores. They differ: id 4
    // is kind 5, and id 6 is kind 4.
    PetId id;
    uint8_t kind;
    int32_t coin_interval = -1;  // -1: as creature_new drew it
    // Id 11 gets an interval of 633 to 652 and id 21 one of 300 to 599. Zero means that no draw is
    // made, which also changes the number of draws used.
    uint32_t interval_draw = 0;  // a draw below this is added to coin_interval
    double speed = 0.0;          // 0: as creature_new drew it
    int32_t y_max = 370, x_max = 540, y_min = 95;
    // Empty means the timer stays as creature_new set it, which is not the same as 0. Two fields
    // are needed because id 17 starts at -1550 normally and at 1520 when transforming.
    std::optional<int32_t> coin_timer = std::nullopt, coin_timer_transforming = std::nullopt;
};

// Ids 0, 1, 5, 7 and 14 are absent because they go into the board's pets list, and 24 and 25
// because spawn_pet makes nothing for them.
const SwimmingEntry kSwimmingPets[] = {
    {.id = 2, .kind = 2},
    {.id = 3, .kind = 3, .coin_interval = 930, .y_max = 360},
    {.id = 4, .kind = 5, .coin_interval = 65, .speed = 3.0, .y_max = 270},
    {.id = 6, .kind = 4, .coin_interval = 216},
    {.id = 8, .kind = 6, .coin_interval = 1400},
    {.id = 9, .kind = 7, .coin_interval = 120, .speed = 4.0},
    {.id = 10, .kind = 8},
    {.id = 11, .kind = 9, .coin_interval = 633, .interval_draw = 20},
    {.id = 12, .kind = 10},
    {.id = 13, .kind = 11},
    {.id = 15, .kind = 12, .speed = 0.5, .y_min = 320},
    {.id = 16, .kind = 15, .coin_interval = 3000, .speed = 0.5, .x_max = 460, .coin_timer = 300,
     .coin_timer_transforming = 300},
    {.id = 17, .kind = 13, .coin_interval = 1570, .coin_timer = -1550, .coin_timer_transforming = 1520},
    {.id = 18, .kind = 14},
    {.id = 19, .kind = 16},
    {.id = 20, .kind = 17},
    {.id = 21, .kind = 18, .coin_interval = 300, .interval_draw = 300},
    {.id = 22, .kind = 19, .coin_interval = 100},
    {.id = 23, .kind = 20},
};

const SwimmingEntry* swimming_entry(PetId id) {
    for (const SwimmingEntry& e : kSwimmingPets) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// Runs 26 ids, transforming or not, with and without a given place, from the same generator state.
// The expected pet is rebuilt from the raw draws with k as the next unused one, and the generator
// must end exactly k draws on.
TEST(SpawnPet, EveryPetIdWithItsDrawsAndFields) {
    const MersenneTwister first = mt_seed(20240);
    for (PetId id = 0; id <= 25; ++id) {
        for (const bool transforming : {false, true}) {
            for (const std::optional<IPoint> place : {std::optional<IPoint>{}, std::optional<IPoint>{IPoint{123, 234}}}) {
                SCOPED_TRACE("PetId " + std::to_string(id) + (transforming ? " transforming" : "") +
                             (place ? " placed" : " random"));
                Board b;
                b.tank = 3;
                b.rng_a = first;
                b.rng_b = mt_seed(77);
                spawn_pet(b, id, place, transforming);

                const auto d = raw_draws(first, 16);
                size_t k = 0;
                IPoint at = place.value_or(IPoint{});
                // y is drawn before x, giving 105 to 369 and 20 to 539. A given place skips both
                // draws, so the later ones move up by two, which k accounts for.
                if (!place) {
                    at.y = 105 + static_cast<int32_t>(d[0] % 265);
                    at.x = 20 + static_cast<int32_t>(d[1] % 520);
                    k = 2;
                }

                if (id == 0 || id == 1 || id == 5 || id == 7 || id == 14) {
                    ASSERT_EQ(b.pets.size(), 1u);
                    EXPECT_TRUE(b.swimming_pets.empty());
                    Pet e;
                    e.pet_id = static_cast<int32_t>(id);
                    e.speed = id == 0 ? 1.2 : id == 5 ? 1.5 : 2.0;
                    e.wander = static_cast<int32_t>(d[k] % 10);
                    e.rest = 250 + static_cast<int32_t>(d[k + 1] % 250);
                    // Pet 1 has a fixed floor and uses two draws; the other four draw a third for
                    // a floor of 410 to 414. Unless transforming, pet 1 also ignores the given
                    // place.
                    if (id == 1) {
                        e.floor = 410;
                        k += 2;
                        if (!transforming) at = {145, 260};  // tank 3
                    } else {
                        e.floor = 410 + static_cast<int32_t>(d[k + 2] % 5);
                        k += 3;
                        // Pets 0, 7 and 14 start on their own line whatever y was given, while pet
                        // 5 keeps it. A transforming pet stays where it was placed.
                        if (!transforming && id != 5) at.y = id == 0 ? 370 : id == 7 ? 365 : 355;
                    }
                    e.x = at.x;
                    e.y = at.y;
                    e.box_x = at.x;
                    e.box_y = at.y;
                    e.charge = transforming ? 360 : 0;
                    e.transforming = transforming ? 1 : 0;
                    EXPECT_EQ(b.pets[0], e);
                } else if (const SwimmingEntry* s = swimming_entry(id)) {
                    ASSERT_EQ(b.swimming_pets.size(), 1u);
                    EXPECT_TRUE(b.pets.empty());
                    // creature_new runs on a generator moved past the place draws, so its six
                    // draws match those made inside spawn_pet and its random fields can be
                    // compared directly.
                    MersenneTwister g = advanced(first, k);
                    Creature e = creature_new(at.x, at.y, g);
                    k += 6;
                    e.tutorial = 0;
                    e.active = id == 9 ? 0 : 1;
                    e.kind = s->kind;
                    if (s->coin_interval >= 0) e.coin_interval = s->coin_interval;
                    if (s->interval_draw != 0) e.coin_interval += static_cast<int32_t>(d[k++] % s->interval_draw);
                    if (s->speed != 0.0) e.speed = s->speed;
                    e.y_max = s->y_max;
                    e.x_max = s->x_max;
                    e.y_min = s->y_min;
                    const auto timer = transforming ? s->coin_timer_transforming : s->coin_timer;
                    if (timer) e.coin_timer = *timer;
                    e.transforming = transforming ? 1 : 0;
                    // Pet 19 gets the transforming flag but no charge, unlike the others, which
                    // start with 360.
                    e.charge = transforming && id != 19 ? 360 : 0;
                    EXPECT_EQ(b.swimming_pets[0], e);
                    k += 1;  // discarded
                } else {
                    EXPECT_TRUE(b.pets.empty());
                    EXPECT_TRUE(b.swimming_pets.empty());
                    // An id without a pet still uses the place draws, if no place was given, and
                    // one more. Returning early for it would shift the random events that follow.
                    k += 1;  // discarded
                }
                EXPECT_EQ(b.rng_a, advanced(first, k));
                EXPECT_EQ(b.rng_b, mt_seed(77));
            }
        }
    }
}

// The given place of (300, 300) must be ignored in each row. Tank 0 has the same spot as tank 5.
TEST(SpawnPet, VaraSitsAtTheSpotOfItsTank) {
    const struct {
        int32_t tank;
        IPoint at;
    } cases[] = {{1, {95, 253}}, {2, {175, 163}}, {3, {145, 260}}, {4, {67, 185}}, {5, {160, 176}}, {0, {160, 176}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("tank " + std::to_string(c.tank));
        Board b;
        b.tank = c.tank;
        spawn_pet(b, 1, IPoint{300, 300}, false);
        ASSERT_EQ(b.pets.size(), 1u);
        EXPECT_EQ(IPoint(b.pets[0].box_x, b.pets[0].box_y), c.at);
        EXPECT_EQ(b.pets[0].x, c.at.x);
        EXPECT_EQ(b.pets[0].y, c.at.y);
    }
}

// The four ids split over two lists, and each list keeps the input order: 14 before 0, and 19
// before 22.
TEST(SpawnPet, BoardPetsComeInListOrderWithTheFlagForPetNineteen) {
    const Board b = board_new(mt_seed(5), mt_seed(6), 1, 3, {14, 19, 0, 22});
    ASSERT_EQ(b.pets.size(), 2u);
    EXPECT_EQ(b.pets[0].pet_id, 14);
    EXPECT_EQ(b.pets[0].y, 355.0);
    EXPECT_EQ(b.pets[1].pet_id, 0);
    EXPECT_EQ(b.pets[1].y, 370.0);
    ASSERT_EQ(b.swimming_pets.size(), 2u);
    EXPECT_EQ(b.swimming_pets[0].kind, 16);
    EXPECT_EQ(b.swimming_pets[0].transforming, 1);
    EXPECT_EQ(b.swimming_pets[0].charge, 0);
    EXPECT_EQ(b.swimming_pets[1].kind, 19);
    EXPECT_EQ(b.swimming_pets[1].transforming, 0);
    EXPECT_EQ(b.guppies.size(), 2u);
}

// ---- pet_bounds ----

TEST(PetBounds, TimersChoicesBoundsAndWalls) {
    // `lucky`: the first draw is 0 modulo 10, so a new choice is drawn.
    const MersenneTwister lucky = generator_where(1, [](const auto& d) { return d[0] % 10 == 0; });
    // The first draw decides whether a second one picks a new choice, so with this generator a due
    // choice costs one draw and changes nothing.
    const MersenneTwister unlucky = generator_where(1, [](const auto& d) { return d[0] % 10 != 0; });
    const int32_t lucky_choice = static_cast<int32_t>(raw_draws(lucky, 2)[1] % 3);

    // wander starts at 7, which the three choices 0 to 2 cannot produce, so a 7 afterwards means
    // that no choice was made. The timer is raised before it is tested: 19 becomes 20 and is not
    // past the limit, while 20 becomes 21 and is. A due draw resets it to 0 with or without luck.
    const struct {
        const char* name;
        double x, y, vx, vy, cruise;
        int32_t wander_timer;
        bool is_lucky;
        double ex, ey, evy;
        int32_t ewander, etimer;
        size_t draws;
    } cases[] = {
        {"quiet", 200, 200, 0, 1, 0, 5, true, 200, 200, 1, 7, 6, 0},
        {"timer past 20 draws a choice", 200, 200, 0, 1, 0, 20, true, 200, 200, 1, lucky_choice, 0, 2},
        {"timer past 20 without luck", 200, 200, 0, 1, 0, 20, false, 200, 200, 1, 7, 0, 1},
        {"timer at 20 after the tick is not past", 200, 200, 0, 1, 0, 19, true, 200, 200, 1, 7, 20, 0},
        {"left wall heading left", 10, 200, 0, 1, 0, 0, true, 10, 200, 1, lucky_choice, 0, 2},
        {"left wall heading right", 10, 200, 0, 1, 0.5, 0, true, 10, 200, 1, 7, 1, 0},
        {"right wall heading right", 540, 200, 0, 1, 0.5, 0, false, 540, 200, 1, 7, 0, 1},
        {"right wall heading left", 540, 200, 0, 1, -0.5, 0, true, 540, 200, 1, 7, 1, 0},
        {"held at the right limit", 600, 200, 0, 1, 0, 0, true, 550, 200, 1, lucky_choice, 0, 2},
        {"held at the left limit", 4, 200, 0, 1, 0, 0, false, 10, 200, 1, 7, 0, 1},
        {"on the floor", 200, 380, 0, 2, 0, 0, true, 200, 370, 0, 7, 1, 0},
        {"below the top line", 200, 50, 0, -2, 0, 0, true, 200, 95, -2, 7, 1, 0},
        {"walking into the right wall turns", 536, 200, 0.2, 0, 0, 0, true, 536, 200, 0, 1, 1, 0},
        {"slow at the right wall does not", 536, 200, 0.1, 0, 0, 0, true, 536, 200, 0, 7, 1, 0},
        {"walking into the left wall turns", 14, 200, -0.2, 0, 0, 0, true, 14, 200, 0, 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pet p = pet_at(0, c.x, c.y);
        p.vx = c.vx;
        p.vy = c.vy;
        p.cruise = c.cruise;
        p.wander = 7;
        p.wander_timer = c.wander_timer;
        p.steer_timer = 3;
        MersenneTwister g = c.is_lucky ? lucky : unlucky;
        // The arguments are the right limit, the lower limit and the number of choices. A pet at a
        // side wall may choose anew at once unless its cruise leads away, and walking towards a
        // wall at 0.2 sets the choice that leads back, 1 for left and 2 for right.
        pet_bounds(p, g, 550, 370, 3);
        EXPECT_EQ(p.x, c.ex);
        EXPECT_EQ(p.y, c.ey);
        EXPECT_EQ(p.vy, c.evy);
        EXPECT_EQ(p.wander, c.ewander);
        EXPECT_EQ(p.wander_timer, c.etimer);
        EXPECT_EQ(p.steer_timer, 4);
        EXPECT_EQ(draws_between(c.is_lucky ? lucky : unlucky, g), c.draws);
    }
}

// Both counters stop at their ends, charge at 0 and settle at 20, so the third call changes
// neither.
TEST(PetBounds, ChargeRunsDownAndSettleClimbsToTwenty) {
    MersenneTwister g = mt_seed(1);
    Pet p = pet_at(7, 200, 300);
    p.charge = 2;
    p.settle = 18;
    const int32_t charges[] = {1, 0, 0};
    const int32_t settles[] = {19, 20, 20};
    for (int i = 0; i < 3; ++i) {
        pet_bounds(p, g, 560, 365, 9);
        EXPECT_EQ(p.charge, charges[i]);
        EXPECT_EQ(p.settle, settles[i]);
    }
}

// ---- VARA ----

TEST(VaraStep, PearlCycleSoundsAndRestart) {
    // action is raised before it is compared, so the row starting at 1223 acts as count 1224.
    // Sound 28 comes at 1224, the pearl at 1233 and sound 29 at 1440.
    const struct {
        int32_t action;
        SoundId sound;
        bool pearl;
    } cases[] = {{0, NO_SOUND, false}, {1223, 28, false}, {1232, NO_SOUND, true},
                 {1439, 29, false}, {1440, NO_SOUND, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Pet p = pet_at(1, 175, 163);
        p.action = c.action;
        p.pearl_taken = 1;
        MersenneTwister g = mt_seed(3);
        const PetResult r = step(p, g);
        EXPECT_EQ(p.action, c.action + 1);
        EXPECT_EQ(r.sound, c.sound);
        EXPECT_EQ(r.pearl.has_value(), c.pearl);
        if (c.pearl) {
            EXPECT_EQ(*r.pearl, IPoint(176, 161));
            EXPECT_EQ(p.pearl_taken, 0);
        } else {
            EXPECT_EQ(p.pearl_taken, 1);
        }
        EXPECT_EQ(g, mt_seed(3));
    }

    // At 1450 the cycle restarts from a draw below 50.
    Pet p = pet_at(1, 175, 163);
    p.action = 1449;
    const MersenneTwister g0 = mt_seed(4);
    MersenneTwister g = g0;
    step(p, g);
    EXPECT_EQ(p.action, static_cast<int32_t>(raw_draws(g0, 1)[0] % 50));
    EXPECT_EQ(g, advanced(g0, 1));
}

// Runs vara_pass alone, so the pearl is not stepped and keeps its starting fields. coin_step would
// remove it at count 217, within the 267 ticks that follow its appearance.
TEST(VaraStep, SitsStillAndMakesItsFirstPearlAfter1233Ticks) {
    Board b;
    b.tank = 2;
    b.rng_a = mt_seed(9);
    spawn_pet(b, 1, std::nullopt, false);
    ASSERT_EQ(b.pets.size(), 1u);
    std::vector<int32_t> sound_ticks;
    for (int32_t t = 1; t <= 1500; ++t) {
        b.tick = t;
        b.sounds.clear();
        vara_pass(b);
        // Tick and sound are packed into one number so that one comparison covers both: 122428 is
        // sound 28 on tick 1224.
        for (const SoundRequest& s : b.sounds) sound_ticks.push_back(t * 100 + s.sound);
        if (t < 1233) {
            ASSERT_TRUE(b.pearls_and_texts.empty()) << t;
        }
        if (t == 1233) {
            ASSERT_EQ(b.pearls_and_texts.size(), 1u);
        }
        ASSERT_EQ(b.pets[0].box_x, 175);
        ASSERT_EQ(b.pets[0].box_y, 163);
        ASSERT_GE(b.pets[0].anim, 0);
        ASSERT_LE(b.pets[0].anim, 18);
    }
    EXPECT_EQ(b.pets[0].x, 175.0);
    EXPECT_EQ(b.pets[0].y, 163.0);
    EXPECT_EQ(sound_ticks, (std::vector<int32_t>{122428, 144029}));

    // The pearl lies where it is drawn, so a press there collects it.
    Coin expected;
    expected.x = 176.0;
    expected.y = 161.0;
    expected.box_x = 176;
    expected.box_y = 161;
    expected.factor = 1.0;
    expected.kind = 15;
    expected.multiplier = 1;
    ASSERT_EQ(b.pearls_and_texts.size(), 1u);
    EXPECT_EQ(b.pearls_and_texts[0], expected);
    // The press lands 36 pixels in from the pearl's corner on both axes. It marks the pearl
    // collected and also sets pearl_taken on the pet, which the next pearl clears.
    board_press(b, 176 + 36, 161 + 36);
    EXPECT_EQ(b.pearls_and_texts[0].collected, 1);
    EXPECT_EQ(b.pets[0].pearl_taken, 1);
}

TEST(VaraStep, TransformedVaraSinksToItsLine) {
    Pet p = pet_at(1, 300, 300);
    p.transforming = 1;
    MersenneTwister g = mt_seed(2);
    for (int i = 0; i < 200; ++i) {
        step(p, g);
        if (i > 100) {
            // Held at 350, it creeps down by half its new speed and is held again.
            ASSERT_EQ(p.box_y, 350);
            ASSERT_LE(p.y, 350.05 + 1e-9);
        }
    }
    EXPECT_EQ(p.box_x, 300);
}

// ---- DEVUZU ----

TEST(DevuzuStep, SteersToTheNearestCoinByBands) {
    // offset = (x + 40) - the coin's box_x.
    const struct {
        // The pet's centre is x + 40 and the coin's box_x + 36, so an offset of 36 is right under
        // the coin and leaves the speed alone. At 49 and 60 a steer adds 1.0 towards the coin
        // unless the speed has reached 2.3; at 41 and 48 it adds 0.5 with a limit of 1.3. The
        // limit is tested before the push, so -2.2 still becomes -3.2.
        double offset, vx, expected;
    } cases[] = {
        {60, 0.0, -1.0},  {49, -2.2, -3.2}, {60, -2.3, -2.3}, {48, 0.0, -0.5},  {41, -1.3, -1.3},
        {40, 0.2, 0.0},   {37, -0.3, -0.3}, {36, 0.2, 0.2},   {35, 0.2, 0.0},   {32, 0.3, 0.3},
        {31, 0.0, 0.5},   {24, 1.2, 1.7},   {24, 1.3, 1.3},   {23, 0.0, 1.0},   {10, 2.3, 2.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.vx));
        const int32_t cx = 300;
        Pet p = pet_at(0, cx + c.offset - 40, 370);
        p.vx = c.vx;
        p.facing = c.vx;
        p.steer_timer = 5;
        MersenneTwister g = mt_seed(1);
        step(p, g, {coin_at(1, cx, 100)});
        EXPECT_DOUBLE_EQ(p.vx, c.expected);
        EXPECT_EQ(p.steer_timer, 1);
    }

    // No steering until the timer has passed 4.
    Pet p = pet_at(0, 400, 370);
    p.steer_timer = 4;
    MersenneTwister g = mt_seed(1);
    step(p, g, {coin_at(1, 100, 100)});
    EXPECT_EQ(p.vx, 0.0);
    EXPECT_EQ(p.steer_timer, 5);
}

TEST(DevuzuStep, ChasesTheNearestCoinTheFirstOnATie) {
    // A coin at 463 is centred 199 pixels to the side of the pet against 200 for the other, which
    // is enough to win. In the last three rows the nearer coin would pull the pet right, so -1.0
    // proves that it was passed over.
    const struct {
        const char* name;
        std::vector<Coin> coins;
        double vx;  // the way it turns
    } cases[] = {
        {"tie: the earlier one", {coin_at(1, 64, 300), coin_at(1, 464, 300)}, -1.0},
        {"tie the other way round", {coin_at(1, 464, 300), coin_at(1, 64, 300)}, 1.0},
        {"the nearer one", {coin_at(1, 64, 300), coin_at(1, 463, 300)}, 1.0},
        {"collected coins are not chased", {[] { Coin c = coin_at(1, 463, 300); c.collected = 1; return c; }(), coin_at(1, 64, 300)}, -1.0},
        {"nor bombs", {coin_at(17, 463, 300), coin_at(1, 64, 300)}, -1.0},
        {"nor kind 18", {coin_at(18, 463, 300), coin_at(1, 64, 300)}, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pet p = pet_at(0, 260, 370);  // centre (300, 410): 200 from both coin centres
        p.steer_timer = 5;
        MersenneTwister g = mt_seed(1);
        step(p, g, c.coins);
        EXPECT_EQ(p.vx, c.vx);
    }
}

TEST(PetStep, CoinPickUpByWalkerAndSwimmer) {
    // The pet's mouth is (240, 410); a coin at (200, 370) holds it.
    auto collected = [](Coin c) {
        c.collected = 1;
        return c;
    };
    // The mouth must lie strictly inside a window from 16 to 56 pixels past the coin's corner on
    // both axes. For a mouth at x 240, a coin at 224 starts its window at exactly 240 and misses,
    // while 223 hits; 184 ends there and misses, while 185 hits.
    const struct {
        const char* name;
        std::vector<Coin> coins;
        std::optional<uint64_t> picked;
    } cases[] = {
        {"in the mouth", {coin_at(2, 200, 370)}, 0},
        {"first in list order", {coin_at(1, 600, 100), coin_at(4, 210, 380), coin_at(2, 200, 370)}, 1},
        {"collected", {collected(coin_at(2, 200, 370))}, std::nullopt},
        {"pearl kind", {coin_at(15, 200, 370)}, std::nullopt},
        {"kind 16", {coin_at(16, 200, 370)}, std::nullopt},
        {"bomb", {coin_at(17, 200, 370)}, std::nullopt},
        {"kind 18", {coin_at(18, 200, 370)}, std::nullopt},
        {"kind 14 is taken", {coin_at(14, 200, 370)}, 0},
        {"left edge is outside", {coin_at(2, 224, 370)}, std::nullopt},
        {"right edge is outside", {coin_at(2, 184, 370)}, std::nullopt},
        {"just inside left", {coin_at(2, 223, 370)}, 0},
        {"just inside right", {coin_at(2, 185, 370)}, 0},
        {"top edge is outside", {coin_at(2, 200, 394)}, std::nullopt},
        {"bottom edge is outside", {coin_at(2, 200, 354)}, std::nullopt},
    };
    // A walker and a swimmer share the pick-up rule. The result is an index into the coin list,
    // and the first coin that fits wins even if a later one is nearer.
    for (const int32_t id : {0, 5}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " PetId " + std::to_string(id));
            Pet p = pet_at(id, 200, 370);
            p.steer_timer = 0;
            MersenneTwister g = mt_seed(1);
            const PetResult r = step(p, g, c.coins);
            EXPECT_EQ(r.coin, c.picked);
        }
    }

    // During an attack DEVUZU leaves coins alone; RIVEV does not care.
    Pet devuzu = pet_at(0, 200, 370);
    Pet rivev = pet_at(5, 200, 370);
    MersenneTwister g = mt_seed(1);
    EXPECT_FALSE(step(devuzu, g, {coin_at(2, 200, 370)}, {alien_at(1, 0, 100)}, {}, true).coin);
    EXPECT_TRUE(step(rivev, g, {coin_at(2, 200, 370)}, {alien_at(1, 0, 100)}, {}, true).coin);
}

// action counts the hiding up to 9 and holds there while the attack lasts, then runs back one per
// tick. On the way back the pet does not move, even with a coin to chase.
TEST(DevuzuStep, HidesDuringAnAttackAndComesOutAfter) {
    Pet p = pet_at(0, 200, 370);
    p.vx = 1.0;
    MersenneTwister g = mt_seed(11);
    const std::vector<Alien> aliens{alien_at(1, 400, 100)};
    for (int32_t i = 1; i <= 12; ++i) {
        step(p, g, {}, aliens, {}, true);
        EXPECT_EQ(p.action, std::min(i, 9));
        EXPECT_EQ(p.cell, std::min(i, 9));
        if (i >= 2) {
            EXPECT_EQ(p.vx, 0.0);  // the first tick still eases from 1.0
        }
    }
    const double x = p.x;
    for (int32_t i = 8; i >= 0; --i) {
        step(p, g, {coin_at(1, 100, 100)});
        EXPECT_EQ(p.action, i);
        EXPECT_EQ(p.x, x);
        if (i > 0) {
            EXPECT_EQ(p.cell, i);
        }
    }
    EXPECT_EQ(p.facing, 1.0);
}

TEST(DevuzuStep, IdleDriftAndTurnAnimation) {
    // Wandering choice 1 walks left at 0.5; the turn shows cells 0 to 9 over
    // 19 ticks, then the slow walk shows every fourth count.
    Pet p = pet_at(0, 300, 370);
    p.wander = 1;
    // In 22 steps the wander timer can pass 20 and ask for a draw that might replace choice 1.
    // Draws that are not multiples of 10 turn that down.
    MersenneTwister g = generator_where(4, [](const auto& d) {
        return d[0] % 10 != 0 && d[1] % 10 != 0 && d[2] % 10 != 0 && d[3] % 10 != 0;
    });
    std::vector<int32_t> cells;
    for (int i = 0; i < 22; ++i) {
        step(p, g);
        cells.push_back(p.cell);
    }
    EXPECT_DOUBLE_EQ(p.cruise, -0.5);
    EXPECT_NEAR(p.vx, -0.5, 1e-12);
    EXPECT_EQ(p.facing, p.vx);
    // Tick 1: vx -0.1 against facing 1.0 starts the turn (20 -> 19); the
    // tick in which it reaches 0 already walks.
    EXPECT_EQ(cells, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8,
                                           9, 0, 1, 1}));
    EXPECT_EQ(p.anim, 3);
}

TEST(DevuzuStep, SlowWalkCountsModuloForty) {
    Pet p = pet_at(0, 300, 370);
    p.vx = 0.2;
    p.cruise = 0.2;
    p.wander = 5;
    // The walk counter wraps at 40: 38 goes to 39 and cell 9, then to 0 and cell 0.
    p.anim = 38;
    MersenneTwister g = mt_seed(1);
    step(p, g);
    EXPECT_EQ(p.anim, 39);
    EXPECT_EQ(p.cell, 9);
    step(p, g);
    EXPECT_EQ(p.anim, 0);
    EXPECT_EQ(p.cell, 0);
}

// ---- RIVEV ----

TEST(RivevStep, SwimsToTheCoinOnBothAxes) {
    // Each axis is pushed by 1.0 towards the coin unless its speed is already 2.0 that way. vy
    // then gains 0.03 of sinking, which the check adds to evy.
    const struct {
        double x, y, vx, vy, evx, evy;
    } cases[] = {
        {100, 100, 0.0, 0.0, 1.0, 1.0},    // coin right and below
        {400, 300, 0.0, 0.0, -1.0, -1.0},  // coin left and above
        {100, 100, 2.0, 2.0, 2.0, 2.0},    // at the limits
        {400, 300, -2.0, -2.0, -2.0, -2.0},
    };
    for (const auto& c : cases) {
        Pet p = pet_at(5, c.x, c.y);
        p.vx = c.vx;
        p.vy = c.vy;
        p.cruise = c.evx;  // no easing in the way
        p.steer_timer = 5;
        p.anim = 10;      // no stroke
        MersenneTwister g = mt_seed(1);
        step(p, g, {coin_at(1, 250, 200)});
        EXPECT_DOUBLE_EQ(p.vx, c.evx);
        EXPECT_DOUBLE_EQ(p.vy, c.evy + 0.03);
    }
}

TEST(RivevStep, StrokesAndCells) {
    // dvy is the speed after one step from rest. Starting counts 2 and 3 are strokes that push the
    // pet up, by 0.3 at y 200 and by 0.75 deeper down at 300; the other rows just sink by 0.03.
    const struct {
        int32_t anim;
        double y, dvy;
        int32_t cell;
    } cases[] = {
        {0, 200, 0.03, 0},  {1, 200, 0.03, 1},   {2, 200, -0.3, 1},  {3, 200, -0.3, 2},
        {3, 300, -0.75, 2}, {5, 300, 0.03, 3},   {6, 300, 0.03, 4},  {15, 300, 0.03, 4},
        {16, 300, 0.03, 4}, {19, 300, 0.03, 5},  {38, 300, 0.03, 9}, {39, 300, 0.03, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anim);
        Pet p = pet_at(5, 200, c.y);
        p.anim = c.anim;
        p.vy = 0.0;
        MersenneTwister g = mt_seed(1);
        step(p, g);
        EXPECT_DOUBLE_EQ(p.vy, c.dvy);
        EXPECT_EQ(p.anim, (c.anim + 1) % 40);
        EXPECT_EQ(p.cell, c.cell);
    }
}

// ---- VEROV ----

TEST(VerovStep, BitesEveryAlienInReachByKind) {
    // An alien is bitten when the mouth lies strictly between 30 and 140 pixels past its x and
    // between 10 and 150 past its y. With the mouth at (240, 405), the alien at (101, 256) is
    // inside by one pixel on both axes.
    const struct {
        int32_t kind;
        double damage;
    } cases[] = {{1, 2.0}, {2, 2.0}, {3, 2.0}, {4, 0.5}, {5, 0.25}, {6, 0.5}, {9, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Pet p = pet_at(7, 200, 365);  // mouth (240, 405)
        p.vx = 1.0;
        p.cruise = 1.0;
        MersenneTwister g = mt_seed(1);
        const PetResult r =
            step(p, g, {}, {alien_at(1, 0, 100), alien_at(c.kind, 150, 300), alien_at(2, 101, 256)});
        // A hit holds the alien's index and the damage. Alien 0 is out of reach, so the list
        // starts at 1, and both aliens in reach are bitten in the same step.
        EXPECT_EQ(r.hits, (std::vector<AlienHit>{{1, c.damage}, {2, 2.0}}));
        EXPECT_EQ(p.vx, 0.0);
        EXPECT_EQ(p.cruise, 0.0);
    }

    // The edges of the bite box are outside.
    for (const IPoint a : {IPoint{210, 300}, IPoint{100, 300}, IPoint{150, 395}, IPoint{150, 255}}) {
        Pet p = pet_at(7, 200, 365);
        MersenneTwister g = mt_seed(1);
        EXPECT_TRUE(step(p, g, {}, {alien_at(1, a.x, a.y)}).hits.empty());
    }
}

TEST(VerovStep, RunsAtTheNearestAlien) {
    // An alien's centre is taken 80 pixels right of its x, so -40 and 360 are centred at 40 and
    // 440, both 200 from the pet's 240. At 359 the second is nearer and wins.
    const struct {
        const char* name;
        std::vector<Alien> aliens;
        double vx;
    } cases[] = {
        {"tie: the earlier one", {alien_at(1, -40, 285), alien_at(1, 360, 285)}, -1.7},
        {"tie the other way", {alien_at(1, 360, 285), alien_at(1, -40, 285)}, 1.7},
        {"the nearer one", {alien_at(1, -40, 285), alien_at(1, 359, 285)}, 1.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pet p = pet_at(7, 200, 365);  // centre (240, 405)
        p.steer_timer = 5;
        MersenneTwister g = mt_seed(1);
        step(p, g, {}, c.aliens, {}, true);
        EXPECT_DOUBLE_EQ(p.vx, c.vx);  // 1.8, then eased 0.1 back toward cruise 0
    }
}

TEST(VerovStep, AnimationCellsStandingChewingAndWalking) {
    // Standing without aliens: the slow look around over 60 counts.
    const struct {
        // The look around has two rests: cell 2 is held while the counter goes from 3 to 25, and
        // cell 7 from 33 to 55.
        int32_t anim_before, cell;
    } idle[] = {{0, 0},   {1, 1},   {2, 2},   {22, 2},  {23, 2},  {24, 2},  {25, 3},
                {31, 6},  {32, 7},  {52, 7},  {53, 7},  {54, 7},  {55, 8},  {58, 9},  {59, 0}};
    for (const auto& c : idle) {
        SCOPED_TRACE(c.anim_before);
        Pet p = pet_at(7, 200, 365);
        p.anim = c.anim_before;
        MersenneTwister g = mt_seed(1);
        step(p, g);
        EXPECT_EQ(p.anim, (c.anim_before + 1) % 60);
        EXPECT_EQ(p.cell, c.cell);
    }

    // Counters that step by a walking speed stay in 0..39.
    const struct {
        // The counter moves by 4 when chewing, by 2 in a fast walk and by 1 in a slow one,
        // backwards when walking left. It is brought into 0 to 39 from both ends: 38 + 4 gives 2,
        // and 1 - 2 gives 39, where C++'s % alone would leave -1. The idle count runs to 59, so 55
        // + 4 must come out as 19.
        const char* name;
        int32_t anim;
        double vx, cruise;
        bool aliens;
        int32_t eanim;
    } moving[] = {
        {"chewing by an alien", 38, 0.0, 0.0, true, 2},
        {"chewing from the idle count", 55, 0.0, 0.0, true, 19},
        {"fast right", 39, 1.5, 1.5, false, 1},
        {"slow right", 39, 0.5, 0.5, false, 0},
        {"slow left", 0, -0.5, -0.5, false, 39},
        {"fast left", 1, -2.5, -2.5, false, 39},
        {"nearly standing with a cruise", 0, 0.005, 0.004, false, 1},
        {"fast left from the idle count", 41, -1.0, -1.0, false, 39},
    };
    for (const auto& c : moving) {
        SCOPED_TRACE(c.name);
        Pet p = pet_at(7, 300, 365);
        p.anim = c.anim;
        p.vx = c.vx;
        p.cruise = c.cruise;
        p.wander = 99;  // keeps the cruise
        p.steer_timer = 0;
        MersenneTwister g = mt_seed(1);
        std::vector<Alien> aliens;
        if (c.aliens) aliens.push_back(alien_at(1, 300, 100));  // out of reach, to the right
        step(p, g, {}, aliens, {}, c.aliens);
        EXPECT_EQ(p.anim, c.eanim);
        EXPECT_EQ(p.cell, c.eanim / 4);
    }
}

// ---- VAROZOD ----

TEST(VarozodStep, KicksALowFishOnceWhenItsCountdownPassesFive) {
    // The first tick sets action to 19 and each later one lowers it by one, so tick 16 takes it
    // from 5 to 4 and the kick comes then.
    Board b;
    b.rng_a = mt_seed(31);
    b.pets.push_back(pet_at(14, 200, 355));  // mouth x 240
    Creature fish;
    fish.x = 200;  // centred under the mouth: no steering
    fish.y = 300;
    refresh_box(fish);
    b.carnivores.push_back(fish);
    b.guppies.push_back(Creature{});  // a high guppy at (0, 0) before it
    std::vector<int32_t> actions;
    for (int32_t t = 1; t <= 16; ++t) {
        b.tick = t;
        // Copied before the step because the kick uses the first draw that this step makes: an
        // even value gives the fish a vy of -20 and an odd one -30.
        const MersenneTwister before = b.rng_a;
        step_pet(b, 0);
        actions.push_back(b.pets[0].action);
        if (t < 16) {
            ASSERT_EQ(b.carnivores[0].sink_time, 0) << t;
        } else {
            const uint32_t kick = raw_draws(before, 1)[0];
            EXPECT_EQ(b.carnivores[0].vy, (kick & 1u) == 0 ? -20.0 : -30.0);
            EXPECT_EQ(b.carnivores[0].sink_time, 50);
        }
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(b.guppies[0].sink_time, 0);
    EXPECT_EQ(b.pets[0].cell, 2);
}

TEST(VarozodStep, LowLinesInAndOutOfAnAttack) {
    // A fish at height fy: whether it is chased, and whether it starts the
    // kick countdown (the mouth is over it).
    const struct {
        // Heights are compared strictly, and an attack moves both lines up by 10. Chasing starts
        // past 260, or 250 in an attack, and the kick countdown past 270, or 260. A fish at 261 is
        // therefore just chased in quiet times but starts the countdown during an attack.
        int32_t fy;
        bool attack, chased, countdown;
    } cases[] = {
        {260, false, false, false}, {261, false, true, false}, {270, false, true, false},
        {271, false, true, true},   {250, true, false, false}, {251, true, true, false},
        {261, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fy) + (c.attack ? " attack" : ""));
        Pet p = pet_at(14, 300, 355);  // mouth x 340
        p.steer_timer = 5;
        p.cruise = 0.0;
        p.wander = 99;
        MersenneTwister g = mt_seed(1);
        // The fish sits to the left with the mouth just inside its widened window.
        const std::vector<Alien> aliens = c.attack ? std::vector<Alien>{alien_at(1, 0, 100)} : std::vector<Alien>{};
        step(p, g, {}, aliens, {IPoint{251, c.fy}}, c.attack);
        // The pet starts at rest with a cruise of 0, so a speed after the step comes from chasing.
        EXPECT_EQ(p.vx != 0.0, c.chased);
        EXPECT_EQ(p.action == 19, c.countdown);
    }
}

TEST(VarozodStep, WalkingCountsBackwardModuloForty) {
    const struct {
        // This counter runs against the direction, down when walking right and up when walking
        // left, the reverse of VEROV. From 0 at speed 1.5 it goes back 2 to 38.
        int32_t anim;
        double vx;
        int32_t eanim;
    } cases[] = {{0, 1.5, 38}, {1, 0.5, 0}, {0, 0.5, 39}, {39, -1.5, 1}, {39, -0.5, 0}, {5, 0.0, 6}};
    for (const auto& c : cases) {
        Pet p = pet_at(14, 300, 355);
        p.anim = c.anim;
        p.vx = c.vx;
        p.cruise = c.vx;
        p.wander = 99;
        MersenneTwister g = mt_seed(1);
        step(p, g);
        EXPECT_EQ(p.anim, c.eanim);
        EXPECT_EQ(p.cell, c.eanim / 4);
    }
}

TEST(PetStep, TransformedWalkersSinkAndTheCruiseTables) {
    // Cruise by wandering choice for VEROV and VAROZOD.
    const double verov[] = {0.0, -0.5, 0.5, -1.0, 1.0, 0.0, 0.0, -2.5, 2.5};
    const double varozod[] = {0.0, -0.5, 0.5, -1.0, 1.0, 1.5, -1.5, -2.5, 2.5};
    for (int32_t w = 0; w < 9; ++w) {
        for (const int32_t id : {7, 14}) {
            Pet p = pet_at(id, 300, 300);
            p.wander = w;
            p.cruise = 9.0;
            MersenneTwister g = mt_seed(1);
            step(p, g);
            EXPECT_EQ(p.cruise, id == 7 ? verov[w] : varozod[w]) << id << " " << w;
        }
    }
    // While transformed and above their line, these three gain 0.1 of downward speed in a step.
    // Pet 5 gains the same 0.03 as it does untransformed.
    for (const int32_t id : {0, 7, 14}) {
        Pet p = pet_at(id, 300, 200);
        p.transforming = 1;
        p.wander = 99;
        MersenneTwister g = mt_seed(1);
        step(p, g);
        EXPECT_DOUBLE_EQ(p.vy, 0.1);
        EXPECT_GT(p.y, 200.0);
    }
    Pet rivev = pet_at(5, 300, 200);
    rivev.transforming = 1;
    rivev.anim = 10;
    MersenneTwister g = mt_seed(1);
    step(rivev, g);
    EXPECT_DOUBLE_EQ(rivev.vy, 0.03);
}

// ---- step_pet and the passes ----

TEST(StepPet, PickedUpCoinIsBankedWithItsSound) {
    // Money grows by value times multiplier: kind 6 at 500 with multiplier 2 takes 100 to 1100.
    // The third row runs into the cap, and the last pays off a debt, -50 plus 2000 giving 1950.
    const struct {
        int32_t money, kind, multiplier, emoney;
        SoundId sound;
    } cases[] = {
        {100, 4, 1, 300, 25},         {100, 6, 2, 1100, 30},
        {9'999'900, 7, 1, 9'999'999, 43}, {-50, 14, 1, 1950, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Board b;
        b.money = c.money;
        b.tick = 100;
        b.pets.push_back(pet_at(0, 200, 370));
        Coin coin = coin_at(c.kind, 200, 370);
        coin.multiplier = c.multiplier;
        // Coins on both sides of the one picked up check that the right entry is erased and the
        // others keep their order.
        b.coins = {coin_at(1, 500, 100), coin, coin_at(2, 20, 100)};
        step_pet(b, 0);
        EXPECT_EQ(b.money, c.emoney);
        EXPECT_EQ(b.coins, (std::vector<Coin>{coin_at(1, 500, 100), coin_at(2, 20, 100)}));
        EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, c.sound}}));
    }

    // Small coins sound one of the four POINTS sounds by a draw made only
    // when the guard lets the sound through.
    for (const bool open : {true, false}) {
        Board b;
        b.tick = 100;
        b.rng_a = mt_seed(8);
        // A guard of 99 at tick 100 is too recent, so the sound is refused. The money arrives
        // either way, but the draw that picks one of sounds 4 to 7 must be skipped.
        if (!open) b.sound_guards[38] = 99;
        b.pets.push_back(pet_at(0, 200, 370));
        b.pets[0].wander_timer = 0;
        b.coins = {coin_at(2, 200, 370)};
        step_pet(b, 0);
        EXPECT_EQ(b.money, 235);
        if (open) {
            const SoundId s = static_cast<SoundId>(4 + (raw_draws(mt_seed(8), 1)[0] & 3));
            EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, s}}));
            EXPECT_EQ(b.rng_a, advanced(mt_seed(8), 1));
        } else {
            EXPECT_TRUE(b.sounds.empty());
            EXPECT_EQ(b.rng_a, mt_seed(8));
        }
    }
}

TEST(StepPet, BitesLowerHealthAndThePunchSoundsEveryTenTicks) {
    Board b;
    b.aliens_present = true;
    b.aliens = {alien_at(5, 150, 300)};
    b.pets.push_back(pet_at(7, 200, 365));
    std::vector<int32_t> punch_ticks;
    for (int32_t t = 1; t <= 25; ++t) {
        b.tick = t;
        b.sounds.clear();
        step_pet(b, 0);
        for (const SoundRequest& s : b.sounds) {
            EXPECT_EQ(s.sound, 31);
            punch_ticks.push_back(t);
        }
        ASSERT_EQ(b.pets[0].vx, 0.0);
    }
    // 25 bites of 0.25 take off 6.25. Damage lands on each tick, while the punch sound is let
    // through on every tenth.
    EXPECT_DOUBLE_EQ(b.aliens[0].health, 150.0 - 25 * 0.25);
    EXPECT_EQ(punch_ticks, (std::vector<int32_t>{1, 11, 21}));
    // The bite alone does not take the alien out, even past 0 health.
    b.aliens[0].health = 0.1;
    step_pet(b, 0);
    EXPECT_EQ(b.aliens.size(), 1u);
    EXPECT_LT(b.aliens[0].health, 0.0);
}

TEST(StepPet, AnAlienBittenToDeathLeavesInTheNextAlienPass) {
    Board b = board_new(mt_seed(1), mt_seed(2), 1, 4, {});
    b.aliens_present = true;
    Alien a = alien_at(1, 150, 300);
    a.arrival = 0;
    // One bite of 2.0 takes this to -0.5. The alien stays in the list until alien_pass, which
    // removes it, clears aliens_present, sets the music cue and drops the coin.
    a.health = 1.5;
    b.aliens = {a};
    b.pets.push_back(pet_at(7, 200, 365));
    other_pets_pass(b);
    ASSERT_EQ(b.aliens.size(), 1u);
    EXPECT_DOUBLE_EQ(b.aliens[0].health, -0.5);
    b.music_cue = MusicCue::None;
    alien_pass(b);
    EXPECT_TRUE(b.aliens.empty());
    EXPECT_FALSE(b.aliens_present);
    EXPECT_EQ(b.music_cue, MusicCue::AliensGone);
    ASSERT_EQ(b.coins.size(), 1u);
    EXPECT_EQ(b.coins[0].kind, 4);
}

TEST(StepPet, VarasSoundsUseTheirOwnGuards) {
    Board b;
    b.tick = 50;
    b.pets.push_back(pet_at(1, 175, 163));
    b.pets[0].action = 1223;
    // At tick 50 this guard is 2 ticks old and blocks sound 28; at 51 it is 3 old and lets it
    // through. A blocked sound is not kept for later, so action is set back to 1223 to ask again.
    // Sound 29 then plays on the same tick because it has guard 36.
    b.sound_guards[35] = 48;  // closed
    step_pet(b, 0);
    EXPECT_TRUE(b.sounds.empty());
    b.pets[0].action = 1223;
    b.tick = 51;
    step_pet(b, 0);
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, 28}}));
    EXPECT_EQ(b.sound_guards[35], 51);
    b.pets[0].action = 1439;
    step_pet(b, 0);
    EXPECT_EQ(b.sounds, (std::vector<SoundRequest>{{1.0, 28}, {1.0, 29}}));
    EXPECT_EQ(b.sound_guards[36], 51);
}

TEST(PetPasses, VaraEarlyEveryOtherPetLate) {
    Board b;
    b.rng_a = mt_seed(12);
    b.pets = {pet_at(0, 100, 370), pet_at(1, 175, 163), pet_at(7, 300, 365), pet_at(1, 95, 253)};
    // Whole-board copies let the pets that a pass must not touch be compared field by field. Pet 1
    // is in the list twice, so a pass that stopped at the first one would be caught.
    const Board start = b;

    vara_pass(b);
    EXPECT_EQ(b.pets[0], start.pets[0]);
    EXPECT_EQ(b.pets[1].action, 1);
    EXPECT_EQ(b.pets[2], start.pets[2]);
    EXPECT_EQ(b.pets[3].action, 1);

    const Board after_vara = b;
    other_pets_pass(b);
    EXPECT_NE(b.pets[0], after_vara.pets[0]);
    EXPECT_EQ(b.pets[1], after_vara.pets[1]);
    EXPECT_NE(b.pets[2], after_vara.pets[2]);
    EXPECT_EQ(b.pets[3], after_vara.pets[3]);
}

// ---- a replayed level ----

namespace replayed {

using namespace finwhirl::replay;

InputEvent press(int32_t x, int32_t y) { return InputEvent{.tag = InputTag::Press, .x = x, .y = y}; }

// Tank 1 level 5 with DEVUZU, VARA and ZEZOR chosen on the pet selection;
// food dropped every 40 steps until the attack draws near.
TEST(PetReplay, ChosenPetsPickUpCoinsAndMakeAPearl) {
    ReplayRun run = start_run(Start{.seed = 808, .level = 5});
    ASSERT_EQ(run.flow.mode, FlowMode::PetSelect);
    Script script;
    for (const int32_t pet : {0, 1, 3}) script.push_back({0, PetSelectEvent{PetSelectKind::Toggle, pet}});
    script.push_back({0, PetSelectEvent{PetSelectKind::Continue, 0}});
    constexpr int32_t kSteps = 2500;
    for (int32_t s = 1; s < kSteps; s += 40) script.push_back({s, press(300, 200)});

    step_run(run, script);
    ASSERT_EQ(run.flow.mode, FlowMode::Playing);
    {
        const Board& b = std::get<Board>(run.flow.screen);
        ASSERT_EQ(b.pets.size(), 2u);
        EXPECT_EQ(b.pets[0].pet_id, 0);
        EXPECT_EQ(b.pets[0].box_y, 370);
        EXPECT_EQ(b.pets[1].pet_id, 1);
        EXPECT_EQ(IPoint(b.pets[1].box_x, b.pets[1].box_y), IPoint(95, 253));
        ASSERT_EQ(b.swimming_pets.size(), 1u);
        EXPECT_EQ(b.swimming_pets[0].kind, 3);
    }

    int32_t pickups = 0;
    std::vector<int32_t> vara_sounds;  // board ticks * 100 + sound
    std::optional<int32_t> pearl_seen;
    std::optional<int32_t> pearl_banked;
    for (int32_t s = 1; s < kSteps; ++s) {
        // A copy and not a reference, since the step changes the board and the checks below
        // compare the two states.
        const Board before = std::get<Board>(run.flow.screen);
        step_run(run, script);
        // Checked before the board is read, because std::get throws if the flow has moved to a
        // screen of another type.
        ASSERT_EQ(run.flow.mode, FlowMode::Playing);
        const Board& b = std::get<Board>(run.flow.screen);
        ASSERT_EQ(b.level_state, LevelState::Running) << s;
        for (const SoundRequest& r : b.sounds) {
            if (r.sound == 28 || r.sound == 29) vara_sounds.push_back(b.ticks * 100 + r.sound);
        }
        if (!pearl_seen && !b.pearls_and_texts.empty()) {
            pearl_seen = b.ticks;
            const Coin& pearl = b.pearls_and_texts[0];
            EXPECT_EQ(pearl.kind, 15);
            EXPECT_EQ(IPoint(pearl.box_x, pearl.box_y), IPoint(96, 251));
            // The player clicks it where it lies.
            queue(run, press(pearl.box_x + 36, pearl.box_y + 36));
        }
        // Money that rises while nothing collected is in flight, with a coin
        // gone from the tank, was picked up by DEVUZU.
        bool flying = false;
        for (const Coin& c : before.coins) flying |= c.collected != 0;
        for (const FoodPellet& f : before.food) flying |= f.collected != 0;
        bool pearl_flying = false;
        for (const Coin& c : before.pearls_and_texts) pearl_flying |= c.collected != 0;
        if (!flying && !pearl_flying && b.money > before.money && b.coins.size() < before.coins.size()) ++pickups;
        // A pearl in flight before the step and gone after it has been banked. The check asks for
        // at least 250 because other income can arrive in the same step.
        if (pearl_flying && b.pearls_and_texts.empty()) {
            pearl_banked = b.ticks;
            EXPECT_GE(b.money - before.money, 250);
        }
    }
    // The same tick as when vara_pass runs alone, so a full board step moves this pet exactly
    // once.
    EXPECT_EQ(pearl_seen, 1233);
    EXPECT_EQ(vara_sounds, (std::vector<int32_t>{122428, 144029}));
    ASSERT_TRUE(pearl_banked.has_value());
    EXPECT_LT(*pearl_banked, 1233 + 40);
    EXPECT_GE(pickups, 1);
}

}  // namespace replayed

}  // namespace
