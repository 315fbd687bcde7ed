// The whole adventure of this build in process: a world loaded from a
// generated install, every game system on the scripted platform, the mouse
// as window events. From the title screen through the five levels of tank
// 1, each ended by buying its last egg piece, the level-complete screens
// and the pet selection, to the end-of-preview screen and back to the
// title, where a new adventure starts over.
//
// Play cannot earn the egg money of the later levels in a bounded run, so
// each board gets what the "--finish" start option gives the first one:
// money 10000, two egg pieces bought and the egg slot shown. Everything
// else goes through the clicks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "finwhirl/profile.hpp"
#include "finwhirl/shop.hpp"
#include "finwhirl_app/duzevuvivovu.hpp"
#include "finwhirl_app/screens/menus.hpp"
#include "gendata/install.hpp"
#include "vexo/image.hpp"

namespace {

using namespace finwhirl::app;
using finwhirl::FlowMode;

constexpr uint64_t kStep = 28'000'000;

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::path(DUZE_TEST_BINARY_DIR) / "road-test";
        std::filesystem::remove_all(root);
        gendata::write_install(root / "install");
        std::ostringstream quiet;
        auto loaded = load_game(root / "install", /*no_music=*/true, quiet);
        ASSERT_TRUE(loaded.ok());
        const CommandLine options = parse_command_line({"duzevuvivovu", "--seed", "31"});
        world = make_game_world(std::move(loaded).value(), starting_game_state(options, 31), options, quiet);
        add_game_systems(engine);
        frame(1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    bool frame(uint64_t steps, std::vector<WindowEvent> events = {}) {
        platform.push_frame(steps * kStep, std::move(events));
        return engine.run_frame(world);
    }

    // `steps` fixed steps, eight to a frame.
    void run(uint64_t steps) {
        for (; steps > 8; steps -= 8) frame(8);
        frame(steps);
    }

    // A click in one frame, then a frame with one fixed step that takes it.
    void click(double x, double y) {
        frame(0, {window_event::PointerMoved{x, y}, window_event::ButtonDown{MouseButton::Left},
                  window_event::ButtonUp{MouseButton::Left}});
        frame(1);
    }

    const finwhirl::GameFlow& flow() const { return world.state.flow; }
    // The window's title: the one it opened with until the game sets one.
    std::string title() const { return platform.titles.empty() ? "DuzeVuvivovu" : platform.titles.back(); }

    // What "--finish" writes into the board it starts on.
    void give_the_last_egg_piece() {
        auto& board = std::get<finwhirl::Board>(world.state.flow.screen);
        board.money = 10000;
        board.egg_pieces = 3;
        board.shop_bar.shown[finwhirl::ITEM_EGG_PIECE] = true;
        board.shop_bar.flash[finwhirl::ITEM_EGG_PIECE] = 0;
    }

    std::filesystem::path root;
    GameWorld world;
    FakePlatform platform;
    GameEngine engine{platform};
};

TEST_F(Road, FromTheTitleThroughTankOneToTheEndOfThePreviewAndBack) {
    ASSERT_EQ(flow().mode, FlowMode::Title);
    EXPECT_EQ(title(), "DuzeVuvivovu");
    click(465, 81);  // Start Adventure
    ASSERT_EQ(flow().mode, FlowMode::Playing);

    for (int32_t level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(flow().mode, FlowMode::Playing);
        EXPECT_EQ(title(), "DuzeVuvivovu \u2014 tank 1-" + std::to_string(level));
        run(20);
        give_the_last_egg_piece();
        frame(1);
        click(465, 30);  // the egg slot
        ASSERT_EQ(flow().mode, FlowMode::LevelComplete);
        EXPECT_EQ(title(), "DuzeVuvivovu");
        EXPECT_EQ(std::get<finwhirl::LevelCompleteState>(flow().screen).pet, level - 1);

        // Continue waits for the reveal.
        click(318, 459);
        EXPECT_EQ(flow().mode, FlowMode::LevelComplete);
        run(180);
        click(318, 459);

        if (level == 4) {
            // Four pets found: three of them are chosen for the last level.
            ASSERT_EQ(flow().mode, FlowMode::PetSelect);
            frame(1, {window_event::PointerMoved{20, 460}});
            for (double y : {80.0, 165.0, 250.0}) click(70, y);
            click(318, 264);
            ASSERT_EQ(flow().mode, FlowMode::Playing);
            const auto& board = std::get<finwhirl::Board>(flow().screen);
            EXPECT_EQ(board.pets.size() + board.swimming_pets.size(), 3u);
        }
    }

    // Past the last level of the preview: its end screen, drawn whole.
    ASSERT_EQ(flow().mode, FlowMode::PreviewEnd);
    frame(1, {window_event::PointerMoved{20, 460}});
    EXPECT_EQ(title(), "DuzeVuvivovu");
    const auto end_screen = menu_canvas(world.menu_fonts, world.images, plain_menu_key(MenuKind::PreviewEndScreen));
    ASSERT_TRUE(end_screen);
    const auto bytes = vexo::pixel_bytes(*end_screen->canvas);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), platform.uploads.back().begin(),
                           platform.uploads.back().end()));
    for (int32_t pet = 0; pet < 5; ++pet) EXPECT_TRUE(flow().progress.found[pet]) << pet;

    // A click anywhere goes back to the title; a new adventure starts over
    // at tank 1, level 1, with no pets.
    click(600, 20);
    ASSERT_EQ(flow().mode, FlowMode::Title);
    click(465, 81);
    ASSERT_EQ(flow().mode, FlowMode::Playing);
    EXPECT_EQ(title(), "DuzeVuvivovu \u2014 tank 1-1");
    EXPECT_TRUE(std::none_of(flow().progress.found.begin(), flow().progress.found.end(), [](bool f) { return f; }));
}

}  // namespace
