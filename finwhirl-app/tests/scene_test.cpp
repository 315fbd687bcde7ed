#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "finwhirl_app/scene.hpp"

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
    std::string image;
    int32_t column = 0, row = 0, x = 0, y = 0;
    float z = 0.0f;
    std::optional<std::pair<int32_t, int32_t>> size;
    bool mirror = false;
    bool additive = false;
    int alpha = 255;
    Tint tint;

    Item& mirrored(bool m = true) { mirror = m; return *this; }
    Item& add() { additive = true; return *this; }
    Item& a(int v) { alpha = v; return *this; }
    Item& tinted(uint8_t r, uint8_t g, uint8_t b) { tint = Tint{r, g, b}; return *this; }
    Item& sized(int32_t w, int32_t h) { size = std::make_pair(w, h); return *this; }

    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& i, std::ostream* os) {
    *os << i.image << " cell(" << i.column << "," << i.row << ") at(" << i.x << "," << i.y << ")";
    char z[32];
    std::snprintf(z, sizeof z, " z%.9g", static_cast<double>(i.z));
    *os << z;
    if (i.size) *os << " size" << i.size->first << "x" << i.size->second;
    if (i.mirror) *os << " mirror";
    if (i.additive) *os << " additive";
    if (i.alpha != 255) *os << " alpha" << i.alpha;
    if (i.tint != Tint{}) *os << " tint(" << +i.tint.r << "," << +i.tint.g << "," << +i.tint.b << ")";
}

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

constexpr size_t TANK_ITEMS = 12;  // background, 4 waves, 6 lighting, floor mask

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
    EXPECT_GE(all.size(), TANK_ITEMS);
    if (all.size() < TANK_ITEMS) return {};
    return {all.begin() + TANK_ITEMS, all.end()};
}

// The items of one image after the tank's.
std::vector<Item> items_of(const Board& b, const std::string& image) {
    std::vector<Item> out;
    for (const Item& i : entity_items(b))
        if (i.image == image) out.push_back(i);
    return out;
}

// The items after the tank's that are not shadows.
std::vector<Item> no_shadows(const Board& b) {
    std::vector<Item> out;
    for (const Item& i : entity_items(b))
        if (i.image != "IMAGE_SHADOW") out.push_back(i);
    return out;
}

