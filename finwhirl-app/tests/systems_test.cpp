#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_openmpt.hpp"
#include "finwhirl/profile.hpp"
#include "finwhirl/shop.hpp"
#include "finwhirl_app/systems.hpp"
#include "vexo/au.hpp"
#include "vexo/image.hpp"

namespace {

using namespace finwhirl::app;
using finwhirl::FlowMode;
using finwhirl::InputEvent;
using finwhirl::InputTag;
using finwhirl::Overlay;
using finwhirl::OverlayEvent;

constexpr uint64_t kStep = 28'000'000;

std::vector<uint8_t> short_wav() {
    vexo::AuSound s;
    s.samples.assign(64, 1000);
    s.sample_rate = 44100;
    s.channels = 1;
    return vexo::build_wav(s);
}

// An opaque sheet of 80 x 80 cells, 10 columns and 5 rows, whose pixels
// differ from place to place so that a moving sprite changes the frame.
SpriteSheet test_sheet() {
    auto image = std::make_shared<vexo::PixelImage>(vexo::new_pixel_image(800, 400));
    for (uint32_t y = 0; y < 400; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            image->pixels[y * 800 + x] = vexo::Pixel{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 90, 255};
        }
    }
    return SpriteSheet{image, 80, 80, 10, 5};
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::path(DUZE_TEST_BINARY_DIR) / "systems-test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

finwhirl::Profile profile_at(int32_t level) {
    finwhirl::Profile p;
    for (int32_t j = 1; j < level; ++j) finwhirl::finish_level(p, 1, static_cast<uint32_t>(j));
    return p;
}

// The game's systems over a scripted platform. Some tests queue events
// between frames directly, as the frame chain's input system would.
class SystemsTest : public ::testing::Test {
protected:
    SystemsTest() {
        world.state.flow = finwhirl::game_flow_at_level(profile_at(1), vexo::mt_seed(11), vexo::mt_seed(12));
        world.state.rng = vexo::mt_seed(5);
        for (const char* id : {"SOUND_DROPFOOD", "SOUND_BUY", "SOUND_GROW", "SOUND_HATCH"}) {
            world.sounds.sounds.emplace(id, short_wav());
        }
        add_game_systems(engine);
    }

    // One frame in which `steps` fixed steps run.
    bool frame(uint64_t steps, std::vector<WindowEvent> events = {}) {
        platform.push_frame(steps * kStep, std::move(events));
        return engine.run_frame(world);
    }

    // A click (press and release) at a point of the window.
    static std::vector<WindowEvent> click(double x, double y) {
        return {window_event::PointerMoved{x, y}, window_event::ButtonDown{MouseButton::Left},
                window_event::ButtonUp{MouseButton::Left}};
    }

    finwhirl::Board& board() { return std::get<finwhirl::Board>(world.state.flow.screen); }
    finwhirl::FlowEvents& queues() { return world.state.events; }
    std::size_t players() { return engine.audio().players().size(); }

