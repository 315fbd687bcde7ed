// The SDL window on SDL's own "dummy" video driver, asked for by name: what
// its events become. The pointer reaches the game in window coordinates on
// every path (motion, buttons, and the pointer read when it enters), so that
// the game maps it into the frame once, whatever the window's size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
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
    // The pointer enters the window at (920, 160), then presses at (1000, 600).
    SDL_WarpMouseInWindow(window, 920, 160);
    SDL_Event enter{};
    enter.type = SDL_WINDOWEVENT;
    enter.window.windowID = SDL_GetWindowID(window);
    enter.window.event = SDL_WINDOWEVENT_ENTER;
    SDL_PushEvent(&enter);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = SDL_GetWindowID(window);
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 1000;
    press.button.y = 600;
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
