/*
 * Checks how command-line options and a seed become the starting game state, and how that state
 * runs inside a full game world. The first tests stay with pure values: `start` parses an argument
 * list and the resulting `GameState` is compared field by field or as a whole. The `GameWorldTest`
 * fixture goes further: it writes a generated install to disk, loads it, builds a `GameWorld`, and
 * one test drives that world through the engine frame by frame. Seeds are fixed throughout, so two
 * states differ only through their options or a deliberately changed seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "finwhirl/shop.hpp"
#include "finwhirl_app/duzevuvivovu.hpp"
#include "gendata/install.hpp"

namespace {

using namespace finwhirl::app;
using finwhirl::FlowMode;

GameState start(std::vector<std::string> args, uint32_t seed = 77) {
    args.insert(args.begin(), "duzevuvivovu");
    return starting_game_state(parse_command_line(args), seed);
}

// `expected` is the generator after exactly one draw from seed 77. Comparing the whole generator
// state, not just a value, catches a start path that draws an extra number.
TEST(StartingGameState, TheApplicationGeneratorGivesOneValueWhateverTheStart) {
    vexo::MersenneTwister expected = vexo::mt_seed(77);
    const uint32_t first = vexo::mt_next(expected);
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--level", "3"}, {"--finish"}}) {
        EXPECT_EQ(start(args).rng, expected);
    }

    // A game started at once: its boards from that value and from a copy of
    // the generator after it.
    const GameState at_once = start({"--level", "1"});
    EXPECT_EQ(at_once.flow, finwhirl::game_flow_at_level(finwhirl::Profile{}, vexo::mt_seed(first), expected));
    EXPECT_EQ(start({"--level", "1"}).flow, at_once.flow);
    EXPECT_NE(start({"--level", "1"}, 78).flow, at_once.flow);
}

TEST(StartingGameState, StartOptions) {
    struct Case {
        std::vector<std::string> args;
        FlowMode mode;
        int32_t tank;   // the Profile's
        int32_t level;
    };
    // Out-of-range and unreadable levels still start a game: 0, -3 and "x" all give level 1, while
    // 99 ends up at tank 2, level 1. Level 5 opens on the pet choice instead of a board, with or
    // without `--finish`.
    const std::vector<Case> cases = {
        {{}, FlowMode::Title, 1, 1},
        {{"--level"}, FlowMode::Title, 1, 1},  // standing last: absent
        {{"--level", "0"}, FlowMode::Playing, 1, 1},
        {{"--level", "-3"}, FlowMode::Playing, 1, 1},
        {{"--level", "x"}, FlowMode::Playing, 1, 1},
        {{"--level", "2"}, FlowMode::Playing, 1, 2},
        {{"--level", "5"}, FlowMode::PetSelect, 1, 5},
        {{"--level", "99"}, FlowMode::PetSelect, 2, 1},
        {{"--finish"}, FlowMode::Playing, 1, 1},
        {{"--level", "5", "--finish"}, FlowMode::PetSelect, 1, 5},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        const GameState s = start(c.args);
        EXPECT_EQ(s.flow.mode, c.mode);
        EXPECT_EQ(s.flow.progress.tank, c.tank);
        EXPECT_EQ(s.flow.progress.level, c.level);
        // `get_if` gives null when the screen holds something other than a board, so cases that
        // land on the title or the pet choice skip these checks.
        if (const auto* board = std::get_if<finwhirl::Board>(&s.flow.screen)) {
            EXPECT_EQ(board->tank, c.tank);
            EXPECT_EQ(board->level, c.level);
        }
    }
}

// Both games use the same seed and level, so any difference between the boards comes from
// `--finish`.
TEST(StartingGameState, FinishSetsUpTheBoardForTheLastEggPiece) {
    const GameState plain = start({"--level", "2"});
    const GameState finish = start({"--level", "2", "--finish"});
    const auto& before = std::get<finwhirl::Board>(plain.flow.screen);
    const auto& b = std::get<finwhirl::Board>(finish.flow.screen);
    EXPECT_EQ(b.money, 10000);
    EXPECT_EQ(b.egg_pieces, 3);
    ASSERT_TRUE(b.shop_bar.bar_slot[finwhirl::ITEM_EGG_PIECE].has_value());
    EXPECT_FALSE(before.shop_bar.shown[finwhirl::ITEM_EGG_PIECE]);
    EXPECT_TRUE(b.shop_bar.shown[finwhirl::ITEM_EGG_PIECE]);
    EXPECT_EQ(b.shop_bar.flash[finwhirl::ITEM_EGG_PIECE], 0);

    // Nothing else differs.
    finwhirl::Board rest = b;
    // Puts back the three fields checked above, then compares whole boards. If `--finish` comes to
    // change another field, it has to be restored here too.
    rest.money = before.money;
    rest.egg_pieces = before.egg_pieces;
    rest.shop_bar = before.shop_bar;
    EXPECT_EQ(rest, before);
}

// A world from a generated install, run in process on the scripted platform.
class GameWorldTest : public ::testing::Test {
protected:
    // Each test works in a folder named after itself, and clears it first in case an interrupted
    // run left files behind.
    void SetUp() override {
        root = std::filesystem::path(DUZE_TEST_BINARY_DIR) / "duzevuvivovu-test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        gendata::write_install(root / "install");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    GameWorld world(std::vector<std::string> args) {
        args.insert(args.begin(), "duzevuvivovu");
        const CommandLine options = parse_command_line(args);
        std::ostringstream load_warnings;
        auto loaded = load_game(root / "install", /*no_music=*/true, load_warnings);
        EXPECT_TRUE(loaded.ok());
        return make_game_world(std::move(loaded).value(), starting_game_state(options, 5), options, warnings);
    }

    std::filesystem::path root;
    // Collects only what `make_game_world` reports, across every world a test builds; loading
    // writes to a separate local stream.
    std::ostringstream warnings;
};