    FakePlatform platform;
    GameWorld world;
    GameEngine engine{platform};
};

TEST_F(SystemsTest, EventsWaitForTheNextStepAndTheFirstStepTakesThemAll) {
    frame(1);
    const int32_t ticks = board().ticks_done;
    frame(0, click(320, 300));  // no fixed step: the press waits
    frame(0, {window_event::FocusLost{}});
    ASSERT_EQ(queues().input_events.size(), 2u);
    EXPECT_EQ(queues().input_events[0], (InputEvent{.tag = InputTag::Press, .x = 320, .y = 300}));
    EXPECT_EQ(queues().input_events[1].tag, InputTag::Pause);
    frame(0);
    EXPECT_EQ(queues().input_events.size(), 2u);
    EXPECT_EQ(board().ticks_done, ticks);

    // Three steps: the first drops the food and pauses, the others get
    // nothing; the drop is heard once.
    frame(3);
    EXPECT_TRUE(queues().input_events.empty());
    EXPECT_EQ(board().ticks_done, ticks + 3);
    EXPECT_TRUE(board().paused);
    EXPECT_EQ(board().food.size(), 1u);
    EXPECT_EQ(players(), 1u);
}

TEST_F(SystemsTest, FocusLossQueuesAPauseOnlyWithoutADialog) {
    // With the options dialog open nothing is queued.
    queues().overlay_events.push_back(OverlayEvent::OpenOptions);
    frame(1);
    ASSERT_EQ(world.state.flow.overlay, Overlay::Options);
    frame(0, {window_event::FocusLost{}});
    EXPECT_TRUE(queues().input_events.empty());

    // Without a dialog every loss queues a pause; a gain queues nothing.
    queues().overlay_events.push_back(OverlayEvent::Ok);
    frame(1);
    frame(0, {window_event::FocusLost{}, window_event::FocusGained{}, window_event::FocusLost{}});
    ASSERT_EQ(queues().input_events.size(), 2u);
    EXPECT_EQ(queues().input_events[0], (InputEvent{.tag = InputTag::Pause, .payload = 1}));
    frame(1);
    EXPECT_TRUE(board().paused);

    // On the title screen the pause is queued, and the next step drops it.
    finwhirl::to_title(world.state.flow);
    frame(0, {window_event::FocusLost{}});
    EXPECT_EQ(queues().input_events.size(), 1u);
    frame(1);
    EXPECT_TRUE(queues().input_events.empty());
    EXPECT_EQ(world.state.flow.mode, FlowMode::Title);
}

TEST_F(SystemsTest, TheOptionsClickComesFirstAndDropsTheBoardPressOfTheSameStep) {
    frame(1);
    const int32_t ticks = board().ticks_done;
    frame(0, click(320, 300));  // a press on the tank
    frame(0, click(550, 15));   // a click on the options button
    ASSERT_EQ(queues().overlay_events, std::vector<OverlayEvent>{OverlayEvent::OpenOptions});
    frame(1);
    EXPECT_EQ(world.state.flow.overlay, Overlay::Options);
    EXPECT_EQ(board().ticks_done, ticks);  // the board did not step
    EXPECT_TRUE(board().food.empty());
    EXPECT_TRUE(queues().input_events.empty());
    EXPECT_EQ(players(), 0u);
}

TEST_F(SystemsTest, BoardSoundsWaitWhileADialogIsOpen) {
    queues().input_events.push_back(InputEvent{.tag = InputTag::Press, .x = 320, .y = 300});
    frame(1);
    ASSERT_EQ(board().sounds.size(), 1u);
    EXPECT_EQ(players(), 1u);

    queues().overlay_events.push_back(OverlayEvent::OpenOptions);
    frame(3);
    board().fish_have_eaten = true;  // leaving then asks first
    queues().overlay_events.push_back(OverlayEvent::BackToMenu);
    frame(3);
    ASSERT_EQ(world.state.flow.overlay, Overlay::LeaveGame);
    EXPECT_EQ(board().sounds.size(), 1u);  // still the requests of the last board step
    EXPECT_EQ(players(), 1u);

    // Closing the dialog: the next board step's requests play.
    // A guppy bought in that step: it is heard.
    board().money = 1000;
    board().shop_bar.shown[finwhirl::ITEM_SMALL_FISH] = true;
    const int32_t x = finwhirl::SHOP_SLOT_X[*board().shop_bar.bar_slot[finwhirl::ITEM_SMALL_FISH]] + 20;
    queues().overlay_events.push_back(OverlayEvent::CancelLeave);
    queues().overlay_events.push_back(OverlayEvent::Ok);
    queues().input_events.push_back(InputEvent{.tag = InputTag::Press, .x = x, .y = 30});
    frame(1);
    EXPECT_EQ(world.state.flow.overlay, Overlay::Hidden);
    EXPECT_EQ(board().guppies.size(), 3u);
    EXPECT_EQ(players(), 2u);
    EXPECT_EQ(world.sound_cache.count("SOUND_GROW"), 1u);
}

TEST_F(SystemsTest, TheLevelEndingStepIsSilentThenTheRevealSoundPlaysOnce) {
    world.state.flow = finwhirl::game_flow_at_level(profile_at(2), vexo::mt_seed(11), vexo::mt_seed(12));
    frame(1);
    EXPECT_EQ(platform.titles.back(), "DuzeVuvivovu \u2014 tank 1-2");

    // The last egg piece, bought with a click on its slot, ends the level.
    finwhirl::Board& b = board();
    b.money = 10000;
    b.egg_pieces = 3;
    b.shop_bar.shown[finwhirl::ITEM_EGG_PIECE] = true;
    ASSERT_TRUE(b.shop_bar.bar_slot[finwhirl::ITEM_EGG_PIECE].has_value());
    const int32_t x = finwhirl::SHOP_SLOT_X[*b.shop_bar.bar_slot[finwhirl::ITEM_EGG_PIECE]] + 20;
    ASSERT_EQ(finwhirl::shop_slot_at(b.shop_bar, x, 30), finwhirl::ITEM_EGG_PIECE);
    queues().input_events.push_back(InputEvent{.tag = InputTag::Press, .x = x, .y = 30});
    frame(1);
    ASSERT_EQ(world.state.flow.mode, FlowMode::LevelComplete);
    EXPECT_EQ(players(), 0u);  // the purchase's sound is not played
    EXPECT_EQ(world.sound_cache.count("SOUND_BUY"), 0u);
    EXPECT_EQ(platform.titles.back(), "DuzeVuvivovu");

    // One step at a time until the reveal: one player at volume 1, after the
    // one step that asked for it.
    int reveal_steps = 0;
    for (int n = 0; n < 200; ++n) {
        const std::size_t before = players();
        frame(1);
        if (world.state.play_reveal_sound) {
            ++reveal_steps;
            ASSERT_EQ(players(), before + 1);
            EXPECT_EQ(engine.audio().volume(engine.audio().players().back()), 1.0f);
        } else {
            ASSERT_EQ(players(), before) << n;
        }
    }
    EXPECT_EQ(reveal_steps, 1);
    EXPECT_EQ(world.sound_cache.count("SOUND_HATCH"), 1u);
}

TEST_F(SystemsTest, OnlySoundsWithBytesPlayAndEachIsDecodedOnce) {
    world.sounds.sounds.emplace("SOUND_SPLASH", std::vector<uint8_t>{'n', 'o', 'p', 'e'});
    board().sounds = {{1.0, 30}, {0.5, 0}, {0.25, 0}, {1.0, 8}, {1.0, 200}};
    play_sound_effects(world, engine.frame());
    // Two overlapping drops at their own volumes; 30 has no bytes, 8 does
    // not decode, 200 names no sound.
    const std::vector<PlayerId> ids = engine.audio().players();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(engine.audio().volume(ids[0]), 0.5f);
    EXPECT_EQ(engine.audio().volume(ids[1]), 0.25f);
    EXPECT_EQ(world.sound_cache.size(), 2u);
    EXPECT_EQ(world.sound_cache.count("SOUND_DROPFOOD"), 1u);
    EXPECT_EQ(world.sound_cache.at("SOUND_SPLASH"), nullptr);
    EXPECT_EQ(world.sound_cache.count("SOUND_PEARL"), 0u);

    // The cached sound is reused as it is.
    const SoundRef first = world.sound_cache.at("SOUND_DROPFOOD");
    play_sound_effects(world, engine.frame());
    EXPECT_EQ(world.sound_cache.at("SOUND_DROPFOOD"), first);
    EXPECT_EQ(players(), 4u);
}

TEST_F(SystemsTest, StepSoundRequestsByModeAndDialog) {
    board().sounds = {{1.0, 0}};
    EXPECT_EQ(step_sound_requests(world.state).size(), 1u);
    world.state.play_reveal_sound = true;
    auto both = step_sound_requests(world.state);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], (finwhirl::SoundRequest{1.0, 26}));
    world.state.flow.overlay = Overlay::Options;
    auto reveal_only = step_sound_requests(world.state);
    ASSERT_EQ(reveal_only.size(), 1u);
    EXPECT_EQ(reveal_only[0].sound, 26);
}

