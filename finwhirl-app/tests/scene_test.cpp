/*
 * Checks what the board and shop bar put on the screen without opening a window. A test fills a
 * Board by hand, passes it to board_scene, shop_bar_scene or build_scene, turns the resulting
 * sprites into Items and compares them with a written-out list, so cell, position, depth, opacity,
 * tint and push order all have to match exactly. The tank's pictures come first in the list and
 * the helpers cut them off for tests about everything else. Text comes back as bitmap items whose
 * canvases live in a FontSet: build_scene can compose them into it, while shop_bar_scene takes
 * what is already there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "finwhirl_app/screens/overlays.hpp"
#include "finwhirl_app/screens/scene.hpp"
#include "text_fixtures.hpp"

namespace {

using finwhirl::Alien;
using finwhirl::Board;
using finwhirl::Coin;
using finwhirl::Corpse;
using finwhirl::Creature;
using finwhirl::DeathAnim;
using finwhirl::FoodPellet;
using finwhirl::Glove;
using finwhirl::Particle;
using finwhirl::Pet;
using finwhirl::Projectile;
using finwhirl::StarcatcherRec;
using finwhirl::WarpIn;
using finwhirl::app::BitmapItem;
using finwhirl::app::board_scene;
using finwhirl::app::FontSet;
using finwhirl::app::ImageBank;
using finwhirl::app::build_scene;
using finwhirl::app::DrawList;
using finwhirl::app::SpriteItem;
using finwhirl::app::Tint;

// A sprite item as the tests write and compare it.
struct Item {
    // Holds its own copy of the name, so an Item can outlive the SpriteItem list it was read from.
    std::string image;
    int32_t column = 0, row = 0, x = 0, y = 0;
    float z = 0.0f;
    // Stays empty unless the scene gave an explicit size, and an empty size differs from any given
    // one in a comparison. A full-size alien is therefore expected without a size; writing out 160
    // x 160 would fail.
    std::optional<std::pair<int32_t, int32_t>> size;
    bool mirror = false;
    bool additive = false;
    int alpha = 255;
    Tint tint;

    // The setters change the item in place and return it, so an expected item can be written as
    // one expression. The flag lets a computed value go straight in, as in mirrored(i % 2 == 1).
    Item& mirrored(bool m = true) { mirror = m; return *this; }
    Item& add() { additive = true; return *this; }
    Item& a(int v) { alpha = v; return *this; }
    Item& tinted(uint8_t r, uint8_t g, uint8_t b) { tint = Tint{r, g, b}; return *this; }
    Item& sized(int32_t w, int32_t h) { size = std::make_pair(w, h); return *this; }

    // Compares all members, z by exact float equality. An expected depth has to be added up in the
    // same steps as the scene's: Z(2.0f, 1) + 0.0005f is rounded twice and need not equal 2.0015f.
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup when a comparison fails, so it has
// to stay in the namespace of Item. Size, mirror, blending, alpha and tint are printed only where
// they differ from their defaults.
void PrintTo(const Item& i, std::ostream* os) {
    *os << i.image << " cell(" << i.column << "," << i.row << ") at(" << i.x << "," << i.y << ")";
    char z[32];
    // Nine significant digits tell any two different 32-bit floats apart, so a depth that is off
    // by its last bit still prints differently. Sign, digits, point and exponent together stay
    // well below the 32 characters of the buffer.
    std::snprintf(z, sizeof z, " z%.9g", static_cast<double>(i.z));
    *os << z;
    if (i.size) *os << " size" << i.size->first << "x" << i.size->second;
    if (i.mirror) *os << " mirror";
    if (i.additive) *os << " additive";
    if (i.alpha != 255) *os << " alpha" << i.alpha;
    // Unary plus promotes a channel to int. A uint8_t would go to the stream as a character, and
    // 66 would print as the letter B.
    if (i.tint != Tint{}) *os << " tint(" << +i.tint.r << "," << +i.tint.g << "," << +i.tint.b << ")";
}

// Builds the plain form of an item: no size, not mirrored, not additive, alpha 255 and the default
// tint. Tests add with the setters only what differs from that.
Item S(std::string image, int32_t column, int32_t row, int32_t x, int32_t y, float z) {
    Item i;
    i.image = std::move(image);
    i.column = column;
    i.row = row;
    i.x = x;
    i.y = y;
    i.z = z;
    return i;
}

// Translates a scene item member by member. A property that is not copied here, with a member of
// its own in Item, cannot make any of these comparisons fail.
Item from(const SpriteItem& s) {
    Item i = S(std::string(s.image_id), s.column, s.row, s.x, s.y, s.z);
    if (s.size) i.size = std::make_pair(s.size->width, s.size->height);
    i.mirror = s.mirror;
    i.additive = s.additive;
    i.alpha = s.alpha;
    i.tint = s.tint;
    return i;
}

// The depth of position i of a list at `base`, in 32-bit floats.
float Z(float base, int i) { return base + static_cast<float>(i) * 0.001f; }

// Serves as the cut between the tank and the rest, so a change in the number of tank pictures
// shifts what entity_items returns.
constexpr size_t TANK_ITEMS = 12;  // background, 4 waves, 6 lighting, floor mask

// The flow of a level played on the board.
finwhirl::GameFlow playing(const Board& b) {
    // The board is copied into the flow. A test that changes its board afterwards has to call this
    // again to see the change.
    finwhirl::GameFlow flow;
    flow.mode = finwhirl::FlowMode::Playing;
    flow.screen = b;
    return flow;
}

// Keeps the order in which board_scene pushed the items, which is not a depth order. The expected
// lists are written in push order too.
std::vector<Item> all_items(const Board& b) {
    std::vector<SpriteItem> sprites;
    board_scene(b, sprites);
    std::vector<Item> out;
    for (const SpriteItem& s : sprites) out.push_back(from(s));
    return out;
}

// The items after the tank's.
std::vector<Item> entity_items(const Board& b) {
    std::vector<Item> all = all_items(b);
    // ASSERT_GE would return without a value, which a function returning a vector cannot do. The
    // failure is recorded here, and the early return below keeps begin() + TANK_ITEMS from running
    // past the end.
    EXPECT_GE(all.size(), TANK_ITEMS);
    if (all.size() < TANK_ITEMS) return {};
    return {all.begin() + TANK_ITEMS, all.end()};
}

// The items of one image after the tank's.
std::vector<Item> items_of(const Board& b, const std::string& image) {
    // Starts from entity_items, so a tank picture is not found here even by its name.
    std::vector<Item> out;
    for (const Item& i : entity_items(b))
        if (i.image == image) out.push_back(i);
    return out;
}

// The items after the tank's that are not shadows.
std::vector<Item> no_shadows(const Board& b) {
    // Creatures bring their shadows into the list. Tests about the creature itself drop them here
    // and need not work out a shadow's size and opacity.
    std::vector<Item> out;
    for (const Item& i : entity_items(b))
        if (i.image != "IMAGE_SHADOW") out.push_back(i);
    return out;
}

// The other fields keep their defaults, with which a fish is drawn mirrored, in cell 0 of row 0. A
// hunger of 500 lies well above 300, the highest value that still gives the hungry look.
Creature fish(int32_t box_x, int32_t box_y) {
    Creature c;
    c.box_x = box_x;
    c.box_y = box_y;
    c.hunger = 500;  // fed
    return c;
}

// Faces left with vx -1.0, which leaves the picture unmirrored unless a case sets something else.
// The expected positions of the swimming pets are counted from this box at 100, 200.
Creature swimmer(uint8_t kind) {
    Creature c;
    c.kind = kind;
    c.box_x = 100;
    c.box_y = 200;
    c.facing = -1.0;
    c.vx = -1.0;
    return c;
}

// ---------------------------------------------------------------------------
// The tank

TEST(BoardScene, EmptyBoardDrawsTheTankOnly) {
    Board b;
    // Each offset gives two lighting copies, one at the offset and one 640 to its left: 100.7
    // gives 100, and 100.7 - 640 = -539.3 is cut to -539. The pairs have alphas of their own, 40,
    // 100 and 70, and only the third pair is mirrored.
    b.light_offsets = {100.7f, 0.0f, 640.0f};
    const std::vector<Item> expected = {
        S("IMAGE_AQUARIUM1", 0, 0, 0, 0, 0.0f),
        S("IMAGE_WAVESIDE", 0, 0, 0, 88, 0.01f).add(),
        S("IMAGE_WAVE", 0, 0, 160, 88, 0.01f).add(),
        S("IMAGE_WAVE", 0, 0, 320, 88, 0.01f).add(),
        S("IMAGE_WAVESIDE", 0, 0, 480, 88, 0.01f).add().mirrored(),
        S("IMAGE_TANKLIGHTING", 0, 0, 100, 365, 0.02f).add().a(40),
        S("IMAGE_TANKLIGHTING", 0, 0, -539, 365, 0.02f).add().a(40),
        S("IMAGE_TANKLIGHTING", 0, 0, 0, 365, 0.02f).add().a(100),
        S("IMAGE_TANKLIGHTING", 0, 0, -640, 365, 0.02f).add().a(100),
        S("IMAGE_TANKLIGHTING", 0, 0, 640, 365, 0.02f).add().a(70).mirrored(),
        S("IMAGE_TANKLIGHTING", 0, 0, 0, 365, 0.02f).add().a(70).mirrored(),
        S("IMAGE_TANKMASK1", 0, 0, 0, 365, 0.03f),
    };
    EXPECT_EQ(all_items(b), expected);

    // With no shop item shown and no font, the whole scene adds the empty
    // menubar alone.
    FontSet fonts;
    // Goes through the game flow, where board_scene takes the board directly. The same twelve tank
    // items have to come first with the menubar after them, so the shop bar's sprites can be cut
    // off at the same count.
    const DrawList list = build_scene(playing(b), std::nullopt, false, fonts, ImageBank{});
    std::vector<Item> scene;
    for (const SpriteItem& s : list.sprites) scene.push_back(from(s));
    std::vector<Item> with_bar = expected;
    with_bar.push_back(S("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f));
    EXPECT_EQ(scene, with_bar);
    EXPECT_TRUE(list.bitmaps.empty());
}

// The cycle has 22 entries, frames 0 to 11 and back from 10 to 1, so it lasts 6 + 21 x 4 = 90
// ticks. Tick 46 is 40 past the first six, 40 / 4 = 10, which is entry 11 with frame 11. Tick 50
// is entry 12, already back at frame 10.
TEST(BoardScene, WavesFollowTheBoardTicks) {
    // 12 frames up and down: 6 ticks on the first, 4 on every other, 90 per
    // cycle. Times before 0 count back from the end of the cycle.
    const struct {
        // -84 counts as -84 + 90 = 6, the first tick of frame 1, and -85 as 5, the last tick of
        // frame 0. A plain C++ remainder of a negative tick would itself be zero or negative and
        // point before the first entry.
        int32_t ticks;
        int32_t row;
    } cases[] = {{0, 0},  {5, 0},   {6, 1},   {9, 1},  {46, 11}, {49, 11},
                 {50, 10}, {89, 1}, {90, 0},  {96, 1}, {-1, 1},  {-84, 1},
                 {-85, 0}, {std::numeric_limits<int32_t>::min(), 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        Board b;
        b.ticks = c.ticks;
        const std::vector<Item> all = all_items(b);
        ASSERT_GE(all.size(), 5u);
        // Item 0 is the background. The four wave pictures follow it and have to show the same
        // frame.
        for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(all[i].row, c.row);
    }
    // The lowest tick count lies 52 ticks into a cycle: entry 12, frame 10.
}

TEST(BoardScene, LightingCopiesTileTheWidth) {
    // The second copy lies one screen width to the left of the first; the
    // difference is taken before truncating, so 0.5 gives 0 and -639.
    Board b;
    // Truncating before the subtraction would give other numbers. 0.5 - 640 is -639.5 and becomes
    // -639, where 0 - 640 gives -640; 639.9 - 640 is about -0.1 and becomes 0, where 639 - 640
    // gives -1.
    b.light_offsets = {0.5f, 639.9f, 320.25f};
    const std::vector<Item> all = all_items(b);
    ASSERT_GE(all.size(), 11u);
    const int32_t xs[6] = {0, -639, 639, 0, 320, -319};
    // Background and waves take items 0 to 4, so the lighting starts at 5, with the two copies of
    // one offset next to each other.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(all[5 + i].x, xs[i]) << i;
}

// ---------------------------------------------------------------------------
// Shadows

TEST(BoardScene, CreatureShadowsGrowAsTheyRise) {
    // The opacity in these cases is (by - 50) / 2, held between 0 and 150: 320 gives 135 and 100
    // gives 25, while 370 would give 160 and stops at 150, and 30 would be negative and gives 0.
    const struct {
        int32_t by;
        // Each size stays centred under the 80 pixel wide box at x 100: 108 + 64 / 2 = 140, and 77
        // + 126 / 2 = 140 as well. A shadow that grows has to start further left by half of what
        // it gains.
        int32_t x, y, w, h;
        int alpha;
    } cases[] = {
        {370, 108, 419, 64, 32, 150},  // on the line: the smallest shadow
        {500, 108, 419, 64, 32, 150},  // below it too
        {320, 107, 414, 66, 34, 135},  // t 0.91: between the limits
        {300, 92, 406, 96, 48, 125},   // t 1.1
        {100, 77, 383, 126, 62, 25},   // high up: the largest, faint
        {30, 77, 377, 126, 62, 0},     // above y 50: no opacity left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.by);
        Board b;
        b.guppies.push_back(fish(100, c.by));
        const std::vector<Item> shadows = items_of(b, "IMAGE_SHADOW");
        // A shadow that has reached opacity 0 is still pushed, so the count is 1 in the last case
        // too.
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0],
                  S("IMAGE_SHADOW", 0, 0, c.x, c.y, 0.5f).sized(c.w, c.h).a(c.alpha).tinted(66, 48, 41));
    }
}

// Shadows lie at depth 0.5 without a step for each position, so the depth cannot tell them apart.
// The test fixes their push order instead: guppies, carnivores, swimming pets, aliens, then pets,
// with nothing left in place of those that cast none.
TEST(BoardScene, ShadowsOfEveryCasterInListOrder) {
    Board b;
    b.guppies.push_back(fish(10, 370));
    b.carnivores.push_back(fish(20, 370));
    b.swimming_pets.push_back(swimmer(2));
    b.swimming_pets.back().box_x = 30;
    b.swimming_pets.back().box_y = 370;

    // An alien's opacity is twice that of a fish and may go up to 255: at y 370 it would be 2 x
    // 160 = 320 and is held at 255, at y 100 it is 2 x 25 = 50.
    Alien near;  // at the line: a larger shadow than a fish's, centred under 160 px
    near.arrival = 0;
    near.box_x = 200;
    near.box_y = 370;
    Alien high;
    high.arrival = 9;  // still growing: casts one
    high.box_x = 300;
    high.box_y = 100;
    Alien arriving;
    arriving.arrival = 10;  // the warp-in: none
    Alien odd_alpha;
    // An arrival below 0 counts like 0, so this alien casts a shadow. Its box_x stays 0, and the
    // 190 wide shadow centred under 160 pixels starts at 80 - 95 = -15, beyond the left edge.
    odd_alpha.arrival = -3;
    odd_alpha.box_y = 53;  // 2 x (3 / 2)
    b.aliens = {near, high, arriving, odd_alpha};

    // This shadow has no size of its own and starts at box_x. Its y comes from floor, while box_y
    // only sets the opacity: (200 - 50) / 2 = 75.
    Pet devuzu;
    devuzu.pet_id = 0;
    devuzu.box_x = 400;
    devuzu.box_y = 200;
    devuzu.floor = 412;
    Pet vara;  // sits on the sand: no shadow
    vara.pet_id = 1;
    // At y 20 it is above the limit of 50, so its shadow is pushed with opacity 0 rather than left
    // out.
    Pet rivev;
    rivev.pet_id = 5;
    rivev.box_x = 500;
    rivev.box_y = 20;
    b.pets = {devuzu, vara, rivev};

    auto sh = [&](int32_t x, int32_t y) { return S("IMAGE_SHADOW", 0, 0, x, y, 0.5f).tinted(66, 48, 41); };
    const std::vector<Item> expected = {
        sh(18, 419).sized(64, 32).a(150),
        sh(28, 419).sized(64, 32).a(150),
        sh(38, 419).sized(64, 32).a(150),
        sh(217, 404).sized(126, 62).a(255),
        sh(285, 367).sized(190, 94).a(50),
        sh(-15, 363).sized(190, 94).a(2),
        sh(400, 412).a(75),
        sh(500, 410).a(0),
    };
    EXPECT_EQ(items_of(b, "IMAGE_SHADOW"), expected);
}

// ---------------------------------------------------------------------------
// Remains and effects under the creatures

TEST(BoardScene, CorpsesSinkFadeAndUseTheFishRows) {
    // Sinking starts below life 90 and is (90 - life) / 2 pixels: 80 gives 5, 0 gives 45 and -10
    // gives 50.
    const struct {
        int32_t kind, life;
        // Multiplied by 255, truncated and held between 0 and 255: 0.5 gives 127, 0.999 gives 254,
        // 2.0 gives 255, and both -0.5 and NaN give 0.
        double alpha;
        // Kinds 2 and 3 share row 2. For the higher kinds listed here the row is one less than the
        // kind.
        int32_t row, dy, out_alpha;
    } cases[] = {
        {0, 125, 1.0, 0, 0, 255}, {2, 90, 0.5, 2, 0, 127},
        {3, 89, 2.0, 2, 0, 255},  // 1 / 2 truncates to no sinking
        {4, 80, -0.5, 3, 5, 0},   {5, 0, 0.999, 4, 45, 254},
        {8, -10, std::nan(""), 7, 50, 0},  // a starcatcher's corpse
    };
    Board b;
    for (const auto& c : cases) {
        Corpse k;
        k.kind = c.kind;
        k.life = c.life;
        k.alpha = c.alpha;
        k.frame = 3;
        k.box_x = 40;
        k.box_y = 300;
        // Takes the count before the push, so the corpses at odd positions face right and are
        // expected mirrored.
        k.facing_right = static_cast<uint8_t>(b.corpses.size() % 2);
        b.corpses.push_back(k);
    }
    const std::vector<Item> got = entity_items(b);
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(got[i], S("IMAGE_SMALLDIE", 3, c.row, 40, 300 + c.dy, Z(0.55f, int(i)))
                              .mirrored(i % 2 == 1)
                              .a(c.out_alpha))
            << i;
    }
}

// The glow's alpha is (countdown - 115) x 100, held at 255: 116 gives 100, 117 gives 200, 118
// would give 300. At 115 no glow item is pushed at all. For 1000000000 the product does not fit 32
// bits, so holding the value must not depend on a wrapped result.
TEST(BoardScene, DyingAliensGlowAtFirst) {
    const struct {
        int32_t kind, countdown;
        // Kinds 1, 2 and 9 come out with the same picture, while 3, 4 and 5 have one each.
        const char* image;
        std::optional<int> glow;
    } cases[] = {
        {1, 125, "IMAGE_DADI", 255},     {3, 118, "IMAGE_DADAZA", 255},
        {4, 117, "IMAGE_ZOVAD", 200},    {5, 116, "IMAGE_DEZIROV", 100},
        {2, 115, "IMAGE_DADI", std::nullopt}, {9, 1000000000, "IMAGE_DADI", 255},
    };
    Board b;
    for (const auto& c : cases) {
        DeathAnim d;
        d.kind = c.kind;
        d.countdown = c.countdown;
        d.look = 6;
        d.box_x = -20;
        d.box_y = 150;
        // Fades the body alone, to 0.5 x 255 cut to 127. The glow over it keeps the alpha worked
        // out from the countdown.
        d.alpha = 0.5;
        d.facing_right = 1;
        b.death_anims.push_back(d);
    }
    std::vector<Item> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Item base = S(cases[i].image, 6, 0, -20, 150, Z(0.6f, int(i))).mirrored().a(127);
        expected.push_back(base);
        if (cases[i].glow) {
            Item glow = base;
            // The setters return the item, so the assignment at the end sets the z of glow. The
            // added 0.0001 is a tenth of the step between neighbours: the glow lies over its own
            // body and under the next one.
            glow.add().a(*cases[i].glow).z = Z(0.6f, int(i)) + 0.0001f;
            expected.push_back(glow);
        }
    }
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, WarpInsRunThroughTheirStripTwoTicksACell) {
    Board b;
    for (int32_t c : {36, 35, 34, 2, 1, 0}) b.warp_ins.push_back(WarpIn{c, 50, 60});
    // The column is 17 - counter / 2: 35 and 34 give 0, 2 gives 16, 1 and 0 give 17. A counter of
    // 36 gives -1, which is passed on as it is.
    const int32_t columns[] = {-1, 0, 0, 16, 17, 17};
    std::vector<Item> expected;
    for (int i = 0; i < 6; ++i) {
        // The hole starts 20 pixels to the right of the box position and the glow right at it.
        // Both take the same column, so the two strips run in step.
        expected.push_back(S("IMAGE_WARPHOLE", columns[i], 0, 70, 60, Z(0.8f, i)));
        expected.push_back(S("IMAGE_WARPGLOW", columns[i], 0, 50, 60, Z(0.8f, i) + 0.0001f).add());
    }
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, FoodPelletsAnimateByTheirFrameCount) {
    const struct {
        // The column is the quotient, not the remainder: 7 / 3 = 2, 7 / 4 = 1 and -7 / 3 = -2. A
        // frame count of 0 acts like 1, which avoids a division by zero. The quality picks the
        // row.
        int32_t anim, frames, quality, column;
    } cases[] = {{7, 3, 0, 2}, {7, 4, 1, 1}, {7, 1, 2, 7}, {7, 0, 3, 7}, {-7, 3, 0, -2}};
    Board b;
    for (const auto& c : cases) {
        FoodPellet p;
        p.anim = c.anim;
        p.anim_frames = c.frames;
        p.quality = c.quality;
        p.box_x = 200;
        p.box_y = 100;
        b.food.push_back(p);
    }
    std::vector<Item> expected;
    // Pellets share the depth 1.0 without a step for each position, so only the list order ranks
    // them. The picture starts 5 pixels left of the box position and 4 above it.
    for (const auto& c : cases) expected.push_back(S("IMAGE_FOOD", c.column, c.quality, 195, 96, 1.0f));
    EXPECT_EQ(entity_items(b), expected);
}

// ---------------------------------------------------------------------------
// Creatures

TEST(BoardScene, StarcatchersFadeIntoTheirHungryLook) {
    const struct {
        // A hunger of 300 still gives the hungry row 1, 301 the fed row 0. A gulp other than 0
        // takes row 0 even at hunger 100 and lays the hungry row over it with alpha gulp x 51: 3
        // gives 153, 9 would give 459 and is held at 255. At -2 the overlay is still pushed, with
        // alpha 0.
        int32_t hunger, gulp;
        int32_t row;
        std::optional<int> fade;
    } cases[] = {
        {300, 0, 1, std::nullopt}, {301, 0, 0, std::nullopt}, {100, 3, 0, 153},
        {900, 9, 0, 255},          {900, -2, 0, 0},
    };
    Board b;
    for (const auto& c : cases) {
        StarcatcherRec s;
        s.hunger = c.hunger;
        s.gulp = c.gulp;
        s.cell = 4;
        s.box_x = 10;
        s.box_y = 330;
        b.starcatchers.push_back(s);
    }
    std::vector<Item> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        expected.push_back(S("IMAGE_STARCATCHER", 4, cases[i].row, 10, 330, Z(1.9f, int(i))));
        // The overlay lies half a step above its own starcatcher and so stays under the next one,
        // which is 0.001 higher.
        if (cases[i].fade)
            expected.push_back(
                S("IMAGE_STARCATCHER", 4, 1, 10, 330, Z(1.9f, int(i)) + 0.0005f).a(*cases[i].fade));
    }
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, FishImageByTurnMouthAndHunger) {
    const struct {
        // Turn is asked first, then mouth: turn 5 with mouth 3 gives the turn picture. A turn
        // counts with either sign but a mouth only above 0, so mouth -1 still swims. Hunger at 300
        // or below picks the hungry picture of the same movement, negative values included.
        int32_t turn, mouth, hunger;
        const char* image;
    } cases[] = {
        {0, 0, 301, "IMAGE_SMALLSWIM"}, {0, 0, 300, "IMAGE_HUNGRYSWIM"},
        {5, 3, 301, "IMAGE_SMALLTURN"}, {-5, 0, 10, "IMAGE_HUNGRYTURN"},
        {0, 2, 301, "IMAGE_SMALLEAT"},  {0, 2, -4, "IMAGE_HUNGRYEAT"},
        {0, -1, 301, "IMAGE_SMALLSWIM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        Board b;
        Creature f = fish(1, 2);
        f.turn = c.turn;
        f.mouth = c.mouth;
        f.hunger = c.hunger;
        b.guppies.push_back(f);
        const std::vector<Item> got = no_shadows(b);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].image, c.image);
    }
}

TEST(BoardScene, FishRowByGrowthStage) {
    // Stages 2 and 3 share row 2, and 4 and 5 take the row one below their number. Outside that
    // range, stage 6 falls back to row 2 and stage -3 to row 0.
    const int32_t rows[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 2}, {-3, 0}};
    for (const auto& r : rows) {
        Board b;
        Creature f = fish(0, 0);
        f.stage = r[0];
        f.cell = 7;
        b.carnivores.push_back(f);
        const std::vector<Item> got = no_shadows(b);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].row, r[1]) << "stage " << r[0];
        EXPECT_EQ(got[0].column, 7);
    }
}

TEST(BoardScene, FishMirrorFollowsTurnThenSpeedThenFacing) {
    const struct {
        // The first of turn, vx and facing that is not 0 decides, and the picture is mirrored when
        // that value is positive. Turn -20 wins over vx 3.0, and with all three at 0 the picture
        // stays unmirrored.
        int32_t turn;
        double vx, facing;
        bool mirror;
    } cases[] = {
        {-20, 3.0, 1.0, false}, {20, -3.0, -1.0, true}, {0, 0.5, -1.0, true},
        {0, -0.5, 1.0, false},  {0, 0.0, 1.0, true},    {0, 0.0, -1.0, false},
        {0, 0.0, 0.0, false},
    };
    for (const auto& c : cases) {
        Board b;
        Creature f = fish(0, 0);
        f.turn = c.turn;
        f.vx = c.vx;
        f.facing = c.facing;
        b.guppies.push_back(f);
        const std::vector<Item> got = no_shadows(b);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].mirror, c.mirror) << c.turn << " " << c.vx << " " << c.facing;
    }
}

TEST(BoardScene, GulpingFishFadesToItsHungryLook) {
    Board b;
    Creature f = fish(30, 40);
    // The overlay's alpha is gulp x 51, here 153, and reaches 255 at a gulp of 5. It repeats the
    // fish's movement, cell, row and mirror with the hungry picture, so the two lie exactly on
    // each other.
    f.gulp = 3;
    f.mouth = 1;
    f.stage = 1;
    f.cell = 2;
    f.vx = 1.0;
    b.guppies.push_back(f);
    f.gulp = 8;  // held at full opacity past five
    // The list holds a copy of the first fish, so changing f again is harmless to it. Mouth 1 and
    // vx 1.0 are still set, but the turn goes before both: the second fish shows the turn picture,
    // unmirrored.
    f.turn = -4;
    b.guppies.push_back(f);
    const std::vector<Item> expected = {
        S("IMAGE_SMALLEAT", 2, 1, 30, 40, 2.0f).mirrored(),
        S("IMAGE_HUNGRYEAT", 2, 1, 30, 40, 2.0f + 0.0005f).mirrored().a(153),
        S("IMAGE_SMALLTURN", 2, 1, 30, 40, Z(2.0f, 1)),
        S("IMAGE_HUNGRYTURN", 2, 1, 30, 40, Z(2.0f, 1) + 0.0005f).a(255),
    };
    EXPECT_EQ(no_shadows(b), expected);
}

TEST(BoardScene, CarnivoresCountOnAfterTheGuppies) {
    Board b;
    // Guppies and carnivores share one run of depths from 2.0. After three guppies the first
    // carnivore takes position 3; if the count started over, it would lie at the same depth as the
    // first guppy.
    for (int i = 0; i < 3; ++i) b.guppies.push_back(fish(i, 0));
    for (int i = 0; i < 2; ++i) b.carnivores.push_back(fish(10 + i, 0));
    const std::vector<Item> got = no_shadows(b);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i].z, Z(2.0f, i)) << i;
    EXPECT_EQ(got[4].x, 11);
    // The same depth written out without Z, which checks the helper along with the scene.
    EXPECT_EQ(got[4].z, 2.0f + 4 * 0.001f);
}

TEST(BoardScene, AliensArriveGrowRecoilAndFlash) {
    Board b;
    // While an alien grows, its edge is 160 x (10 - arrival) / 10, centred in the 160 pixel box.
    // Arrival 5 gives 80 with an offset of 40, so x is 140; arrival 1 gives 144 with an offset of
    // 8, so x is 108.
    auto alien = [](int32_t kind, int32_t arrival) {
        Alien a;
        a.kind = kind;
        a.arrival = arrival;
        a.frame = 4;
        a.box_x = 100;
        a.box_y = 120;
        a.vx = 0.0;
        return a;
    };
    // Draws nothing but keeps its position, so the next alien lies at Z(2.5f, 1) and not at
    // Z(2.5f, 0).
    b.aliens.push_back(alien(1, 15));  // 0: only its warp-in shows
    b.aliens.push_back(alien(1, 5));   // 1: 80 x 80 in the middle of its box
    b.aliens.push_back(alien(3, 0));   // 2: full size
    // Kind 4 answers a hit with cell 3 of row 2 in place of its frame 4 and gets no additive copy,
    // although its cooldown equals that of the flashing alien after it. The turn of 5 does not
    // mirror it either, as vx is negative.
    Alien zovad = alien(4, 0);         // 3: recoils, no flash
    zovad.hit_cooldown = 3;
    zovad.vx = -1.0;
    zovad.turn = 5;
    b.aliens.push_back(zovad);
    // The turn of -2 wins over vx 2.0, so this alien takes the turn row 1 unmirrored. The flash
    // has alpha cooldown x 25, here 75; the 11 of the next alien would give 275 and is held at
    // 255.
    Alien hit = alien(5, -2);  // 4: flashes
    hit.hit_cooldown = 3;
    hit.turn = -2;
    hit.vx = 2.0;
    b.aliens.push_back(hit);
    Alien bright = alien(2, 0);  // 5: a flash held at 255
    bright.hit_cooldown = 11;
    bright.vx = -0.5;
    b.aliens.push_back(bright);
    // With the same kind and cooldown as the alien at position 4, only its arrival of 1 keeps the
    // flash away.
    Alien growing_hit = alien(5, 1);  // 6: no flash while growing
    growing_hit.hit_cooldown = 3;
    b.aliens.push_back(growing_hit);

    const std::vector<Item> expected = {
        S("IMAGE_DADI", 4, 0, 140, 160, Z(2.5f, 1)).sized(80, 80).mirrored(),
        S("IMAGE_DADAZA", 4, 0, 100, 120, Z(2.5f, 2)).mirrored(),
        S("IMAGE_ZOVAD", 3, 2, 100, 120, Z(2.5f, 3)),
        S("IMAGE_DEZIROV", 4, 1, 100, 120, Z(2.5f, 4)),
        S("IMAGE_DEZIROV", 4, 1, 100, 120, Z(2.5f, 4) + 0.0001f).add().a(75),
        S("IMAGE_DADI", 4, 0, 100, 120, Z(2.5f, 5)),
        S("IMAGE_DADI", 4, 0, 100, 120, Z(2.5f, 5) + 0.0001f).add().a(255),
        S("IMAGE_DEZIROV", 4, 0, 108, 128, Z(2.5f, 6)).sized(144, 144).mirrored(),
    };
    EXPECT_EQ(no_shadows(b), expected);
    EXPECT_EQ(items_of(b, "IMAGE_SHADOW").size(), 6u);  // all but the one still warping in
}

TEST(BoardScene, PetsByKind) {
    Board b;
    // Starts at rest and facing left. A pet that comes out mirrored below owes it to a field its
    // case sets afterwards.
    auto pet = [](int32_t id) {
        Pet p;
        p.pet_id = id;
        p.cell = 6;
        p.box_x = 10;
        p.box_y = 20;
        p.vx = 0.0;
        p.facing = -1.0;
        return p;
    };
    Pet verov_still = pet(7);
    verov_still.vx = 0.01;
    Pet verov_walks = pet(7);
    verov_walks.cruise = 0.5;
    verov_walks.vx = 2.0;  // never mirrored
    Pet rivev = pet(5);
    rivev.vx = 3.0;
    // With an action above 0 the facing decides the mirror and the turn of -3 is passed over. Here
    // 0.0 counts as right, unlike for a fish, which stays unmirrored at 0.0.
    Pet devuzu_hides = pet(0);
    devuzu_hides.action = 5;
    devuzu_hides.facing = 0.0;  // facing >= 0 while acting
    devuzu_hides.turn = -3;
    Pet devuzu_turns = pet(0);
    devuzu_turns.turn = 4;
    // Id 14 is drawn with the picture of id 0. Without a turn and with vx at 0, the facing of 1.0
    // mirrors it.
    Pet varozod = pet(14);
    varozod.vx = 0.0;
    varozod.facing = 1.0;
    // An action below 0 also picks row 2, but only a positive one hands the mirror over to the
    // facing. At -1 the turn of -2 decides, so the pet stays unmirrored although it faces right.
    Pet devuzu_negative_action = pet(0);
    devuzu_negative_action.action = -1;  // row 2, but the turn decides the mirror
    devuzu_negative_action.turn = -2;
    devuzu_negative_action.facing = 1.0;
    b.pets = {verov_still, verov_walks, rivev, devuzu_hides, devuzu_turns, varozod,
              devuzu_negative_action};

    // The pictures of ids 0 and 14 are pushed 0.0001 above the depth of their position; those of
    // ids 5 and 7 lie exactly on it.
    const std::vector<Item> expected = {
        S("IMAGE_VEROV", 6, 1, 10, 20, Z(2.7f, 0)),
        S("IMAGE_VEROV", 6, 0, 10, 20, Z(2.7f, 1)),
        S("IMAGE_RIVEV", 6, 0, 10, 20, Z(2.7f, 2)),
        S("IMAGE_DEVUZU", 6, 2, 10, 20, Z(2.7f, 3) + 0.0001f).mirrored(),
        S("IMAGE_DEVUZU", 6, 1, 10, 20, Z(2.7f, 4) + 0.0001f).mirrored(),
        S("IMAGE_DEVUZU", 6, 0, 10, 20, Z(2.7f, 5) + 0.0001f).mirrored(),
        S("IMAGE_DEVUZU", 6, 2, 10, 20, Z(2.7f, 6) + 0.0001f),
    };
    EXPECT_EQ(no_shadows(b), expected);
}

TEST(BoardScene, VaraShellCycle) {
    const struct {
        // Before action 1224 the column is |anim - 9|: 18 gives 9, 4 gives 5 and 9 gives 0. From
        // 1224 to 1233 it is action - 1224, after that it holds at 9, from 1440 to 1449 it is 1449
        // - action, and at 1450 it is back at 9.
        int32_t action, anim;
        bool taken;
        int32_t column, row;
    } cases[] = {
        {0, 0, false, 9, 0},      {1223, 18, false, 9, 0}, {500, 4, false, 5, 0},
        {1224, 0, false, 0, 1},   {1233, 0, false, 9, 1},  {1234, 0, false, 9, 1},
        {1234, 0, true, 9, 2},    {1440, 0, false, 9, 1},  {1449, 0, true, 0, 2},
        {1450, 0, true, 9, 2},    {-40, 9, false, 0, 0},
    };
    for (const auto& c : cases) {
        Board b;
        Pet p;
        p.pet_id = 1;
        p.action = c.action;
        p.anim = c.anim;
        // Changes only the row, from 1 to 2. At action 1234 the column is 9 with the pearl and
        // without it.
        p.pearl_taken = c.taken ? 1 : 0;
        // A positive vx would mirror a fish, but this pet is expected unmirrored. As entity_items
        // keeps shadows, the single expected item also shows that it casts none.
        p.vx = 3.0;
        p.box_x = 300;
        p.box_y = 380;
        b.pets.push_back(p);
        EXPECT_EQ(entity_items(b),
                  std::vector<Item>{S("IMAGE_VARA", c.column, c.row, 300, 380, 2.7f)})
            << c.action << " " << c.anim << " " << c.taken;
    }
}

// One row of the swimming-pet table: the creature's state and its main item.
struct SwimCase {
    // The table names its fields with designated initializers, which have to follow the order of
    // declaration. Moving a field here breaks the rows that name it along with one it has passed.
    uint8_t kind;
    int32_t turn = 0;
    int32_t a = 0, p = 0;  // coin_timer, coin_interval
    uint8_t active = 0;
    int32_t alert = 0;
    int32_t mouth = 0;
    bool aliens = false;
    double vx = -1.0;
    // Has no default, so each row has to give it: left out it would be null, and a std::string
    // cannot be built from a null pointer.
    const char* image;
    int32_t column, row;
    bool mirror;
};

// Each case gets a board of its own with one swimming pet, so the pet's position is 0 and its
// depth exactly 2.75. Kinds 4, 8, 15 and 21 share one picture. The kinds differ in which of turn,
// timer, alert and mouth is asked first, and the rows of the table fix that order.
TEST(BoardScene, SwimmingPetsByKind) {
    // Defaults: cell 3, facing left, vx -1.
    const SwimCase cases[] = {
        // DUROR: rows 2 and 3 while aliens are about.
        {.kind = 2, .image = "IMAGE_DUROR", .column = 3, .row = 0, .mirror = false},
        {.kind = 2, .turn = 7, .aliens = true, .image = "IMAGE_DUROR", .column = 3, .row = 3, .mirror = true},
        // ZEZOR: the birth animation around the end of its period.
        {.kind = 3, .turn = -1, .a = 900, .p = 1000, .vx = 1.0, .image = "IMAGE_ZEZOR", .column = 3, .row = 2, .mirror = false},
        {.kind = 3, .a = 800, .p = 1000, .vx = 1.0, .image = "IMAGE_ZEZOR", .column = 3, .row = 0, .mirror = true},
        {.kind = 3, .a = 801, .p = 1000, .image = "IMAGE_ZEZOR", .column = 0, .row = 3, .mirror = false},
        {.kind = 3, .a = 809, .p = 1000, .image = "IMAGE_ZEZOR", .column = 4, .row = 3, .mirror = false},
        {.kind = 3, .a = 810, .p = 1000, .image = "IMAGE_ZEZOR", .column = 3, .row = 1, .mirror = false},
        {.kind = 3, .a = 995, .p = 1000, .image = "IMAGE_ZEZOR", .column = 3, .row = 1, .mirror = false},
        {.kind = 3, .a = 996, .p = 1000, .image = "IMAGE_ZEZOR", .column = 6, .row = 3, .mirror = false},
        // DARO and the kinds drawn like it.
        {.kind = 4, .turn = 3, .image = "IMAGE_DARO", .column = 3, .row = 1, .mirror = true},
        {.kind = 8, .image = "IMAGE_DARO", .column = 3, .row = 0, .mirror = false},
        {.kind = 15, .vx = 0.0, .image = "IMAGE_DARO", .column = 3, .row = 0, .mirror = false},
        {.kind = 21, .vx = 2.0, .image = "IMAGE_DARO", .column = 3, .row = 0, .mirror = true},
        // VOZO: throwing food while its timer runs below 0.
        {.kind = 5, .turn = -9, .a = -4, .image = "IMAGE_VOZO", .column = 3, .row = 1, .mirror = false},
        {.kind = 5, .a = -4, .image = "IMAGE_VOZO", .column = 6, .row = 2, .mirror = false},
        {.kind = 5, .a = 0, .image = "IMAGE_VOZO", .column = 3, .row = 0, .mirror = false},
        // VUROD: blinking shows in row 3 on the first five cells.
        {.kind = 6, .turn = 1, .a = 950, .p = 1000, .image = "IMAGE_VUROD", .column = 3, .row = 2, .mirror = true},
        {.kind = 6, .a = 901, .p = 1000, .image = "IMAGE_VUROD", .column = 3, .row = 1, .mirror = false},
        {.kind = 6, .a = 900, .p = 1000, .active = 1, .image = "IMAGE_VUROD", .column = 3, .row = 3, .mirror = false},
        {.kind = 6, .a = 900, .p = 1000, .image = "IMAGE_VUROD", .column = 3, .row = 0, .mirror = false},
        // VEZEZAVOD: opens, holds and closes.
        {.kind = 7, .turn = 2, .a = 0, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 3, .row = 1, .mirror = true},
        {.kind = 7, .a = 1, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 0, .row = 2, .mirror = false},
        {.kind = 7, .a = 10, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 4, .row = 2, .mirror = false},
        {.kind = 7, .a = 11, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 5, .row = 2, .mirror = false},
        {.kind = 7, .a = 20, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 5, .row = 2, .mirror = false},
        {.kind = 7, .a = 21, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 5, .row = 2, .mirror = false},
        {.kind = 7, .a = 29, .p = 100, .image = "IMAGE_VEZEZAVOD", .column = 9, .row = 2, .mirror = false},
        // Attracting, it stays open until the last ten ticks of its period.
        {.kind = 7, .a = 4, .p = 100, .active = 1, .image = "IMAGE_VEZEZAVOD", .column = 1, .row = 2, .mirror = false},
        {.kind = 7, .a = 60, .p = 100, .active = 1, .image = "IMAGE_VEZEZAVOD", .column = 5, .row = 2, .mirror = false},
        {.kind = 7, .a = 90, .p = 100, .active = 1, .image = "IMAGE_VEZEZAVOD", .column = 5, .row = 2, .mirror = false},
        {.kind = 7, .a = 91, .p = 100, .active = 1, .image = "IMAGE_VEZEZAVOD", .column = 5, .row = 2, .mirror = false},
        {.kind = 7, .a = 100, .p = 100, .active = 1, .image = "IMAGE_VEZEZAVOD", .column = 9, .row = 2, .mirror = false},
        {.kind = 7, .a = 8, .p = 15, .active = 1, .image = "IMAGE_VEZEZAVOD", .column = 6, .row = 2, .mirror = false},
        // Two-row pets.
        {.kind = 16, .turn = 1, .image = "IMAGE_REVOVO", .column = 3, .row = 1, .mirror = true},
        {.kind = 17, .image = "IMAGE_ZOZIZODE", .column = 3, .row = 0, .mirror = false},
        {.kind = 18, .turn = -1, .vx = 1.0, .image = "IMAGE_REVEVEVORER", .column = 3, .row = 1, .mirror = false},
        // ROZEZIZ: on alert before it fights.
        {.kind = 19, .alert = 9, .aliens = true, .vx = 1.0, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 5, .mirror = true},
        {.kind = 19, .turn = -3, .alert = 10, .mouth = 2, .aliens = true, .vx = 1.0, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 4, .mirror = true},
        {.kind = 19, .alert = 10, .aliens = true, .vx = 1.0, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 2, .mirror = true},
        {.kind = 19, .turn = -3, .alert = 10, .aliens = true, .vx = 1.0, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 3, .mirror = false},
        {.kind = 19, .turn = 3, .alert = 4, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 5, .mirror = false},
        {.kind = 19, .turn = 3, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 1, .mirror = true},
        {.kind = 19, .vx = 1.0, .image = "IMAGE_ROZEZIZ", .column = 3, .row = 0, .mirror = true},
        // ZIRAZI.
        {.kind = 20, .turn = 6, .vx = -1.0, .image = "IMAGE_ZIRAZI", .column = 3, .row = 1, .mirror = true},
        {.kind = 20, .mouth = 1, .vx = 1.0, .image = "IMAGE_ZIRAZI", .column = 3, .row = 2, .mirror = true},
        {.kind = 20, .mouth = -1, .image = "IMAGE_ZIRAZI", .column = 3, .row = 0, .mirror = false},
    };
    // Kind 7 traced: timers 1 to 10 give (a - 1) / 2, so 10 gives 4; 11 to 20 hold column 5; from
    // 21 on it is 5 + (a - 21) / 2, so 29 gives 9. When active, closing starts at p - 9: for
    // period 100 at 91, and 100 gives 5 + 9 / 2 = 9. With period 15 it starts at 6 and goes before
    // opening, so 8 gives 5 + 2 / 2 = 6.
    for (const SwimCase& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " a " + std::to_string(c.a) + " turn " +
                     std::to_string(c.turn));
        Board b;
        if (c.aliens) {
            Alien far;  // behind the warp-in: draws nothing, but is present
            b.aliens.push_back(far);
        }
        Creature s = swimmer(c.kind);
        s.cell = 3;
        // For kinds 5 and 6 the turn goes before the timer: kind 5 at turn -9 shows its turn row
        // although a timer of -4 alone would give row 2.
        s.turn = c.turn;
        // Kind 3 with period 1000: 801 to 809 give column (a - 801) / 2 in row 3, so 809 gives 4;
        // 810 to 995 show the pet's own cell in row 1; 996 gives 996 - 1000 + 10 = 6 in row 3.
        // Kind 5 acts below 0, where -4 + 10 gives column 6.
        s.coin_timer = c.a;
        s.coin_interval = c.p;
        // At timer 900 kind 6 shows row 3 with this set and row 0 without it. At 901, inside the
        // last hundred ticks of its period, row 1 shows. For kind 7 it lengthens the time the
        // picture holds at column 5.
        s.active = c.active;
        // Kind 19 shows row 5 at alerts 4 and 9. At 10, with aliens about, it takes row 2, row 3
        // when turning, or row 4 with its mouth open. Rows 4 and 5 ignore the turn and mirror by
        // vx: turn -3 with vx 1.0 is mirrored in row 4 but not in row 3.
        s.alert = c.alert;
        s.mouth = c.mouth;
        s.vx = c.vx;
        s.glow = 20;  // no transformation glow (REVEVEVORER shows it below 20)
        b.swimming_pets.push_back(s);
        const std::vector<Item> got = no_shadows(b);
        ASSERT_EQ(got.size(), 1u);
        // The mirror comes from the table as a value, so the flag of mirrored() covers both
        // outcomes in one line.
        EXPECT_EQ(got[0], S(c.image, c.column, c.row, 100, 200, 2.75f).mirrored(c.mirror));
    }
}

TEST(BoardScene, ZiraziGloveOutAndBack) {
    const struct {
        uint8_t direction;
        // The distance r = |time - 15| drives both parts. The fist's column is 9 - r: 17 gives 7,
        // 12 gives 6. The arm lies at glove_x + 100 - 6r on the right, so 12 gives 300 - 18 = 282,
        // and at glove_x - 20 + 6r on the left, so 14 gives 180 + 6 = 186.
        int32_t time;
        // The fist keeps its place relative to the glove, 83 to the right or 3 to the left and 2
        // pixels lower; only the arm moves with the time. The z of 0 in the table is a placeholder
        // that is filled in for each pet below.
        std::optional<Item> fist;
        Item arm;
    } cases[] = {
        // Right: the fist leads the arm by 83 pixels.
        {1, 15, S("IMAGE_ZIRAZI", 9, 2, 283, 252, 0), S("IMAGE_ZIRAZI", 5, 2, 300, 250, 0)},
        {1, 17, S("IMAGE_ZIRAZI", 7, 2, 283, 252, 0), S("IMAGE_ZIRAZI", 5, 2, 288, 250, 0)},
        {1, 12, S("IMAGE_ZIRAZI", 6, 2, 283, 252, 0), S("IMAGE_ZIRAZI", 5, 2, 282, 250, 0)},
        {1, 24, std::nullopt, S("IMAGE_ZIRAZI", 5, 2, 246, 250, 0)},  // r 9: no fist
        // Left: the same cells, unmirrored, the arm reaching the other way.
        {0, 14, S("IMAGE_ZIRAZI", 8, 2, 197, 252, 0), S("IMAGE_ZIRAZI", 5, 2, 186, 250, 0)},
        {0, 30, std::nullopt, S("IMAGE_ZIRAZI", 5, 2, 270, 250, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.time));
        Board b;
        Creature z = swimmer(20);
        z.pet_state = Glove{.direction = c.direction, .glove_x = 200, .glove_y = 250, .glove_time = c.time};
        b.swimming_pets.push_back(z);
        b.swimming_pets.push_back(z);  // the second pet's glove follows its own depth
        const std::vector<Item> got = no_shadows(b);
        std::vector<Item> expected;
        for (int i = 0; i < 2; ++i) {
            // The push order is pet, fist, arm, while by depth the fist is lowest and the pet on
            // top. The offsets of 0.0004 and 0.0003 are smaller than the step of 0.001, so the
            // second pet's glove still lies above the first pet.
            expected.push_back(S("IMAGE_ZIRAZI", 0, 0, 100, 200, Z(2.75f, i)));
            if (c.fist) {
                Item f = *c.fist;
                f.z = Z(2.75f, i) - 0.0004f;
                expected.push_back(f.mirrored(c.direction == 1));
            }
            Item arm = c.arm;
            arm.z = Z(2.75f, i) - 0.0003f;
            expected.push_back(arm.mirrored(c.direction == 1));
        }
        EXPECT_EQ(got, expected);
    }
    // No glove, or one withdrawn far to the left: only the pet.
    for (const int32_t gx : {-200, -1000}) {
        Board b;
        Creature z = swimmer(20);
        // At -200 the glove already counts as withdrawn, even at time 15, where fist and arm would
        // both show. The second pet has the default pet_state and draws no glove either.
        z.pet_state = Glove{.direction = 1, .glove_x = gx, .glove_y = 250, .glove_time = 15};
        b.swimming_pets.push_back(z);
        b.swimming_pets.push_back(swimmer(20));
        EXPECT_EQ(no_shadows(b).size(), 2u) << gx;
    }
}

TEST(BoardScene, TransformationGlow) {
    const struct {
        // Kind 18 glows by itself as long as glow is below 20. Kind 4 needs transforming and shows
        // nothing without it at the same glow of 7. The column is glow / 2: 7 gives 3 and 19 gives
        // 9.
        uint8_t kind, transforming;
        int32_t glow;
        std::optional<int32_t> column;
    } cases[] = {
        {18, 0, 0, 0},  {18, 0, 19, 9}, {18, 0, 20, std::nullopt}, {4, 1, 7, 3},
        {4, 0, 7, std::nullopt}, {16, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.glow));
        Board b;
        Creature s = swimmer(c.kind);
        s.transforming = c.transforming;
        s.glow = c.glow;
        b.swimming_pets.push_back(s);
        std::vector<Item> glows;
        // Kind 16 is drawn with this picture itself, so the name is not enough and the additive
        // flag has to tell a glow from a pet.
        for (const Item& i : items_of(b, "IMAGE_REVOVO"))
            if (i.additive) glows.push_back(i);
        if (!c.column) {
            EXPECT_TRUE(glows.empty());
            continue;
        }
        ASSERT_EQ(glows.size(), 1u);
        // The glow uses row 2 at the pet's own position, half a step above it.
        EXPECT_EQ(glows[0], S("IMAGE_REVOVO", *c.column, 2, 100, 200, 2.75f + 0.0005f)
                                .add()
                                .tinted(175, 175, 175));
    }
}

// ---------------------------------------------------------------------------
// Shots, effects and money

TEST(BoardScene, ProjectilesAndCrossHairs) {
    Board b;
    Projectile missile;
    missile.kind = 0;
    missile.frame = 5;
    missile.variant = 3;  // a missile has one row
    missile.box_x = 11;
    missile.box_y = 12;
    Projectile strike;
    // Kind 2 takes its row from the variant, here 3. The missile above has the same variant and
    // stays on row 0.
    strike.kind = 2;
    strike.frame = 2;
    strike.variant = 3;
    strike.box_x = 21;
    strike.box_y = 22;
    b.projectiles = {missile, strike};
    Creature g = fish(50, 60);
    g.targeted = 1;
    // The cross-hair's column is target_blink / 4: 19 gives 4, and the 3 of the carnivore gives 0.
    // Cross-hairs share one depth, 2.79, and lie at the box position of their target.
    g.target_blink = 19;
    b.guppies.push_back(g);
    b.guppies.push_back(fish(0, 0));  // not aimed at
    Creature c = fish(70, 80);
    c.targeted = 1;
    c.target_blink = 3;
    b.carnivores.push_back(c);

    // The list goes by kind of picture, not by creature: fish first, then projectiles, then the
    // cross-hairs of the guppies and of the carnivores.
    const std::vector<Item> expected = {
        S("IMAGE_SMALLSWIM", 0, 0, 50, 60, Z(2.0f, 0)).mirrored(),  // at rest, facing right
        S("IMAGE_SMALLSWIM", 0, 0, 0, 0, Z(2.0f, 1)).mirrored(),
        S("IMAGE_SMALLSWIM", 0, 0, 70, 80, Z(2.0f, 2)).mirrored(),
        S("IMAGE_MISSILE", 5, 0, 11, 12, Z(2.77f, 0)),
        S("IMAGE_BALLS", 2, 3, 21, 22, Z(2.77f, 1)),
        S("IMAGE_CROSSHAIR", 4, 0, 50, 60, 2.79f).add(),
        S("IMAGE_CROSSHAIR", 0, 0, 70, 80, 2.79f).add(),
    };
    EXPECT_EQ(no_shadows(b), expected);
}

TEST(BoardScene, ParticlesByKind) {
    const struct {
        int32_t kind;
        // A null image marks a kind that draws nothing. Such a particle still takes its position,
        // so the expected depths are counted over all the cases and not over the drawn ones.
        const char* image;
        bool additive;
    } cases[] = {
        {1, "IMAGE_CHOMP", false},          {2, nullptr, false},
        {3, "IMAGE_EXPLOSION", true},       {4, "IMAGE_EXPLOSIONSMALL", true},
        {5, "IMAGE_EXPLOSIONTINY", false},  {6, "IMAGE_SMOKETINY", false},
        {7, "IMAGE_SMOKESMALL", false},     {8, "IMAGE_SMOKEMISSILE", false},
        {9, nullptr, false},                {-1, nullptr, false},
    };
    Board b;
    for (const auto& c : cases) {
        Particle p;
        p.kind = c.kind;
        p.frame = 2;
        // The life serves as alpha and is held between 0 and 255. 300 therefore comes out opaque,
        // and the expected items of the table need no alpha.
        p.life = 300;
        p.x = -5;
        p.y = 7;
        b.particles.push_back(p);
    }
    // Takes position 10, right after the ten cases, which puts the two particles that follow at 11
    // and 12.
    Particle waiting;  // still delayed: nothing, but it takes its position
    waiting.kind = 1;
    waiting.delay = 3;
    b.particles.push_back(waiting);
    Particle faded;
    faded.kind = 6;
    // A life below 0 gives alpha 0, but the item is still pushed.
    faded.life = -20;
    b.particles.push_back(faded);
    Particle fading;
    fading.kind = 3;
    fading.life = 77;
    b.particles.push_back(fading);

    std::vector<Item> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].image) continue;
        Item it = S(cases[i].image, 2, 0, -5, 7, Z(2.8f, int(i)));
        if (cases[i].additive) it.add();
        expected.push_back(it);
    }
    expected.push_back(S("IMAGE_SMOKETINY", 0, 0, 0, 0, Z(2.8f, 11)).a(0));
    expected.push_back(S("IMAGE_EXPLOSION", 0, 0, 0, 0, Z(2.8f, 12)).add().a(77));
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, LaserFlashTintedByWeaponLevel) {
    const struct {
        // The weapon picks one of three row pairs: 0 for the cases up to 6, 2 for 7 and 9, and 4
        // from 10 on. The beam uses the first row of the pair and the core the second. Weapons -1
        // and 13 get the same colours as weapon 2.
        int32_t weapon, row;
        Tint beam, core;
    } cases[] = {
        {2, 0, {50, 180, 200}, {255, 255, 255}},   {3, 0, {255, 0, 0}, {255, 255, 255}},
        {4, 0, {255, 55, 0}, {255, 255, 100}},     {6, 0, {125, 255, 90}, {255, 255, 0}},
        {7, 2, {10, 200, 35}, {255, 255, 100}},    {9, 2, {160, 0, 255}, {255, 255, 255}},
        {10, 4, {255, 0, 0}, {100, 255, 255}},     {11, 4, {50, 180, 200}, {180, 225, 70}},
        {12, 4, {235, 0, 215}, {0, 255, 0}},       {13, 4, {50, 180, 200}, {255, 255, 255}},
        {-1, 0, {50, 180, 200}, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon);
        Board b;
        b.weapon = c.weapon;
        // Kind 9 draws nothing but moves the shot to position 1. A depth counted from the drawn
        // items alone would come out as 2.8 and fail.
        b.particles.push_back(Particle{});  // occupies position 0
        b.particles.back().kind = 9;
        Particle shot;
        shot.kind = 0;
        shot.frame = 3;
        shot.life = 180;
        shot.x = 300;
        shot.y = 200;
        b.particles.push_back(shot);
        // One shot becomes three layers: the beam drawn normally at alpha 100, the beam again
        // additively at the shot's life of 180, and the core additively on top. Steps of 0.0001
        // keep the three together under the next particle.
        const float z = Z(2.8f, 1);
        const std::vector<Item> expected = {
            S("IMAGE_LASERS", 3, c.row, 300, 200, z).a(100).tinted(c.beam.r, c.beam.g, c.beam.b),
            S("IMAGE_LASERS", 3, c.row, 300, 200, z + 0.0001f).add().a(180).tinted(c.beam.r, c.beam.g, c.beam.b),
            S("IMAGE_LASERS", 3, c.row + 1, 300, 200, z + 0.0002f).add().a(180).tinted(c.core.r, c.core.g, c.core.b),
        };
        EXPECT_EQ(entity_items(b), expected);
    }
}

TEST(BoardScene, CoinsByKindAndCollectedPearls) {
    Board b;
    // Kinds 1 to 5 take rows 0, 1, 2, 3 and 3, and 8 to 12 repeat that; the others in this range
    // draw nothing. As box_x and the position both equal the kind, x and z of an item tell which
    // coin it came from.
    for (int32_t kind = 0; kind <= 18; ++kind) {
        Coin c;
        c.kind = kind;
        c.frame = 8;
        c.box_x = kind;
        c.box_y = 100;
        b.coins.push_back(c);
    }
    Coin lying;  // still in VARA's shell: part of VARA's picture
    lying.kind = 15;
    lying.box_x = 1;
    // A copy of the lying pearl, so apart from its x only collected differs and decides that it is
    // drawn. The lying one keeps position 0, which puts this one at Z(3.5f, 1).
    Coin flying = lying;
    flying.collected = 1;
    flying.box_x = 2;
    Coin notice;  // floating texts are not drawn
    notice.kind = 16;
    notice.text = "Recharging...";
    b.pearls_and_texts = {lying, flying, notice};
    // A third list that may hold kind 16. Nothing in the expected items stands for this entry, so
    // drawing it would fail the test.
    b.rising_drops.push_back(Coin{});
    b.rising_drops.back().kind = 16;

    std::vector<Item> expected;
    const int32_t rows[19] = {-1, 0, 1, 2, 3, 3, -1, -1, 0, 1, 2, 3, 3, -1, -1, -1, -1, -1, -1};
    for (int32_t kind = 0; kind <= 18; ++kind)
        if (rows[kind] >= 0) expected.push_back(S("IMAGE_MONEY", 8, rows[kind], kind, 100, Z(3.0f, kind)));
    expected.push_back(S("IMAGE_PEARL", 0, 0, 2, 0, Z(3.5f, 1)));
    EXPECT_EQ(entity_items(b), expected);
}

// ---------------------------------------------------------------------------
// Depth order and extremes

TEST(BoardScene, EveryListLiesAtItsDepth) {
    // One of everything; sorted by depth the pictures stack in this order.
    Board b;
    b.guppies.push_back(fish(0, 0));
    b.guppies.back().targeted = 1;
    b.swimming_pets.push_back(swimmer(20));
    b.swimming_pets.back().pet_state = Glove{.direction = 1, .glove_x = 0, .glove_y = 0, .glove_time = 15};
    b.swimming_pets.back().transforming = 1;
    b.corpses.push_back(Corpse{});
    b.death_anims.push_back(DeathAnim{});
    // The glow needs a countdown above 115, so the dying alien gives one item only.
    b.death_anims.back().countdown = 0;
    b.warp_ins.push_back(WarpIn{});
    b.food.push_back(FoodPellet{});
    b.starcatchers.push_back(StarcatcherRec{});
    b.aliens.push_back(Alien{});
    b.aliens.back().arrival = 0;
    // Gives the living alien another picture than the dying one, which keeps its default kind, so
    // the two can be told apart by name in the sorted order.
    b.aliens.back().kind = 5;
    b.pets.push_back(Pet{});
    b.pets.back().pet_id = 5;
    b.projectiles.push_back(Projectile{});
    b.particles.push_back(Particle{});
    b.particles.back().kind = 1;
    b.coins.push_back(Coin{});
    b.coins.back().kind = 1;
    b.pearls_and_texts.push_back(Coin{});
    // A pearl that has not been collected would not be drawn, and the last entry of the expected
    // order would be missing.
    b.pearls_and_texts.back().collected = 1;

    std::vector<Item> items = all_items(b);
    // A stable sort keeps the push order among equal depths. The four wave pictures at 0.01 depend
    // on it: std::sort could move the second IMAGE_WAVESIDE in front of an IMAGE_WAVE.
    std::stable_sort(items.begin(), items.end(), [](const Item& l, const Item& r) { return l.z < r.z; });
    std::vector<std::string> order;
    for (const Item& i : items) order.push_back(i.image);
    const std::vector<std::string> expected = {
        "IMAGE_AQUARIUM1", "IMAGE_WAVESIDE", "IMAGE_WAVE", "IMAGE_WAVE", "IMAGE_WAVESIDE",
        "IMAGE_TANKLIGHTING", "IMAGE_TANKLIGHTING", "IMAGE_TANKLIGHTING", "IMAGE_TANKLIGHTING",
        "IMAGE_TANKLIGHTING", "IMAGE_TANKLIGHTING", "IMAGE_TANKMASK1",
        "IMAGE_SHADOW", "IMAGE_SHADOW", "IMAGE_SHADOW", "IMAGE_SHADOW",  // guppy, pet, alien, RIVEV
        "IMAGE_SMALLDIE", "IMAGE_DADI", "IMAGE_WARPHOLE", "IMAGE_WARPGLOW", "IMAGE_FOOD",
        "IMAGE_STARCATCHER", "IMAGE_SMALLSWIM", "IMAGE_DEZIROV", "IMAGE_RIVEV",
        "IMAGE_ZIRAZI", "IMAGE_ZIRAZI", "IMAGE_ZIRAZI", "IMAGE_REVOVO",  // glove under the pet, glow over
        "IMAGE_MISSILE", "IMAGE_CROSSHAIR", "IMAGE_CHOMP", "IMAGE_MONEY", "IMAGE_PEARL",
    };
    EXPECT_EQ(order, expected);
    // The glove's fist and arm lie under the pet itself.
    const auto zirazi = items_of(b, "IMAGE_ZIRAZI");
    ASSERT_EQ(zirazi.size(), 3u);
    EXPECT_EQ(zirazi[0].row, 0);  // the pet, pushed first
    EXPECT_LT(zirazi[1].z, zirazi[2].z);
    EXPECT_LT(zirazi[2].z, zirazi[0].z);
}

TEST(BoardScene, ExtremeRecordValuesSaturateInsteadOfWrapping) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    Board b;
    // Infinity stays infinity and NaN stays NaN after 640 is subtracted. Converting either of
    // them, or -1e30, to int32_t without a check first is undefined in C++.
    b.light_offsets = {std::numeric_limits<float>::infinity(), std::nanf(""), -1e30f};
    // The largest shadow starts 23 pixels left of its box (77 for a box at 100), and from the
    // lowest integer there is no room for that.
    Creature far = fish(lo, lo);
    far.gulp = hi;
    b.guppies.push_back(far);
    Creature vozo = swimmer(5);
    vozo.coin_timer = lo;
    vozo.coin_interval = hi;
    // The glove hangs on pet_state and not on the kind, so kind 5 draws an arm too. In glove_x +
    // 100 - 6 x |time - 15| the sum, the distance and the product each leave the 32-bit range with
    // these values.
    vozo.pet_state = Glove{.direction = 1, .glove_x = hi, .glove_y = hi, .glove_time = lo};
    b.swimming_pets.push_back(vozo);
    Creature zezor = swimmer(3);
    // The column timer - interval + 10 lies far above the limit here and is held at hi, still in
    // row 3.
    zezor.coin_timer = hi;
    zezor.coin_interval = lo;
    b.swimming_pets.push_back(zezor);
    Corpse sunk;
    // 90 - life does not fit an int32_t with this life, and the sinking is added to a y that is
    // already at the limit.
    sunk.life = lo;
    sunk.box_y = hi;
    b.corpses.push_back(sunk);
    DeathAnim d;
    d.countdown = hi;
    b.death_anims.push_back(d);
    Alien a;
    a.arrival = lo;
    // The flash, cooldown x 25, has to stop at 255. That it shows at all proves that even the
    // lowest arrival counts as arrived, as a growing alien does not flash.
    a.hit_cooldown = hi;
    a.box_x = hi;
    a.box_y = lo;
    b.aliens.push_back(a);
    Pet vara;
    vara.pet_id = 1;
    vara.anim = lo;
    vara.box_y = lo;
    b.pets.push_back(vara);

    const std::vector<Item> all = all_items(b);
    // Lighting: +inf saturates, NaN gives 0.
    EXPECT_EQ(all[5].x, hi);
    // The second copy, 640 further left, ends at the same limit as the first.
    EXPECT_EQ(all[6].x, hi);
    EXPECT_EQ(all[7].x, 0);
    EXPECT_EQ(all[8].x, 0);
    EXPECT_EQ(all[9].x, lo);
    EXPECT_EQ(all[10].x, lo);
    const auto shadows = items_of(b, "IMAGE_SHADOW");
    // These come from the guppy, the two swimming pets and the alien. The pet with id 1 casts
    // none.
    ASSERT_EQ(shadows.size(), 4u);
    EXPECT_EQ(shadows[0].alpha, 0);
    EXPECT_EQ(shadows[0].x, lo);  // lo - 23, held at the limit
    EXPECT_EQ(shadows[0].size, std::make_pair(126, 62));
    const auto corpse = items_of(b, "IMAGE_SMALLDIE");
    ASSERT_EQ(corpse.size(), 1u);
    EXPECT_EQ(corpse[0].y, hi);
    const auto vozo_items = items_of(b, "IMAGE_VOZO");
    ASSERT_EQ(vozo_items.size(), 1u);
    // Nothing has to be held here: lo + 10 fits, and the negative column is passed on as it is.
    EXPECT_EQ(vozo_items[0].column, lo + 10);
    const auto vara_items = items_of(b, "IMAGE_VARA");
    ASSERT_EQ(vara_items.size(), 1u);
    EXPECT_EQ(vara_items[0].column, hi);  // |lo - 9| held at the limit
    const auto zezor_items = items_of(b, "IMAGE_ZEZOR");
    ASSERT_EQ(zezor_items.size(), 1u);
    EXPECT_EQ(zezor_items[0].row, 3);
    EXPECT_EQ(zezor_items[0].column, hi);
    const auto alien = items_of(b, "IMAGE_DADI");
    ASSERT_EQ(alien.size(), 4u);  // the dying one and the alien, each with its glow
    // The dying alien is pushed before the living one, so items 0 and 1 are its body and glow, and
    // 2 and 3 are the living alien and its flash.
    EXPECT_EQ(alien[1].alpha, 255);
    EXPECT_EQ(alien[2].x, hi);
    EXPECT_EQ(alien[3].alpha, 255);
    const auto glove = items_of(b, "IMAGE_ZIRAZI");
    ASSERT_EQ(glove.size(), 1u);  // only the arm: r is far above 9
    EXPECT_EQ(glove[0].x, lo);
    EXPECT_EQ(glove[0].y, hi);
}

// ---------------------------------------------------------------------------
// The "Revovo" labels

std::shared_ptr<const vexo::PixelImage> canvas(uint32_t w, uint32_t h) {
    // Each call makes a new image. The tests care for its size, which enters the expected
    // positions, and for its address: comparing the shared pointers tells which canvas an item
    // shows.
    return std::make_shared<const vexo::PixelImage>(vexo::new_pixel_image(w, h));
}

TEST(BuildScene, RevovoLabelsOverTransformingPets) {
    Board b;
    // With a box 160 wide, the 60 wide label starts at 100 + (160 - 60) / 2 = 150. Its y is box_y
    // + 82 less the label's height: 200 + 82 - 20 = 262.
    Creature zuz = swimmer(15);  // two boxes wide
    zuz.transforming = 1;
    zuz.charge = 0;
    Creature revovo = swimmer(16);  // REVOVO itself: none
    revovo.transforming = 1;
    Creature plain = swimmer(4);  // not transforming: none
    Creature daro = swimmer(4);
    daro.transforming = 1;
    // A charge of 5 turns the label to 255, 51, 51. The charges 0 and -1 of the other two labelled
    // pets both give 170, 255, 170.
    daro.charge = 5;
    daro.box_x = -7;
    daro.box_y = 10;
    b.swimming_pets = {zuz, revovo, plain, daro};
    Pet still;
    Pet devuzu;
    devuzu.transforming = 1;
    devuzu.charge = -1;
    devuzu.box_x = 400;
    devuzu.box_y = 300;
    // Labels follow this order with the swimming pets before the pets, and a pet without a label
    // leaves no gap: three bitmaps for six creatures.
    b.pets = {still, devuzu};

    const auto label = canvas(60, 20);
    FontSet fonts;
    fonts.revovo_canvas = label;
    // The FontSet holds no font, so nothing is composed and the canvas set by hand is the one
    // placed. The cursor and the held button add no bitmap of their own.
    const DrawList list = build_scene(playing(b), finwhirl::IPoint{5, 5}, true, fonts, ImageBank{});
    ASSERT_EQ(list.bitmaps.size(), 3u);
    const struct {
        float x, y;
        Tint tint;
    } expected[] = {
        {150.0f, 262.0f, {170, 255, 170}},
        {3.0f, 72.0f, {255, 51, 51}},  // -7 + (80 - 60) / 2
        {410.0f, 362.0f, {170, 255, 170}},
    };
    for (size_t i = 0; i < 3; ++i) {
        const BitmapItem& got = list.bitmaps[i];
        EXPECT_EQ(got.canvas, label);
        EXPECT_EQ(got.x, expected[i].x) << i;
        EXPECT_EQ(got.y, expected[i].y) << i;
        EXPECT_EQ(got.z, 3.9f);
        EXPECT_EQ(got.tint, expected[i].tint) << i;
    }

    // A label wider than the box sits centred over it; the halving truncates
    // toward zero.
    fonts.revovo_canvas = canvas(95, 1);
    const DrawList wide = build_scene(playing(b), std::nullopt, false, fonts, ImageBank{});
    ASSERT_EQ(wide.bitmaps.size(), 3u);
    EXPECT_EQ(wide.bitmaps[0].x, 132.0f);  // 100 + 65 / 2
    EXPECT_EQ(wide.bitmaps[1].x, -14.0f);  // -7 + (-15) / 2
    // 10 + 82 - 1 = 91. The label's lower edge stays at 92 whatever its height, as with 72 + 20
    // above.
    EXPECT_EQ(wide.bitmaps[1].y, 91.0f);

    // Without the label's canvas nothing is placed.
    FontSet none;
    EXPECT_TRUE(build_scene(playing(b), std::nullopt, false, none, ImageBank{}).bitmaps.empty());
}

// ---------------------------------------------------------------------------
// The shop bar

using finwhirl::IPoint;
using finwhirl::LevelState;
using finwhirl::ShopItem;
using finwhirl::app::shop_bar_scene;
using SharedCanvas = std::shared_ptr<const vexo::PixelImage>;

struct ShopScene {
    std::vector<Item> sprites;
    std::vector<BitmapItem> bitmaps;
};

// Calls the shop bar alone, so there is no tank to cut off and the menubar is item 0. The FontSet
// is const here: unlike with build_scene, a label shows only if the test has put its canvas into
// the caches.
ShopScene shop_scene(const Board& b, std::optional<IPoint> cursor = std::nullopt,
                     bool left_held = false, const FontSet& fonts = FontSet{}) {
    std::vector<SpriteItem> sprites;
    ShopScene out;
    shop_bar_scene(b, cursor, left_held, fonts, sprites, out.bitmaps);
    for (const SpriteItem& s : sprites) out.sprites.push_back(from(s));
    return out;
}

// The items of one image.
std::vector<Item> only(const std::vector<Item>& items, const std::string& image) {
    std::vector<Item> out;
    for (const Item& i : items)
        if (i.image == image) out.push_back(i);
    return out;
}

// The bitmap items of one depth.
std::vector<BitmapItem> at_depth(const std::vector<BitmapItem>& items, float z) {
    // The depths are compared exactly, so z has to be the literal the scene uses. Kinds of text
    // are told apart by it: 0.225 for prices, 0.175 for the food quantity, 0.35 for the tank
    // label, 0.375 for the arrow's texts and 11.7 for the hint line.
    std::vector<BitmapItem> out;
    for (const BitmapItem& i : items)
        if (i.z == z) out.push_back(i);
    return out;
}

// A board of the shop table's tank and level with every item it sells shown.
Board revealed_shop(int32_t tank, int32_t level) {
    Board b;
    b.tank = tank;
    b.level = level;
    b.shop_bar = finwhirl::shop_config(tank, level);
    // Raises the flag for exactly those items that have a slot on this level, because an item is
    // drawn only if it has both.
    for (size_t i = 0; i < b.shop_bar.shown.size(); ++i)
        b.shop_bar.shown[i] = b.shop_bar.bar_slot[i].has_value();
    return b;
}

// A board showing the items at the given bar slots, each flash 0.
Board bar(std::vector<std::pair<ShopItem, uint64_t>> items) {
    // The numbers are bar slots, not pixels: slot 1 lies at x 87, slot 5 at x 363. One price for
    // all of them means a test has to cache no more than the key "$100".
    Board b;
    for (const auto& [item, slot] : items) {
        b.shop_bar.bar_slot[item] = slot;
        b.shop_bar.shown[item] = true;
        b.shop_bar.prices[item] = 100;
    }
    return b;
}

// With fonts set, build_scene can compose texts and leave them in the caches of the same FontSet.
// Tests that start from an empty FontSet see only the canvases they cached themselves.
FontSet scene_fonts() {
    FontSet fonts;
    fonts.status_font = text_fixtures::sized_font(12);
    fonts.small_font = text_fixtures::sized_font(8);
    fonts.outline_font = text_fixtures::sized_font(13);
    fonts.label_font = text_fixtures::sized_font(11);
    fonts.message_fonts =
        std::array<finwhirl::app::BitmapFont, 2>{text_fixtures::sized_font(14), text_fixtures::sized_font(14)};
    return fonts;
}

TEST(ShopBar, EachLevelOfTheShopTable) {
    // Item, slot x and price label of every item sold, in item order.
    struct Slot {
        ShopItem item;
        int32_t x;
        std::string price;
    };
    // The slots are not evenly spaced: 18 and 87 come first, and from 144 on they lie 73 apart.
    // The large fish and the potion share 217, one in tank 1 and the other in tank 2.
    const Slot fish{0, 18, "$100"}, quality{2, 87, "$200"}, quantity{3, 144, "$300"};
    const Slot large{4, 217, "$1000"}, potion{5, 217, "$250"}, starcatcher{6, 290, "$750"};
    const Slot weapon{10, 363, "$1000"};
    // The egg piece keeps the last slot on all these levels and only its price changes, hence a
    // function where the others are constants.
    const auto egg = [](std::string price) { return Slot{11, 436, std::move(price)}; };
    const struct {
        int32_t tank, level;
        std::vector<Slot> slots;
    } cases[] = {
        {1, 1, {fish, egg("$150")}},
        {1, 2, {fish, quality, quantity, egg("$500")}},
        {1, 3, {fish, quality, quantity, large, weapon, egg("$2000")}},
        {1, 4, {fish, quality, quantity, large, weapon, egg("$3000")}},
        {1, 5, {fish, quality, quantity, large, weapon, egg("$5000")}},
        {2, 1, {fish, quality, quantity, potion, egg("$750")}},
        {2, 2, {fish, quality, quantity, potion, starcatcher, weapon, egg("$3000")}},
        {2, 3, {fish, quality, quantity, potion, starcatcher, weapon, egg("$5000")}},
        {2, 4, {fish, quality, quantity, potion, starcatcher, weapon, egg("$7500")}},
        {2, 5, {fish, quality, quantity, potion, starcatcher, weapon, egg("$10000")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tank " << c.tank << "-" << c.level);
        const Board b = revealed_shop(c.tank, c.level);
        // Cannot be const: build_scene fills label_cache, and the prices are looked up in it
        // afterwards.
        FontSet fonts = scene_fonts();
        const DrawList list = build_scene(playing(b), std::nullopt, false, fonts, ImageBank{});
        std::vector<Item> sprites;
        for (const SpriteItem& s : list.sprites) sprites.push_back(from(s));

        // The bar, then per item its button, its icon (food quantity, potion
        // and starcatcher have none) and its reflection.
        std::vector<Item> expected = {S("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f)};
        // The sprites are pushed item by item with the layers of one item together, although their
        // depths rank by layer: 0.1 for the button, 0.15 for the icon, 0.25 for the reflection.
        for (const Slot& slot : c.slots) {
            expected.push_back(S("IMAGE_MENUBTNU", 0, 0, slot.x, 3, 0.1f));
            // These are the icons of a board at tick 0 with its default food quality, weapon and
            // egg pieces. How they move on from there is checked in Icons.
            switch (slot.item) {
                case 0: expected.push_back(S("IMAGE_SMALLSWIM", 0, 0, slot.x - 12, -15, 0.15f)); break;
                case 2: expected.push_back(S("IMAGE_FOOD", 0, 1, slot.x + 9, 6, 0.15f)); break;
                case 4: expected.push_back(S("IMAGE_SCL_RUZAZ", 0, 0, slot.x + 8, 6, 0.15f)); break;
                case 10: expected.push_back(S("IMAGE_LASERUPGRADES", 0, 0, slot.x + 7, 6, 0.15f)); break;
                case 11: expected.push_back(S("IMAGE_EGGPIECES", 0, 0, slot.x + 7, 6, 0.15f)); break;
                default: break;
            }
            expected.push_back(S("IMAGE_MENUBUTTONREFLECTION", 0, 0, slot.x, 3, 0.25f));
        }
        // With fewer items the iterator sum below would pass the end of the list.
        ASSERT_GE(sprites.size(), TANK_ITEMS);
        EXPECT_EQ(std::vector<Item>(sprites.begin() + TANK_ITEMS, sprites.end()), expected);

        // Each price centred under its slot.
        const auto prices = at_depth(list.bitmaps, 0.225f);
        ASSERT_EQ(prices.size(), c.slots.size());
        for (size_t i = 0; i < prices.size(); ++i) {
            SCOPED_TRACE(c.slots[i].price);
            // at() throws if the label was never composed, which GoogleTest reports as a failure.
            // The equal pointers then show that the scene placed the cached canvas itself.
            const SharedCanvas& canvas = fonts.label_cache.at(c.slots[i].price);
            EXPECT_EQ(prices[i].canvas, canvas);
            // The button is 58 pixels wide. Casting the width first keeps the subtraction signed,
            // so a label wider than the button gets a small negative offset and still sits
            // centred.
            EXPECT_EQ(prices[i].x, static_cast<float>(c.slots[i].x + (58 - int32_t(canvas->width)) / 2));
            EXPECT_EQ(prices[i].y, 44.0f);
            EXPECT_EQ(prices[i].tint, (Tint{110, 250, 110}));
        }
    }
}

TEST(ShopBar, ButtonLookFollowsTheCursor) {
    // Small fish in slot 0 (x 18), food quality in slot 1 (x 87).
    const struct {
        const char* name;
        // A slot reacts over 58 pixels from its left edge and from y 3 to 62: for the fish x 75
        // hits and 76 misses, and y 63 is already below.
        std::optional<IPoint> cursor;
        // A held button changes the look only together with a hit. Held outside the window or
        // below the bar, it leaves the button up.
        bool held;
        // With GameOver the same kind of position that would press the fish button has no effect.
        LevelState state;
        // At quality 1 the food button still answers the cursor; at 2 there is no better food to
        // buy and it stays up even when pressed.
        int32_t quality;
        std::string fish, food;
    } cases[] = {
        {"outside the window", std::nullopt, true, LevelState::Running, 0, "IMAGE_MENUBTNU", "IMAGE_MENUBTNU"},
        {"over the fish", IPoint{18, 3}, false, LevelState::Running, 0, "IMAGE_MENUBTNO", "IMAGE_MENUBTNU"},
        {"held over the fish", IPoint{75, 62}, true, LevelState::Running, 0, "IMAGE_MENUBTND", "IMAGE_MENUBTNU"},
        {"below the bar", IPoint{30, 63}, true, LevelState::Running, 0, "IMAGE_MENUBTNU", "IMAGE_MENUBTNU"},
        {"between the slots", IPoint{76, 20}, false, LevelState::Running, 0, "IMAGE_MENUBTNU", "IMAGE_MENUBTNU"},
        {"board stands", IPoint{30, 20}, true, LevelState::GameOver, 0, "IMAGE_MENUBTNU", "IMAGE_MENUBTNU"},
        {"over the food", IPoint{100, 20}, false, LevelState::Running, 1, "IMAGE_MENUBTNU", "IMAGE_MENUBTNO"},
        {"over the best food", IPoint{100, 20}, true, LevelState::Running, 2, "IMAGE_MENUBTNU", "IMAGE_MENUBTNU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = bar({{0, 0}, {2, 1}});
        b.level_state = c.state;
        b.food_quality = c.quality;
        const auto scene = shop_scene(b, c.cursor, c.held);
        ASSERT_GE(scene.sprites.size(), 4u);
        // Item 0 is the menubar and item 1 the button of the first shop item. The index of the
        // food button depends on how many layers come before it, so it is looked for by picture
        // and x.
        EXPECT_EQ(scene.sprites[1].image, c.fish);
        const auto food = only(scene.sprites, c.food);
        EXPECT_TRUE(std::any_of(food.begin(), food.end(), [](const Item& i) { return i.x == 87; }));
    }
    // The full food quantity is never hovered either.
    Board b = bar({{3, 2}});
    // The cursor is over the slot at x 144 in this check and the next, so the quantity alone
    // changes the look.
    b.food_quantity = 9;
    EXPECT_EQ(shop_scene(b, IPoint{150, 20}).sprites[1].image, "IMAGE_MENUBTNU");
    b.food_quantity = 8;
    EXPECT_EQ(shop_scene(b, IPoint{150, 20}).sprites[1].image, "IMAGE_MENUBTNO");
}

TEST(ShopBar, RevealFlash) {
    // Two ticks of reflection alone, six of the hatch animation over the
    // button, then the button alone.
    const struct {
        int32_t flash;
        // The hatch column is (6 - flash) / 2: 6 and 5 give 0, 4 and 3 give 1, 2 and 1 give 2. It
        // moves forward as the flash falls.
        int32_t hatch_column;  // -1: none
        bool button;
    } cases[] = {{9, -1, false}, {8, -1, false}, {7, -1, false}, {6, 0, true}, {5, 0, true},
                 {4, 1, true},   {3, 1, true},   {2, 2, true},   {1, 2, true}, {0, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flash);
        Board b = bar({{4, 5}});  // large fish at x 363
        b.shop_bar.flash[4] = c.flash;
        FontSet fonts;
        fonts.label_cache["$100"] = canvas(30, 10);
        // The cursor stays over the slot in all cases, so the button appears with its hover look
        // at once, also under the hatch. While there is no button, hovering does not bring one up.
        const auto scene = shop_scene(b, IPoint{370, 10}, false, fonts);
        std::vector<Item> expected = {S("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f)};
        if (c.button) {
            expected.push_back(S("IMAGE_MENUBTNO", 0, 0, 363, 3, 0.1f));
            expected.push_back(S("IMAGE_SCL_RUZAZ", 0, 0, 371, 6, 0.15f));
        }
        // Pushed between icon and reflection, as its depth of 0.2 lies between theirs.
        if (c.hatch_column >= 0) expected.push_back(S("IMAGE_HATCHANIMATION", c.hatch_column, 0, 363, 3, 0.2f));
        expected.push_back(S("IMAGE_MENUBUTTONREFLECTION", 0, 0, 363, 3, 0.25f));
        EXPECT_EQ(scene.sprites, expected);
        // The price shows whatever the flash.
        ASSERT_EQ(scene.bitmaps.size(), 1u);
        // 363 + (58 - 30) / 2 = 377.
        EXPECT_EQ(scene.bitmaps[0].x, 377.0f);
    }
}

TEST(ShopBar, Icons) {
    const struct {
        const char* name;
        ShopItem item;
        // Both fish icons show column (ticks % 20) / 2: 7 gives 3, 25 gives 2, 39 gives 9 and 40
        // starts over. Food shows the next quality in row quality + 1, the weapon has column
        // weapon - 2 and the egg column eggs - 1. There is no icon at quality 2, at weapon 12, or
        // at 0 or 4 egg pieces.
        int32_t ticks, quality, weapon, eggs;
        // Each picture has its own offset from the slot: 87 - 12 = 75 for the small fish, 87 + 8 =
        // 95 for the large one, 87 + 9 = 96 for food and 87 + 7 = 94 for weapon and egg.
        std::optional<Item> icon;  // slot x 87
    } cases[] = {
        {"fish at tick 0", 0, 0, 0, 2, 1, S("IMAGE_SMALLSWIM", 0, 0, 75, -15, 0.15f)},
        {"fish at tick 25", 0, 25, 0, 2, 1, S("IMAGE_SMALLSWIM", 2, 0, 75, -15, 0.15f)},
        {"fish at tick 39", 0, 39, 0, 2, 1, S("IMAGE_SMALLSWIM", 9, 0, 75, -15, 0.15f)},
        {"fish at tick 40", 0, 40, 0, 2, 1, S("IMAGE_SMALLSWIM", 0, 0, 75, -15, 0.15f)},
        {"carnivore at tick 7", 4, 7, 0, 2, 1, S("IMAGE_SCL_RUZAZ", 3, 0, 95, 6, 0.15f)},
        {"next food 1", 2, 0, 0, 2, 1, S("IMAGE_FOOD", 0, 1, 96, 6, 0.15f)},
        {"next food 2", 2, 0, 1, 2, 1, S("IMAGE_FOOD", 0, 2, 96, 6, 0.15f)},
        {"best food", 2, 0, 2, 2, 1, std::nullopt},
        {"food quantity", 3, 0, 0, 2, 1, std::nullopt},
        {"star potion", 5, 0, 0, 2, 1, std::nullopt},
        {"starcatcher", 6, 0, 0, 2, 1, std::nullopt},
        {"weapon 2", 10, 0, 0, 2, 1, S("IMAGE_LASERUPGRADES", 0, 0, 94, 6, 0.15f)},
        {"weapon 5", 10, 0, 0, 5, 1, S("IMAGE_LASERUPGRADES", 3, 0, 94, 6, 0.15f)},
        {"weapon 11", 10, 0, 0, 11, 1, S("IMAGE_LASERUPGRADES", 9, 0, 94, 6, 0.15f)},
        {"weapon 12", 10, 0, 0, 12, 1, std::nullopt},
        {"egg piece 1", 11, 0, 0, 2, 1, S("IMAGE_EGGPIECES", 0, 0, 94, 6, 0.15f)},
        {"egg piece 3", 11, 0, 0, 2, 3, S("IMAGE_EGGPIECES", 2, 0, 94, 6, 0.15f)},
        {"egg piece 4", 11, 0, 0, 2, 4, std::nullopt},
        {"egg piece 0", 11, 0, 0, 2, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = bar({{c.item, 1}});
        b.ticks = c.ticks;
        b.food_quality = c.quality;
        b.weapon = c.weapon;
        b.egg_pieces = c.eggs;
        const auto scene = shop_scene(b);
        std::vector<Item> icons;
        // Icons use several pictures, one of them also a living fish's, so the depth picks them
        // out instead of the name.
        for (const Item& i : scene.sprites)
            if (i.z == 0.15f) icons.push_back(i);
        if (c.icon) {
            EXPECT_EQ(icons, std::vector<Item>{*c.icon});
        } else {
            EXPECT_TRUE(icons.empty());
        }
    }
}

TEST(ShopBar, MoneyFlashBlinks) {
    // Counting down from 70: off at 70, on 69 to 60, off 59 to 50, ...
    std::vector<int32_t> on;
    // Starts above 70 and ends below 0. 70 % 20 = 10 is off and 69 % 20 = 9 is on; 0 and -1 have
    // to stay dark although their remainders are below 10.
    for (int32_t f = 71; f >= -1; --f) {
        Board b;
        b.money_flash = f;
        const auto flash = only(shop_scene(b).sprites, "IMAGE_MONEYFLASH");
        if (flash.empty()) continue;
        EXPECT_EQ(flash, std::vector<Item>{S("IMAGE_MONEYFLASH", 0, 0, 545, 39, 0.3f)});
        on.push_back(f);
    }
    std::vector<int32_t> expected;
    // Ends at 1, because 0 would pass the remainder test below and be expected as lit.
    for (int32_t f = 71; f >= 1; --f)
        if (f % 20 < 10) expected.push_back(f);
    EXPECT_EQ(on, expected);
    EXPECT_EQ(on.front(), 69);
    EXPECT_EQ(on.back(), 1);
}

TEST(ShopBar, HelpArrowWithItsTexts) {
    Board b;
    b.reveal_steps[1] = true;  // the egg piece
    FontSet fonts = scene_fonts();
    const DrawList list = build_scene(playing(b), std::nullopt, false, fonts, ImageBank{});
    std::vector<Item> sprites;
    for (const SpriteItem& s : list.sprites) sprites.push_back(from(s));
    EXPECT_EQ(only(sprites, "IMAGE_HELPARROW"),
              std::vector<Item>{S("IMAGE_HELPARROW", 0, 0, 460, 70, 0.35f)});
    // The two texts come in reading order, 12 pixels apart, each showing the canvas cached under
    // its own wording.
    const auto texts = at_depth(list.bitmaps, 0.375f);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].canvas, fonts.label_cache.at("Click here to"));
    EXPECT_EQ(texts[0].x, 481.0f);
    EXPECT_EQ(texts[0].y, 80.0f);
    EXPECT_EQ(texts[1].canvas, fonts.label_cache.at("buy egg piece!"));
    EXPECT_EQ(texts[1].x, 476.0f);
    EXPECT_EQ(texts[1].y, 92.0f);
    for (const BitmapItem& t : texts) EXPECT_EQ(t.tint, (Tint{110, 250, 110}));

    // Without the label font the arrow still shows, its texts do not.
    FontSet bare;
    const auto scene = shop_scene(b, std::nullopt, false, bare);
    EXPECT_EQ(only(scene.sprites, "IMAGE_HELPARROW").size(), 1u);
    EXPECT_TRUE(scene.bitmaps.empty());
}

TEST(ShopBar, FoodQuantityLabel) {
    const struct {
        const char* name;
        // The label shows up to flash 6, the same value at which the button appears in
        // RevealFlash. At quantity 9 no further step is left to announce.
        int32_t quantity, flash;
        bool enabled;
        bool shown;
    } cases[] = {
        {"quantity 3", 3, 0, true, true},
        {"flash 6", 3, 6, true, true},
        {"flash 7", 3, 7, true, false},
        {"quantity 8", 8, 0, true, true},
        {"quantity 9", 9, 0, true, false},
        {"not sold here", 3, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = bar({{3, 2}});  // x 144
        b.food_quantity = c.quantity;
        b.shop_bar.flash[3] = c.flash;
        // The shown flag stays set, so the missing slot alone has to hide the label.
        if (!c.enabled) b.shop_bar.bar_slot[3].reset();
        FontSet fonts;
        const SharedCanvas next = canvas(21, 20);
        // The "#" sets the keys of quantity labels apart from the prices and other texts in the
        // same cache. At quantity 9 the key is "#10" and its canvas is present, so a missing label
        // there is not due to an empty cache.
        std::string key = "#";
        key += std::to_string(c.quantity + 1);
        fonts.label_cache[key] = next;
        fonts.label_cache["#10"] = next;
        const auto labels = at_depth(shop_scene(b, std::nullopt, false, fonts).bitmaps, 0.175f);
        if (!c.shown) {
            EXPECT_TRUE(labels.empty());
            continue;
        }
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].canvas, next);
        // The odd rest is truncated: (58 - 21) / 2 = 18, and 144 + 18 = 162.
        EXPECT_EQ(labels[0].x, 162.0f);  // 144 + 37 / 2
        EXPECT_EQ(labels[0].y, 8.0f);
        EXPECT_EQ(labels[0].tint, (Tint{110, 250, 110}));
    }
    // The label of the quantity the next purchase gives, composed by the
    // overlay: quantity 3 shows "4".
    Board b = bar({{3, 2}});
    b.food_quantity = 3;
    FontSet fonts = scene_fonts();
    const DrawList list = build_scene(playing(b), std::nullopt, false, fonts, ImageBank{});
    const auto labels = at_depth(list.bitmaps, 0.175f);
    ASSERT_EQ(labels.size(), 1u);
    // Compares the pixels and not the pointers, as text_canvas composes a separate image. The
    // drawn text is the bare number, without the "#" of its key.
    EXPECT_EQ(*labels[0].canvas, finwhirl::app::text_canvas(*fonts.outline_font, "4"));
}

TEST(ShopBar, HintLineBlinks) {
    const struct {
        // A blinking line shows while timer % 32 is below 27: 58 leaves 26 and shows, 59 and 475
        // leave 27 and hide, 64 and 480 leave 0 and show. At 0 and below the line is hidden
        // whether it blinks or not, although 0 would pass the remainder test.
        int32_t timer;
        bool blink;
        bool visible;
    } cases[] = {
        {58, true, true},   {59, true, false},  {63, true, false},  {64, true, true},
        {26, true, true},   {27, true, false},  {31, true, false},  {32, true, true},
        {59, false, true},  {1, false, true},   {0, false, false},  {-5, false, false},
        {0, true, false},   {-5, true, false},  {475, true, false}, {480, true, true},
    };
    FontSet fonts;
    const SharedCanvas line = canvas(460, 20);
    // Set by hand, as shop_scene composes nothing. Its text "x" plays no part in where or whether
    // the canvas is placed.
    fonts.message_cache = finwhirl::app::MessageCanvas{"x", false, line};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timer << (c.blink ? " blinking" : ""));
        Board b;
        b.hint_line.timer = c.timer;
        b.hint_line.blink = c.blink;
        const auto hints = at_depth(shop_scene(b, std::nullopt, false, fonts).bitmaps, 11.7f);
        if (!c.visible) {
            EXPECT_TRUE(hints.empty());
            continue;
        }
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].canvas, line);
        // Centred on a width of 640: (640 - 460) / 2 = 90.
        EXPECT_EQ(hints[0].x, 90.0f);
        EXPECT_EQ(hints[0].y, 445.0f);
        EXPECT_EQ(hints[0].tint, Tint{});
    }
}

TEST(ShopBar, TankLabelTintedByTank) {
    const struct {
        // Tanks 1 to 4 have a colour each; 0 and 5 fall back to that of tank 1.
        int32_t tank;
        Tint tint;
    } cases[] = {{0, {165, 140, 80}}, {1, {165, 140, 80}},  {2, {220, 150, 150}},
                 {3, {125, 200, 215}}, {4, {60, 180, 80}}, {5, {165, 140, 80}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tank);
        FontSet fonts;
        fonts.status_font = text_fixtures::sized_font(12);
        fonts.tank_label_canvas = canvas(50, 20);
        Board b;
        b.tank = c.tank;
        const auto labels = at_depth(shop_scene(b, std::nullopt, false, fonts).bitmaps, 0.35f);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].x, 11.0f);
        EXPECT_EQ(labels[0].y, 454.0f);  // 470 - 12 - 4
        EXPECT_EQ(labels[0].tint, c.tint);
    }
    // The canvas alone does not place it: the status font gives its line.
    FontSet fonts;
    fonts.tank_label_canvas = canvas(50, 20);
    EXPECT_TRUE(shop_scene(Board{}, std::nullopt, false, fonts).bitmaps.empty());
}

TEST(ShopBar, CanvasesInPushOrder) {
    Board b = bar({{0, 0}});
    b.reveal_steps[0] = true;
    b.hint_line.timer = 10;
    // 0 brings up the chooser's canvas; the 2 set further down leaves it out.
    b.chooser_state = 0;
    b.level_state = LevelState::GameOver;
    Pet pet;
    pet.transforming = 1;
    pet.box_x = 100;
    pet.box_y = 100;
    b.pets = {pet};

    FontSet fonts;
    fonts.status_font = text_fixtures::sized_font(10);
    // Each canvas is a separate image, so its pointer names the cache it came from. The sizes
    // enter the positions below: the price at 18 + (58 - 30) / 2 = 32, the label over the pet at
    // 100 + (80 - 40) / 2 = 120 and 100 + 82 - 20 = 162.
    const SharedCanvas money = canvas(40, 20), price = canvas(30, 10), first = canvas(60, 12),
                       second = canvas(50, 12), tank = canvas(50, 20), hint = canvas(460, 20),
                       dialog = canvas(348, 210), revovo = canvas(40, 20), chooser = canvas(640, 480);
    fonts.money_canvas = money;
    fonts.label_cache["$100"] = price;
    fonts.label_cache["Click here to"] = first;
    fonts.label_cache["buy fish!"] = second;
    fonts.tank_label_canvas = tank;
    fonts.message_cache = finwhirl::app::MessageCanvas{"hint", false, hint};
    fonts.board_dialog_state = 1;
    fonts.board_dialog_canvas = dialog;
    fonts.revovo_canvas = revovo;
    fonts.chooser_cache = finwhirl::app::ChooserCanvas{{}, chooser};

    // Written in push order, which is not the depth order: money at 0.4 comes before the price at
    // 0.225, and the pet's label at 3.9 after the dialog at 12.
    const struct {
        SharedCanvas canvas;
        float x, y, z;
        Tint tint;
    } expected[] = {
        {money, 579.0f, 36.0f, 0.4f, {180, 255, 90}},
        {price, 32.0f, 44.0f, 0.225f, {110, 250, 110}},
        {first, 61.0f, 80.0f, 0.375f, {110, 250, 110}},
        {second, 79.0f, 92.0f, 0.375f, {110, 250, 110}},
        {tank, 11.0f, 456.0f, 0.35f, {165, 140, 80}},
        {hint, 90.0f, 445.0f, 11.7f, {}},
        {dialog, 143.0f, 142.0f, 12.0f, {}},
        {revovo, 120.0f, 162.0f, 3.9f, {170, 255, 170}},
        {chooser, 0.0f, 0.0f, 12.5f, {}},
    };
    const auto scene = shop_scene(b, std::nullopt, false, fonts);
    ASSERT_EQ(scene.bitmaps.size(), std::size(expected));
    for (size_t i = 0; i < scene.bitmaps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene.bitmaps[i].canvas, expected[i].canvas);
        EXPECT_EQ(scene.bitmaps[i].x, expected[i].x);
        EXPECT_EQ(scene.bitmaps[i].y, expected[i].y);
        EXPECT_EQ(scene.bitmaps[i].z, expected[i].z);
        EXPECT_EQ(scene.bitmaps[i].tint, expected[i].tint);
    }

    // The dialog shows while a state is composed, the chooser while it is
    // open; their canvases stay in the caches meanwhile.
    b.chooser_state = 2;
    // At 255 the dialog is left out although its canvas is still set, so the state decides and not
    // the pointer.
    fonts.board_dialog_state = 255;
    for (const BitmapItem& item : shop_scene(b, std::nullopt, false, fonts).bitmaps) {
        EXPECT_NE(item.canvas, dialog);
        EXPECT_NE(item.canvas, chooser);
    }
}

TEST(ShopBar, ShopItemsNotSoldOrNotShown) {
    // Shown needs a bar slot; a slot needs the shown flag.
    Board b;
    b.shop_bar.shown[0] = true;        // no slot: not drawn
    b.shop_bar.bar_slot[4] = 3;        // not shown: not drawn
    b.shop_bar.prices[4] = 100;
    FontSet fonts;
    // The price is cached, so the empty bitmap list below comes from the item being hidden and not
    // from a missing canvas.
    fonts.label_cache["$100"] = canvas(30, 10);
    // The cursor lies where slot 0 would be, with the button held. An item without a slot gives no
    // button there, and the menubar stays the only sprite.
    const auto scene = shop_scene(b, IPoint{30, 10}, true, fonts);
    EXPECT_EQ(scene.sprites, std::vector<Item>{S("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f)});
    EXPECT_TRUE(scene.bitmaps.empty());
}

}  // namespace