TEST_F(GameWorldTest, TheWorldHoldsWhatStartUpLoaded) {
    // Neither parent folder exists yet, so the whole chain has to be created.
    const auto dumps = root / "a" / "b" / "frames";
    GameWorld w = world({"--dump-frames", dumps.string()});
    EXPECT_TRUE(std::filesystem::is_directory(dumps));
    EXPECT_EQ(w.frame_dump_dir.folder, dumps);
    EXPECT_EQ(warnings.str(), "");  // every sheet image is there
    EXPECT_EQ(w.sheets.sheets.size(), SHEET_IDS.size());
    EXPECT_NE(w.music.module_bytes[ALIEN_CHANNEL], nullptr);
    EXPECT_NE(w.music.module_bytes[FINWH2_CHANNEL], nullptr);
    EXPECT_EQ(w.music.library, nullptr);  // no music asked for
    EXPECT_TRUE(w.menu_fonts.title_font.has_value());
    EXPECT_TRUE(w.fonts.status_font.has_value());
    EXPECT_NE(w.sounds.find("SOUND_HATCH"), nullptr);

    // A dump folder that cannot be made is kept all the same.
    std::filesystem::create_directories(root);
    { std::ofstream(root / "file") << "x"; }
    // The parent here is a regular file, so creating the folder must fail.
    GameWorld blocked = world({"--dump-frames", (root / "file" / "frames").string()});
    EXPECT_EQ(blocked.frame_dump_dir.folder, root / "file" / "frames");
}

TEST_F(GameWorldTest, TheTitleMenuIsDrawnAndStartsTheGame) {
    GameWorld w = world({});
    FakePlatform platform;
    GameEngine engine(platform);
    add_game_systems(engine);

    // 28 ms is exactly one fixed step.
    platform.push_frame(28'000'000);
    engine.run_frame(w);
    ASSERT_EQ(platform.uploads.size(), 1u);
    const std::vector<uint8_t> menu = platform.uploads[0];
    // A blank frame, or one of pure black and white, has only 0 and 255 bytes and would fail here.
    EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [](uint8_t v) { return v != 0 && v != 255; }));

    // Over "Start Adventure" the menu changes its look; a click there starts
    // the game in the next fixed step.
    platform.push_frame(0, {window_event::PointerMoved{400, 80}});
    engine.run_frame(w);
    EXPECT_EQ(platform.uploads.size(), 2u);
    // No time passes in this frame, so no fixed step runs and the mode stays Title. The click has
    // to survive until the 28 ms frame below, whose single step acts on it.
    platform.push_frame(0, {window_event::ButtonDown{MouseButton::Left}, window_event::ButtonUp{MouseButton::Left}});
    engine.run_frame(w);
    EXPECT_EQ(w.state.flow.mode, FlowMode::Title);
    platform.push_frame(28'000'000);
    engine.run_frame(w);
    EXPECT_EQ(w.state.flow.mode, FlowMode::Playing);
    EXPECT_EQ(platform.titles.back(), "DuzeVuvivovu \u2014 tank 1-1");
    EXPECT_NE(platform.uploads.back(), menu);
}

}  // namespace