TEST_F(SystemsTest, ChangedFramesAreShownAndDumpedUnderTheBoardsTickCount) {
    TempDir dir;
    world.frame_dump_dir.folder = dir.path;
    for (const char* id : {"IMAGE_SMALLSWIM", "IMAGE_SMALLTURN", "IMAGE_HUNGRYSWIM", "IMAGE_HUNGRYTURN"}) {
        world.sheets.sheets.emplace(id, test_sheet());
    }

    std::set<std::string> expected;
    for (int n = 0; n < 6; ++n) {
        const std::size_t uploads = platform.uploads.size();
        frame(1);
        if (platform.uploads.size() > uploads) expected.insert(frame_dump_name(board().ticks_done));
        // A frame without a step shows the same picture: nothing new.
        frame(0);
        EXPECT_EQ(platform.uploads.size(), uploads + (expected.count(frame_dump_name(board().ticks_done)) ? 1 : 0));
    }
    EXPECT_GE(expected.size(), 3u);  // the fish move

    // Off the board every changed frame is number 0, replacing the file.
    finwhirl::to_title(world.state.flow);
    frame(1);
    expected.insert("00000000.png");

    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, expected);

    // The last dump holds the frame shown.
    auto png = vexo::decode_image_file(dir.path / "00000000.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->width, 640u);
    EXPECT_EQ(png->height, 480u);
    const auto bytes = vexo::pixel_bytes(*png);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), platform.uploads.back().begin(), platform.uploads.back().end()));
    const auto board_png = vexo::decode_image_file(dir.path / *expected.rbegin());
    ASSERT_TRUE(board_png.ok());
    const auto board_bytes = vexo::pixel_bytes(*board_png);
    EXPECT_TRUE(std::any_of(board_bytes.begin(), board_bytes.end(), [](uint8_t v) { return v != 0 && v != 255; }));
}