Creature fish(int32_t box_x, int32_t box_y) {
    Creature c;
    c.box_x = box_x;
    c.box_y = box_y;
    c.hunger = 500;  // fed
    return c;
}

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
    const DrawList list = build_scene(b, std::nullopt, false, fonts, ImageBank{});
    std::vector<Item> scene;
    for (const SpriteItem& s : list.sprites) scene.push_back(from(s));
    std::vector<Item> with_bar = expected;
    with_bar.push_back(S("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f));
    EXPECT_EQ(scene, with_bar);
    EXPECT_TRUE(list.bitmaps.empty());
}

TEST(BoardScene, WavesFollowTheBoardTicks) {
    // 12 frames up and down: 6 ticks on the first, 4 on every other, 90 per
    // cycle. Times before 0 count back from the end of the cycle.
    const struct {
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
        for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(all[i].row, c.row);
    }
    // The lowest tick count lies 52 ticks into a cycle: entry 12, frame 10.
}

TEST(BoardScene, LightingCopiesTileTheWidth) {
    // The second copy lies one screen width to the left of the first; the
    // difference is taken before truncating, so 0.5 gives 0 and -639.
    Board b;
    b.light_offsets = {0.5f, 639.9f, 320.25f};
    const std::vector<Item> all = all_items(b);
    ASSERT_GE(all.size(), 11u);
    const int32_t xs[6] = {0, -639, 639, 0, 320, -319};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(all[5 + i].x, xs[i]) << i;
}

// ---------------------------------------------------------------------------
// Shadows

TEST(BoardScene, CreatureShadowsGrowAsTheyRise) {
    const struct {
        int32_t by;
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
        ASSERT_EQ(shadows.size(), 1u);
        EXPECT_EQ(shadows[0],
                  S("IMAGE_SHADOW", 0, 0, c.x, c.y, 0.5f).sized(c.w, c.h).a(c.alpha).tinted(66, 48, 41));
    }
}

TEST(BoardScene, ShadowsOfEveryCasterInListOrder) {
    Board b;
    b.guppies.push_back(fish(10, 370));
    b.carnivores.push_back(fish(20, 370));
    b.swimming_pets.push_back(swimmer(2));
    b.swimming_pets.back().box_x = 30;
    b.swimming_pets.back().box_y = 370;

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
    odd_alpha.arrival = -3;
    odd_alpha.box_y = 53;  // 2 x (3 / 2)
    b.aliens = {near, high, arriving, odd_alpha};

    Pet devuzu;
    devuzu.pet_id = 0;
    devuzu.box_x = 400;
    devuzu.box_y = 200;
    devuzu.floor = 412;
    Pet vara;  // sits on the sand: no shadow
    vara.pet_id = 1;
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
    const struct {
        int32_t kind, life;
        double alpha;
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

TEST(BoardScene, DyingAliensGlowAtFirst) {
    const struct {
        int32_t kind, countdown;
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
            glow.add().a(*cases[i].glow).z = Z(0.6f, int(i)) + 0.0001f;
            expected.push_back(glow);
        }
    }
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, WarpInsRunThroughTheirStripTwoTicksACell) {
    Board b;
    for (int32_t c : {36, 35, 34, 2, 1, 0}) b.warp_ins.push_back(WarpIn{c, 50, 60});
    const int32_t columns[] = {-1, 0, 0, 16, 17, 17};
    std::vector<Item> expected;
    for (int i = 0; i < 6; ++i) {
        expected.push_back(S("IMAGE_WARPHOLE", columns[i], 0, 70, 60, Z(0.8f, i)));
        expected.push_back(S("IMAGE_WARPGLOW", columns[i], 0, 50, 60, Z(0.8f, i) + 0.0001f).add());
    }
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, FoodPelletsAnimateByTheirFrameCount) {
    const struct {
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
    for (const auto& c : cases) expected.push_back(S("IMAGE_FOOD", c.column, c.quality, 195, 96, 1.0f));
    EXPECT_EQ(entity_items(b), expected);
}

// ---------------------------------------------------------------------------
// Creatures

TEST(BoardScene, StarcatchersFadeIntoTheirHungryLook) {
    const struct {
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
        if (cases[i].fade)
            expected.push_back(
                S("IMAGE_STARCATCHER", 4, 1, 10, 330, Z(1.9f, int(i)) + 0.0005f).a(*cases[i].fade));
    }
    EXPECT_EQ(entity_items(b), expected);
}

TEST(BoardScene, FishImageByTurnMouthAndHunger) {
    const struct {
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
    f.gulp = 3;
    f.mouth = 1;
    f.stage = 1;
    f.cell = 2;
    f.vx = 1.0;
    b.guppies.push_back(f);
    f.gulp = 8;  // held at full opacity past five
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
    for (int i = 0; i < 3; ++i) b.guppies.push_back(fish(i, 0));
    for (int i = 0; i < 2; ++i) b.carnivores.push_back(fish(10 + i, 0));
    const std::vector<Item> got = no_shadows(b);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i].z, Z(2.0f, i)) << i;
    EXPECT_EQ(got[4].x, 11);
    EXPECT_EQ(got[4].z, 2.0f + 4 * 0.001f);
}

TEST(BoardScene, AliensArriveGrowRecoilAndFlash) {
    Board b;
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
    b.aliens.push_back(alien(1, 15));  // 0: only its warp-in shows
    b.aliens.push_back(alien(1, 5));   // 1: 80 x 80 in the middle of its box
    b.aliens.push_back(alien(3, 0));   // 2: full size
    Alien zovad = alien(4, 0);         // 3: recoils, no flash
    zovad.hit_cooldown = 3;
    zovad.vx = -1.0;
    zovad.turn = 5;
    b.aliens.push_back(zovad);
    Alien hit = alien(5, -2);  // 4: flashes
    hit.hit_cooldown = 3;
    hit.turn = -2;
    hit.vx = 2.0;
    b.aliens.push_back(hit);
    Alien bright = alien(2, 0);  // 5: a flash held at 255
    bright.hit_cooldown = 11;
    bright.vx = -0.5;
    b.aliens.push_back(bright);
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
    Pet devuzu_hides = pet(0);
    devuzu_hides.action = 5;
    devuzu_hides.facing = 0.0;  // facing >= 0 while acting
    devuzu_hides.turn = -3;
    Pet devuzu_turns = pet(0);
    devuzu_turns.turn = 4;
    Pet varozod = pet(14);
    varozod.vx = 0.0;
    varozod.facing = 1.0;
    Pet devuzu_negative_action = pet(0);
    devuzu_negative_action.action = -1;  // row 2, but the turn decides the mirror
    devuzu_negative_action.turn = -2;
    devuzu_negative_action.facing = 1.0;
    b.pets = {verov_still, verov_walks, rivev, devuzu_hides, devuzu_turns, varozod,
              devuzu_negative_action};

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
        p.pearl_taken = c.taken ? 1 : 0;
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
    uint8_t kind;
    int32_t turn = 0;
    int32_t a = 0, p = 0;  // coin_timer, coin_interval
    uint8_t active = 0;
    int32_t alert = 0;
    int32_t mouth = 0;
    bool aliens = false;
    double vx = -1.0;
    const char* image;
    int32_t column, row;
    bool mirror;
};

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
        s.turn = c.turn;
        s.coin_timer = c.a;
        s.coin_interval = c.p;
        s.active = c.active;
        s.alert = c.alert;
        s.mouth = c.mouth;
        s.vx = c.vx;
        s.glow = 20;  // no transformation glow (REVEVEVORER shows it below 20)
        b.swimming_pets.push_back(s);
        const std::vector<Item> got = no_shadows(b);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], S(c.image, c.column, c.row, 100, 200, 2.75f).mirrored(c.mirror));
    }
}

