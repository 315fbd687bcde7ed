// The SDL window on SDL's own "dummy" video driver, asked for by name: what
// its events become. The pointer reaches the game in window coordinates on
// every path (motion, buttons, and the pointer read when it enters), so that
// the game maps it into the frame once, whatever the window's size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/screens/input.hpp"

namespace {

using namespace finwhirl::app;
namespace ev = finwhirl::app::window_event;

void set_env(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

SDL_Window* the_window() {
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
}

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

TEST(SdlPlatform, PointerPathsGiveWindowCoordinatesInAResizedWindow) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the dummy window also gets the desktop pointer's own moves";
#endif
    set_env("SDL_VIDEODRIVER", "dummy");
    auto opened = open_sdl_platform(EngineConfig{});
    ASSERT_TRUE(opened) << opened.error().detail;
    Platform& platform = **opened;
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);

    SDL_SetWindowSize(window, 1280, 960);
    platform.present({});  // a frame is shown: the window takes clicks
    // The pointer enters the window at (920, 160), then presses at (1000, 600).
    SDL_WarpMouseInWindow(window, 920, 160);
    SDL_Event enter{};
    enter.type = SDL_WINDOWEVENT;
    enter.window.windowID = SDL_GetWindowID(window);
    enter.window.event = SDL_WINDOWEVENT_ENTER;
    SDL_PushEvent(&enter);
    SDL_Event press = button_event(window, SDL_MOUSEBUTTONDOWN, 1000, 600);
    SDL_PushEvent(&press);

    std::vector<WindowEvent> events;
    platform.poll_events(events);
    WindowState state;
    std::vector<ev::PointerMoved> moves;
    for (const WindowEvent& e : events) {
        apply_window_event(state, e);
        if (const auto* m = std::get_if<ev::PointerMoved>(&e)) moves.push_back(*m);
    }
    EXPECT_EQ(state.width, 1280u);
    EXPECT_EQ(state.scale_factor, 2.0);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].x, 920.0);  // read from the mouse's state
    EXPECT_EQ(moves[0].y, 160.0);
    EXPECT_EQ(moves[1].x, 1000.0);  // from the press
    EXPECT_EQ(moves[1].y, 600.0);
    EXPECT_TRUE(state.left.pressed);
    // The press lands on game pixel (500, 300).
    EXPECT_EQ(game_pixel(moves.back().x - state.frame_x, state.scale_factor), 500);
    EXPECT_EQ(game_pixel(moves.back().y - state.frame_y, state.scale_factor), 300);
    set_env("SDL_VIDEODRIVER", nullptr);
}

// While start-up loads, the window is blank: a click there was aimed at
// nothing and is dropped, but where the pointer went still counts. Events
// read while loading wait for the first frame's poll; closing the window is
// told at once.
TEST(SdlPlatform, ClicksBeforeTheFirstFrameAreDroppedAndTheRestIsKept) {
    set_env("SDL_VIDEODRIVER", "dummy");
    auto opened = open_sdl_platform(EngineConfig{});
    ASSERT_TRUE(opened) << opened.error().detail;
    Platform& platform = **opened;
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    const auto push = [&](Uint32 type, int x, int y) {
        SDL_Event e = button_event(window, type, x, y);
        SDL_PushEvent(&e);
    };
    const auto moves_and_edges = [](const std::vector<WindowEvent>& events) {
        WindowState state;
        std::vector<std::pair<double, double>> moves;
        for (const WindowEvent& e : events) {
            apply_window_event(state, e);
            if (const auto* m = std::get_if<ev::PointerMoved>(&e)) moves.emplace_back(m->x, m->y);
        }
        return std::make_tuple(moves, state.left.pressed, state.left.released, state.left.held);
    };

    // A click while loading, then one more before the first frame is shown.
    push(SDL_MOUSEBUTTONDOWN, 300, 200);
    push(SDL_MOUSEBUTTONUP, 301, 202);
    EXPECT_FALSE(platform.hold_events(0));
    push(SDL_MOUSEBUTTONDOWN, 310, 210);
    push(SDL_MOUSEBUTTONUP, 311, 212);
    std::vector<WindowEvent> events;
    platform.poll_events(events);
    const auto [moves, pressed, released, held] = moves_and_edges(events);
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(released);
    EXPECT_FALSE(held);
    for (const auto& at : {std::make_pair(300.0, 200.0), std::make_pair(311.0, 212.0)}) {
        EXPECT_NE(std::find(moves.begin(), moves.end(), at), moves.end()) << at.first << ", " << at.second;
    }
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const WindowEvent& e) { return std::holds_alternative<ev::Resized>(e); }))
        << "the window's size from its opening is kept for the first poll";

    // Once a frame is shown, clicks count.
    platform.present({});
    push(SDL_MOUSEBUTTONDOWN, 320, 220);
    push(SDL_MOUSEBUTTONUP, 320, 220);
    events.clear();
    platform.poll_events(events);
    const auto [moves2, pressed2, released2, held2] = moves_and_edges(events);
    EXPECT_TRUE(pressed2);
    EXPECT_TRUE(released2);
    EXPECT_NE(std::find(moves2.begin(), moves2.end(), std::make_pair(320.0, 220.0)), moves2.end());

    // A close while loading is told at once, and kept for the poll as well.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = SDL_GetWindowID(window);
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_TRUE(platform.hold_events(0));
    events.clear();
    platform.poll_events(events);
    WindowState state;
    for (const WindowEvent& e : events) apply_window_event(state, e);
    EXPECT_TRUE(state.close_requested);
    set_env("SDL_VIDEODRIVER", nullptr);
}

// Once caught, SIGINT and SIGTERM become a close request of the window; a
// signal that was ignored stays ignored.
TEST(SdlPlatform, CaughtStopSignalsCloseTheWindow) {
    set_env("SDL_VIDEODRIVER", "dummy");
    auto opened = open_sdl_platform(EngineConfig{});
    ASSERT_TRUE(opened) << opened.error().detail;
    Platform& platform = **opened;
    const auto closes = [&] {
        std::vector<WindowEvent> events;
        platform.poll_events(events);
        WindowState state;
        for (const WindowEvent& e : events) apply_window_event(state, e);
        return state.close_requested;
    };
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

    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);
    set_env("SDL_VIDEODRIVER", nullptr);
}

// Without a display SDL would fall back to a driver that shows nothing:
// the window does not open, unless that driver was asked for by name.
TEST(SdlPlatform, NoDisplayMeansNoWindowUnlessTheDriverIsNamed) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a display: SDL does not fall back to a driver without one there";
#endif
    set_env("DISPLAY", nullptr);
    set_env("WAYLAND_DISPLAY", nullptr);
    set_env("SDL_VIDEODRIVER", nullptr);
    auto opened = open_sdl_platform(EngineConfig{});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, EngineError::Kind::Video);
    EXPECT_NE(opened.error().detail.find("no display"), std::string::npos) << opened.error().detail;

    // (The end-to-end tests run the program on "offscreen" as well, whose GL
    // is a library of its own.)
    set_env("SDL_VIDEODRIVER", "dummy");
    auto named = open_sdl_platform(EngineConfig{});
    EXPECT_TRUE(named) << (named ? "" : named.error().detail);
    set_env("SDL_VIDEODRIVER", nullptr);
}

}  // namespace