// A frame without a fixed step and without an event of the window would
// compose the same picture again: it composes nothing. Any event composes,
// except on the title screen where the menu's look alone decides.
TEST_F(SystemsTest, QuietFramesComposeNothing) {
    const vexo::Pixel mark{1, 2, 3, 4};  // no frame has it: every composed pixel is opaque
    auto composed = [&] {
        const bool marked = std::all_of(world.frame_buffer.pixels.begin(), world.frame_buffer.pixels.end(),
                                        [&](const vexo::Pixel& p) { return p == mark; });
        std::fill(world.frame_buffer.pixels.begin(), world.frame_buffer.pixels.end(), mark);
        return !marked;
    };
    frame(0);
    EXPECT_TRUE(composed());  // the first frame
    frame(0);
    EXPECT_FALSE(composed());
    frame(1);
    EXPECT_TRUE(composed());
    frame(0);
    frame(0);
    EXPECT_FALSE(composed());
    frame(0, {window_event::PointerMoved{300, 300}});
    EXPECT_TRUE(composed());
    frame(0, {window_event::Exposed{}});
    EXPECT_TRUE(composed());
    frame(0);
    EXPECT_FALSE(composed());

    // The title screen shows its menu alone: fixed steps and moves that
    // leave the menu's look as it was compose nothing.
    finwhirl::to_title(world.state.flow);
    frame(1);
    EXPECT_TRUE(composed());
    frame(1);
    EXPECT_FALSE(composed());
    frame(0, {window_event::PointerMoved{400, 81}});  // over "Start Adventure": lit
    EXPECT_TRUE(composed());
    frame(1, {window_event::PointerMoved{401, 82}});
    EXPECT_FALSE(composed());
    frame(0, {window_event::PointerMoved{20, 460}});
    EXPECT_TRUE(composed());
}

TEST_F(SystemsTest, ADumpFolderThatCannotBeWrittenIsIgnored) {
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    world.frame_dump_dir.folder = dir.path / "file" / "frames";
    frame(1);
    frame(1);
    EXPECT_EQ(platform.uploads.size(), 1u);  // the black tank without sheets
    EXPECT_FALSE(write_frame_png(dir.path / "file" / "x.png", platform.uploads[0]));
    EXPECT_FALSE(write_frame_png(dir.path / "short.png", std::vector<uint8_t>(16)));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "short.png"));
}

