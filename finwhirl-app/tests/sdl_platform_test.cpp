// The SDL window on SDL's own "dummy" video driver, asked for by name: what
// its events become. The pointer reaches the game in window coordinates on
// every path (motion, buttons, and the pointer read when it enters), so that
// the game maps it into the frame once, whatever the window's size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/screens/input.hpp"
#include "gendata/scoped_env.hpp"

namespace {

using namespace finwhirl::app;
namespace ev = finwhirl::app::window_event;

SDL_Window* the_window() {
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
}

// The window's events of one poll, the frame's state after them, and where
// the pointer went.
struct Polled {
    std::vector<WindowEvent> events;
    WindowState state;
    std::vector<std::pair<double, double>> moves;
};

Polled poll(Platform& platform) {
    Polled p;
    platform.poll_events(p.events);
    for (const WindowEvent& e : p.events) {
        apply_window_event(p.state, e);
        if (const auto* m = std::get_if<ev::PointerMoved>(&e)) p.moves.emplace_back(m->x, m->y);
    }
    return p;
}

bool moved_to(const Polled& p, double x, double y) {
    return std::find(p.moves.begin(), p.moves.end(), std::make_pair(x, y)) != p.moves.end();
}

// The window on SDL's "dummy" driver, asked for by name.
class SdlDummyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = open_sdl_platform(EngineConfig{});
        ASSERT_TRUE(opened) << opened.error().detail;
        platform_ = std::move(opened).value();
        window_ = the_window();
        ASSERT_NE(window_, nullptr);
    }

    Platform& platform() { return *platform_; }
    SDL_Window* window() { return window_; }

private:
    gendata::ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
    std::unique_ptr<Platform> platform_;
    SDL_Window* window_ = nullptr;
};

SDL_Event button_event(SDL_Window* window, Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(SdlDummyWindow, PointerPathsGiveWindowCoordinatesInAResizedWindow) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the dummy window also gets the desktop pointer's own moves";
#endif
    SDL_SetWindowSize(window(), 1280, 960);
    platform().present({});  // a frame is shown: the window takes clicks
    // The pointer enters the window at (920, 160), then presses at (1000, 600).
    SDL_WarpMouseInWindow(window(), 920, 160);
    SDL_Event enter{};
    enter.type = SDL_WINDOWEVENT;
    enter.window.windowID = SDL_GetWindowID(window());
    enter.window.event = SDL_WINDOWEVENT_ENTER;
    SDL_PushEvent(&enter);
    SDL_Event press = button_event(window(), SDL_MOUSEBUTTONDOWN, 1000, 600);
    SDL_PushEvent(&press);

    const Polled p = poll(platform());
    EXPECT_EQ(p.state.width, 1280u);
    EXPECT_EQ(p.state.scale_factor, 2.0);
    // First read from the mouse's state, then from the press.
    EXPECT_EQ(p.moves, (std::vector<std::pair<double, double>>{{920.0, 160.0}, {1000.0, 600.0}}));
    EXPECT_TRUE(p.state.left.pressed);
    // The press lands on game pixel (500, 300).
    EXPECT_EQ(game_pixel(p.moves.back().first - p.state.frame_x, p.state.scale_factor), 500);
    EXPECT_EQ(game_pixel(p.moves.back().second - p.state.frame_y, p.state.scale_factor), 300);
}

// While start-up loads, the window is blank: a click there was aimed at
// nothing and is dropped, but where the pointer went still counts. Events
// read while loading wait for the first frame's poll; closing the window is
// told at once.
TEST_F(SdlDummyWindow, ClicksBeforeTheFirstFrameAreDroppedAndTheRestIsKept) {
    const auto push = [&](Uint32 type, int x, int y) {
        SDL_Event e = button_event(window(), type, x, y);
        SDL_PushEvent(&e);
    };

    // A click while loading, then one more before the first frame is shown.
    push(SDL_MOUSEBUTTONDOWN, 300, 200);
    push(SDL_MOUSEBUTTONUP, 301, 202);
    EXPECT_FALSE(platform().hold_events());
    push(SDL_MOUSEBUTTONDOWN, 310, 210);
    push(SDL_MOUSEBUTTONUP, 311, 212);
    const Polled before = poll(platform());
    EXPECT_FALSE(before.state.left.pressed);
    EXPECT_FALSE(before.state.left.released);
    EXPECT_FALSE(before.state.left.held);
    EXPECT_TRUE(moved_to(before, 300.0, 200.0));
    EXPECT_TRUE(moved_to(before, 311.0, 212.0));
    EXPECT_TRUE(std::any_of(before.events.begin(), before.events.end(),
                            [](const WindowEvent& e) { return std::holds_alternative<ev::Resized>(e); }))
        << "the window's size from its opening is kept for the first poll";

    // Once a frame is shown, clicks count.
    platform().present({});
    push(SDL_MOUSEBUTTONDOWN, 320, 220);
    push(SDL_MOUSEBUTTONUP, 320, 220);
    const Polled after = poll(platform());
    EXPECT_TRUE(after.state.left.pressed);
    EXPECT_TRUE(after.state.left.released);
    EXPECT_TRUE(moved_to(after, 320.0, 220.0));

    // A close while loading is told at once, and kept for the poll as well.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = SDL_GetWindowID(window());
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_TRUE(platform().hold_events());
    EXPECT_TRUE(poll(platform()).state.close_requested);
}

