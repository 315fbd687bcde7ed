// The engine's window on its own, for the end-to-end tests: a frame whose
// left half is R 32, G 160, B 224 and whose right half is R 200, G 40, B 80;
// each left click inside the window is counted in the title and swaps the
// two colours; closing the window (or SIGTERM) ends with exit code 0.
#include <cstdio>
#include <string>
#include <vector>

#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/platform/os.hpp"

namespace {

using namespace finwhirl::app;

struct World {
    std::vector<uint8_t> frame;
    int clicks = 0;
};

void make_frame(World& w) {
    const uint8_t a[3] = {32, 160, 224};
    const uint8_t b[3] = {200, 40, 80};
    bool swapped = w.clicks % 2 == 1;
    w.frame.resize(kFrameBytes);
    for (uint32_t y = 0; y < kLogicalHeight; ++y) {
        for (uint32_t x = 0; x < kLogicalWidth; ++x) {
            uint8_t* p = &w.frame[(std::size_t{y} * kLogicalWidth + x) * 4];
            const uint8_t* c = (x < kLogicalWidth / 2) != swapped ? a : b;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    }
}

void count_clicks(World& w, Frame& f) {
    const WindowState& win = f.window();
    bool inside = win.cursor && win.cursor->x >= 0 && win.cursor->y >= 0 && win.cursor->x < win.width &&
                  win.cursor->y < win.height;
    if (inside && win.left.released) ++w.clicks;
    make_frame(w);
    if (w.clicks > 0) f.set_title("DuzeVuvivovu \xE2\x80\x94 clicks " + std::to_string(w.clicks));
}

void show(World& w, Frame& f) { f.show_frame(w.frame); }

}  // namespace

int main() {
    platform::set_up_process();
    catch_stop_signals();
    auto platform = open_sdl_platform(EngineConfig{});
    if (!platform) {
        std::fprintf(stderr, "engine-window-demo: cannot open the window: %s\n", platform.error().detail.c_str());
        return 1;
    }
    World world;
    {
        Engine<World> engine(**platform);
        engine.add_frame_system(count_clicks);
        engine.add_frame_system(show);
        engine.run(world);
    }
    return 0;
}