TEST(BoardScene, ZiraziGloveOutAndBack) {
    const struct {
        uint8_t direction;
        int32_t time;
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
        z.pet_state = Glove{.direction = 1, .glove_x = gx, .glove_y = 250, .glove_time = 15};
        b.swimming_pets.push_back(z);
        b.swimming_pets.push_back(swimmer(20));
        EXPECT_EQ(no_shadows(b).size(), 2u) << gx;
    }
}

TEST(BoardScene, TransformationGlow) {
    const struct {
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
        for (const Item& i : items_of(b, "IMAGE_REVOVO"))
            if (i.additive) glows.push_back(i);
        if (!c.column) {
            EXPECT_TRUE(glows.empty());
            continue;
        }
        ASSERT_EQ(glows.size(), 1u);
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
    strike.kind = 2;
    strike.frame = 2;
    strike.variant = 3;
    strike.box_x = 21;
    strike.box_y = 22;
    b.projectiles = {missile, strike};
    Creature g = fish(50, 60);
    g.targeted = 1;
    g.target_blink = 19;
    b.guppies.push_back(g);
    b.guppies.push_back(fish(0, 0));  // not aimed at
    Creature c = fish(70, 80);
    c.targeted = 1;
    c.target_blink = 3;
    b.carnivores.push_back(c);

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
        p.life = 300;
        p.x = -5;
        p.y = 7;
        b.particles.push_back(p);
    }
    Particle waiting;  // still delayed: nothing, but it takes its position
    waiting.kind = 1;
    waiting.delay = 3;
    b.particles.push_back(waiting);
    Particle faded;
    faded.kind = 6;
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
        b.particles.push_back(Particle{});  // occupies position 0
        b.particles.back().kind = 9;
        Particle shot;
        shot.kind = 0;
        shot.frame = 3;
        shot.life = 180;
        shot.x = 300;
        shot.y = 200;
        b.particles.push_back(shot);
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
    Coin flying = lying;
    flying.collected = 1;
    flying.box_x = 2;
    Coin notice;  // floating texts are not drawn
    notice.kind = 16;
    notice.text = "Recharging...";
    b.pearls_and_texts = {lying, flying, notice};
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
    b.death_anims.back().countdown = 0;
    b.warp_ins.push_back(WarpIn{});
    b.food.push_back(FoodPellet{});
    b.starcatchers.push_back(StarcatcherRec{});
    b.aliens.push_back(Alien{});
    b.aliens.back().arrival = 0;
    b.aliens.back().kind = 5;
    b.pets.push_back(Pet{});
    b.pets.back().pet_id = 5;
    b.projectiles.push_back(Projectile{});
    b.particles.push_back(Particle{});
    b.particles.back().kind = 1;
    b.coins.push_back(Coin{});
    b.coins.back().kind = 1;
    b.pearls_and_texts.push_back(Coin{});
    b.pearls_and_texts.back().collected = 1;

    std::vector<Item> items = all_items(b);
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
    b.light_offsets = {std::numeric_limits<float>::infinity(), std::nanf(""), -1e30f};
    Creature far = fish(lo, lo);
    far.gulp = hi;
    b.guppies.push_back(far);
    Creature vozo = swimmer(5);
    vozo.coin_timer = lo;
    vozo.coin_interval = hi;
    vozo.pet_state = Glove{.direction = 1, .glove_x = hi, .glove_y = hi, .glove_time = lo};
    b.swimming_pets.push_back(vozo);
    Creature zezor = swimmer(3);
    zezor.coin_timer = hi;
    zezor.coin_interval = lo;
    b.swimming_pets.push_back(zezor);
    Corpse sunk;
    sunk.life = lo;
    sunk.box_y = hi;
    b.corpses.push_back(sunk);
    DeathAnim d;
    d.countdown = hi;
    b.death_anims.push_back(d);
    Alien a;
    a.arrival = lo;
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
    EXPECT_EQ(all[6].x, hi);
    EXPECT_EQ(all[7].x, 0);
    EXPECT_EQ(all[8].x, 0);
    EXPECT_EQ(all[9].x, lo);
    EXPECT_EQ(all[10].x, lo);
    const auto shadows = items_of(b, "IMAGE_SHADOW");
    ASSERT_EQ(shadows.size(), 4u);
    EXPECT_EQ(shadows[0].alpha, 0);
    EXPECT_EQ(shadows[0].x, lo);  // lo - 23, held at the limit
    EXPECT_EQ(shadows[0].size, std::make_pair(126, 62));
    const auto corpse = items_of(b, "IMAGE_SMALLDIE");
    ASSERT_EQ(corpse.size(), 1u);
    EXPECT_EQ(corpse[0].y, hi);
    const auto vozo_items = items_of(b, "IMAGE_VOZO");
    ASSERT_EQ(vozo_items.size(), 1u);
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
    return std::make_shared<const vexo::PixelImage>(vexo::new_pixel_image(w, h));
}