// Dumps in a row, each read back: noise over every byte value (alpha
// included, so that the row filter wraps around), then a flat frame that
// must compress well, then other noise (nothing of a dump stays behind for
// the next).
TEST(FramePng, EveryByteOfTheFrameIsReadBack) {
    TempDir dir;
    auto noise = [](uint32_t seed) {
        vexo::MersenneTwister rng = vexo::mt_seed(seed);
        std::vector<uint8_t> rgba(kFrameBytes);
        for (uint8_t& b : rgba) b = static_cast<uint8_t>(vexo::mt_next(rng));
        return rgba;
    };
    std::vector<uint8_t> flat(kFrameBytes);
    for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = std::array<uint8_t, 4>{30, 160, 220, 255}[i % 4];
    const std::vector<std::vector<uint8_t>> frames = {noise(1), flat, noise(2)};

    for (std::size_t n = 0; n < frames.size(); ++n) {
        const auto path = dir.path / frame_dump_name(static_cast<int32_t>(n));
        ASSERT_TRUE(write_frame_png(path, frames[n])) << n;
        auto png = vexo::decode_image_file(path);
        ASSERT_TRUE(png.ok()) << n;
        EXPECT_EQ(png->width, kLogicalWidth);
        EXPECT_EQ(png->height, kLogicalHeight);
        const auto bytes = vexo::pixel_bytes(*png);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), frames[n].begin(), frames[n].end())) << n;
    }
    EXPECT_LT(std::filesystem::file_size(dir.path / frame_dump_name(1)), kFrameBytes / 100);
}