// A button pressed on the blank window and let go once the first frame is
// shown is no click either; the next whole click is.
TEST_F(SdlDummyWindow, AButtonPressedBeforeTheFirstFrameIsNotReleasedAfterIt) {
    const auto push = [&](Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e = button_event(window(), type, x, y);
        e.button.button = button;
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 200);
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 300, 200);
    EXPECT_FALSE(platform().hold_events());
    EXPECT_FALSE(poll(platform()).state.left.held);
    platform().present({});

    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 305, 205);
    const Polled released = poll(platform());
    EXPECT_FALSE(released.state.left.released);
    EXPECT_TRUE(moved_to(released, 305.0, 205.0)) << "where the pointer went still counts";

    // The next left click counts whole, while the right button, still down
    // since before the frame, keeps its release to itself.
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 310, 210);
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 310, 210);
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 310, 210);
    const Polled clicked = poll(platform());
    EXPECT_TRUE(clicked.state.left.pressed);
    EXPECT_TRUE(clicked.state.left.released);
    EXPECT_FALSE(clicked.state.right.released);

    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 310, 210);
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 310, 210);
    const Polled right = poll(platform());
    EXPECT_TRUE(right.state.right.pressed);
    EXPECT_TRUE(right.state.right.released);
}

// The wait for the window's events while loading ends when another thread
// wakes it, and a wake that comes before the wait is not lost.
TEST_F(SdlDummyWindow, TheHoldOfEventsIsWokenFromAnotherThread) {
    platform().wake_hold();
    EXPECT_FALSE(platform().hold_events());

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform().wake_hold();
    });
    EXPECT_FALSE(platform().hold_events());
    waker.join();
    // The wake leaves nothing for the game to see.
    const Polled p = poll(platform());
    EXPECT_FALSE(p.state.close_requested);
    EXPECT_FALSE(p.state.left.pressed);
}

std::atomic<int> g_own_handler_calls{0};
extern "C" void own_handler(int) { g_own_handler_calls.fetch_add(1); }

// Once caught, SIGINT and SIGTERM become a close request of the window; a
// signal that was ignored stays ignored, and one with a handler of its own
// keeps it.
TEST_F(SdlDummyWindow, CaughtStopSignalsCloseTheWindow) {
    const auto closes = [&] { return poll(platform()).state.close_requested; };
    EXPECT_FALSE(closes());

    auto* const previous_int = std::signal(SIGINT, SIG_IGN);
    auto* const previous_term = std::signal(SIGTERM, SIG_DFL);
    catch_stop_signals();
    std::raise(SIGINT);
    EXPECT_FALSE(closes()) << "an ignored SIGINT stays ignored";
    std::raise(SIGTERM);
    EXPECT_TRUE(closes());
    EXPECT_FALSE(closes()) << "one signal, one close request";

    std::signal(SIGINT, SIG_DFL);
    catch_stop_signals();
    std::raise(SIGINT);
    EXPECT_TRUE(closes());

    std::signal(SIGTERM, own_handler);
    catch_stop_signals();
    std::raise(SIGTERM);
    EXPECT_FALSE(closes());
    EXPECT_EQ(g_own_handler_calls.load(), 1);

    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);
}

// Without a display SDL would fall back to a driver that shows nothing:
// the window does not open, unless that driver was asked for by name.
TEST(SdlPlatform, NoDisplayMeansNoWindowUnlessTheDriverIsNamed) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a display: SDL does not fall back to a driver without one there";
#endif
    gendata::ScopedEnv no_x11("DISPLAY", nullptr);
    gendata::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    std::optional<gendata::ScopedEnv> driver;
    driver.emplace("SDL_VIDEODRIVER", nullptr);
    auto opened = open_sdl_platform(EngineConfig{});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, EngineError::Kind::Video);
    EXPECT_NE(opened.error().detail.find("no display"), std::string::npos) << opened.error().detail;

    // (The end-to-end tests run the program on "offscreen" as well, whose GL
    // is a library of its own.)
    driver.emplace("SDL_VIDEODRIVER", "dummy");
    auto named = open_sdl_platform(EngineConfig{});
    EXPECT_TRUE(named) << (named ? "" : named.error().detail);
}

}  // namespace