TEST(BuildScene, RevovoLabelsOverTransformingPets) {
    Board b;
    Creature zuz = swimmer(15);  // two boxes wide
    zuz.transforming = 1;
    zuz.charge = 0;
    Creature revovo = swimmer(16);  // REVOVO itself: none
    revovo.transforming = 1;
    Creature plain = swimmer(4);  // not transforming: none
    Creature daro = swimmer(4);
    daro.transforming = 1;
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
    b.pets = {still, devuzu};

    const auto label = canvas(60, 20);
    FontSet fonts;
    fonts.revovo_canvas = label;
    const DrawList list = build_scene(b, finwhirl::IPoint{5, 5}, true, fonts, ImageBank{});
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
    const DrawList wide = build_scene(b, std::nullopt, false, fonts, ImageBank{});
    ASSERT_EQ(wide.bitmaps.size(), 3u);
    EXPECT_EQ(wide.bitmaps[0].x, 132.0f);  // 100 + 65 / 2
    EXPECT_EQ(wide.bitmaps[1].x, -14.0f);  // -7 + (-15) / 2
    EXPECT_EQ(wide.bitmaps[1].y, 91.0f);

    // Without the label's canvas nothing is placed.
    FontSet none;
    EXPECT_TRUE(build_scene(b, std::nullopt, false, none, ImageBank{}).bitmaps.empty());
}

}  // namespace