TEST(FrameMenuKeys, ByModeDialogAndCursor) {
    const MenuFonts no_fonts;
    const ImageBank no_images;
    const finwhirl::GameFlow title = finwhirl::new_game_flow(finwhirl::Profile{});
    const finwhirl::GameFlow playing = finwhirl::game_flow_at_level(profile_at(1), vexo::mt_seed(1), vexo::mt_seed(2));
    auto with = [](finwhirl::GameFlow flow, auto change) {
        change(flow);
        return flow;
    };
    auto board_of = [](finwhirl::GameFlow& f) -> finwhirl::Board& { return std::get<finwhirl::Board>(f.screen); };
    const Cursor outside{};
    auto at = [](int32_t x, int32_t y, bool held = false) { return Cursor{.inside = 1, .x = x, .y = y, .left_held = held}; };
    const vexo::Rect ok = options_button_rects()[2];

    struct Case {
        const char* what;
        finwhirl::GameFlow flow;
        Cursor cursor;
        std::vector<MenuKey> keys;
    };
    const std::vector<Case> cases = {
        {"title, cursor outside", title, outside, {plain_menu_key(MenuKind::MainMenu)}},
        {"title, pressing Start Adventure", title, at(367, 58, true),
         {hovered_menu_key(MenuKind::MainMenu, 0, ButtonState::Pressed)}},
        {"title, over Quit", title, at(520, 420), {hovered_menu_key(MenuKind::MainMenu, 7, ButtonState::Hovered)}},
        {"title, quit dialog open (no layout without fonts)",
         with(title, [](auto& f) { f.quit_dialog = true; }), at(367, 58),
         {plain_menu_key(MenuKind::MainMenu), plain_menu_key(MenuKind::QuitDialog)}},
        {"end of preview", with(title, [](auto& f) { f.mode = FlowMode::PreviewEnd; }), outside,
         {plain_menu_key(MenuKind::PreviewEndScreen)}},
        {"level complete", with(title, [](auto& f) { f.mode = FlowMode::LevelComplete; }), at(367, 58), {}},
        {"options dialog over OK", with(playing, [](auto& f) { f.overlay = Overlay::Options; }),
         at(ok.x + 1, ok.y + 1), {hovered_menu_key(MenuKind::OptionsDialog, 2, ButtonState::Hovered)}},
        {"options dialog, nothing hovered", with(playing, [](auto& f) { f.overlay = Overlay::Options; }),
         at(5, 470), {plain_menu_key(MenuKind::OptionsDialog)}},
        {"leave dialog", with(playing, [](auto& f) { f.overlay = Overlay::LeaveGame; }), at(ok.x + 1, ok.y + 1),
         {plain_menu_key(MenuKind::OptionsDialog), plain_menu_key(MenuKind::LeaveDialog)}},
        {"paused", with(playing, [&](auto& f) { board_of(f).paused = true; }), at(550, 15),
         {state_menu_key(MenuKind::PauseDialog, ButtonState::Idle)}},
        {"pressing the options button", playing, at(550, 15, true),
         {state_menu_key(MenuKind::OptionsButton, ButtonState::Pressed)}},
        {"hovering the options button", playing, at(525, 3), {state_menu_key(MenuKind::OptionsButton, ButtonState::Hovered)}},
        {"the tank", playing, at(300, 300), {}},
        {"chooser open", with(playing, [&](auto& f) { board_of(f).chooser_state = 0; }), at(550, 15), {}},
        {"game over, paused", with(playing, [&](auto& f) {
             board_of(f).paused = true;
             board_of(f).level_state = finwhirl::LevelState::GameOver;
         }), at(550, 15), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MenuKey> keys = frame_menu_keys(c.flow, c.cursor, no_fonts, no_images);
        ASSERT_EQ(keys.size(), c.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(menu_key_eq(keys[i], c.keys[i])) << i << ": kind " << int(keys[i].kind) << " index "
                                                         << keys[i].index << " state " << int(keys[i].state);
        }
    }
}

TEST(FrameNames, EightDigitsAtLeast) {
    EXPECT_EQ(frame_dump_name(0), "00000000.png");
    EXPECT_EQ(frame_dump_name(1234), "00001234.png");
    EXPECT_EQ(frame_dump_name(123456789), "123456789.png");
}

TEST_F(SystemsTest, TheWindowTitleNamesTheLevelWhilePlaying) {
    frame(1);
    EXPECT_EQ(platform.titles, std::vector<std::string>{"DuzeVuvivovu \u2014 tank 1-1"});
    frame(1);
    EXPECT_EQ(platform.titles.size(), 1u);  // set only when it changes

    // Every other screen shows the plain title.
    finwhirl::to_title(world.state.flow);
    frame(0);
    EXPECT_EQ(platform.titles.back(), "DuzeVuvivovu");
    for (FlowMode mode : {FlowMode::LevelComplete, FlowMode::PetSelect, FlowMode::PreviewEnd}) {
        finwhirl::GameFlow flow;
        flow.mode = mode;
        EXPECT_EQ(window_title(flow), "DuzeVuvivovu");
    }
    EXPECT_EQ(window_title(finwhirl::game_flow_at_level(profile_at(4), vexo::mt_seed(1), vexo::mt_seed(2))),
              "DuzeVuvivovu \u2014 tank 1-4");
}

TEST_F(SystemsTest, TheTitleScreenStartsGamesAndEndsTheProgram) {
    finwhirl::to_title(world.state.flow);
    vexo::MersenneTwister expected = world.state.rng;
    const uint32_t draw = vexo::mt_next(expected);
    queues().title_events.push_back(finwhirl::TitleEvent::StartAdventure);
    EXPECT_TRUE(frame(1));
    ASSERT_EQ(world.state.flow.mode, FlowMode::Playing);
    EXPECT_EQ(world.state.rng, expected);  // one draw on the application's generator
    (void)draw;

    finwhirl::to_title(world.state.flow);
    queues().title_events = {finwhirl::TitleEvent::Quit, finwhirl::TitleEvent::QuitConfirmed};
    platform.push_frame(2 * kStep);
    platform.push_frame(kStep);  // never reached
    engine.run(world);
    EXPECT_EQ(engine.frame().frame_number(), 2u);  // the quitting frame was the last
}

TEST_F(SystemsTest, MusicFollowsTheFadersAndEndsWithTheRun) {
    fake_openmpt::reset();
    world.music = make_music_bank(fake_openmpt::library(), fake_openmpt::good_bytes(), fake_openmpt::good_bytes());
    finwhirl::to_title(world.state.flow);  // the title music on channel 4
    frame(0);
    EXPECT_EQ(players(), 0u);
    frame(1);
    ASSERT_EQ(players(), 1u);
    EXPECT_EQ(world.music.players[4].player, engine.audio().players()[0]);

    // After the run the audio output is closed and no player holds a module,
    // while the bank still holds the library.
    engine.run(world);
    EXPECT_FALSE(platform.audio_open);
    EXPECT_EQ(players(), 0u);
    EXPECT_TRUE(fake_openmpt::counts().live.empty());
    EXPECT_NE(world.music.library, nullptr);
    fake_openmpt::reset();
}

}  // namespace
