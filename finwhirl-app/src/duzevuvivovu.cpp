// The program's entry: the starting game state and world, and the run from start-up to the window's close.
#include "finwhirl_app/duzevuvivovu.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "finwhirl/profile.hpp"
#include "finwhirl/shop.hpp"
#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/platform/os.hpp"
#include "finwhirl_app/render/render.hpp"
#include "finwhirl_app/startup/setup.hpp"
#include "vexo/rand.hpp"
#include "vexo/resources.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace finwhirl::app {

GameState starting_game_state(const CommandLine& options, uint32_t seed) {
    // The application's generator gives one value at start-up, whether or
    // not a game starts at once.
    vexo::MersenneTwister app_rng = vexo::mt_seed(seed);
    const vexo::MersenneTwister first = vexo::mt_seed(vexo::mt_next(app_rng));

    finwhirl::Profile progress;
    for (int32_t level = 1; level < options.level; ++level) {
        finwhirl::finish_level(progress, 1, static_cast<uint32_t>(level));
    }
    if (progress.level == 6) {  // the tank is finished: the next one begins
        progress.tank += 1;
        progress.level = 1;
    }

    GameState state;
    state.rng = app_rng;
    if (options.level_given || options.finish) {
        state.flow = finwhirl::game_flow_at_level(progress, first, app_rng);
    } else {
        state.flow = finwhirl::new_game_flow(progress);
    }

    if (options.finish && state.flow.mode == finwhirl::FlowMode::Playing) {
        if (auto* board = std::get_if<finwhirl::Board>(&state.flow.screen)) {
            board->money = 10000;
            board->egg_pieces = 3;
            finwhirl::ShopConfig& shop = board->shop_bar;
            if (shop.bar_slot[finwhirl::ITEM_EGG_PIECE] && !shop.shown[finwhirl::ITEM_EGG_PIECE]) {
                shop.shown[finwhirl::ITEM_EGG_PIECE] = true;
                shop.flash[finwhirl::ITEM_EGG_PIECE] = 0;
            }
        }
    }
    return state;
}

GameWorld make_game_world(LoadedGame game, GameState state, const CommandLine& options,
                          std::ostream& warnings, vexo::PathLookup* lookup) {
    // The menus and the font set share three font files: each is read once.
    FontFiles font_files(game.data_dir, lookup);
    GameWorld world;
    world.state = std::move(state);
    world.menu_fonts = load_menu_fonts(font_files);
    world.sheets = build_sprite_sheets(game.images, manifest_grid_lookup(game.manifest), warnings);
    world.images = std::move(game.images);
    if (options.dump_frames) {
        std::filesystem::path folder = path_from_utf8(*options.dump_frames);
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        world.frame_dump_dir.folder = std::move(folder);
    }
    world.sounds = std::move(game.sounds);
    world.music = make_music_bank(std::move(game.music_library), std::move(game.alien_module),
                                  std::move(game.finwh2_module));
    world.fonts = load_font_set(font_files);
    return world;
}

namespace {

// The loading's end, told to the window that waits for it: the loading
// thread wakes the window's wait when it ends, however it ends; the waiting
// thread stops waiting before the window goes.
class LoadingEnd {
public:
    // Called by the loading thread, last.
    void reached() {
        const std::lock_guard lock(mutex_);
        reached_ = true;
        if (waiting_) waiting_->wake_hold();
    }

    // Holds the window's events until the loading has ended (true) or the
    // window was asked to close (false).
    bool wait(Platform& window) {
        std::unique_lock lock(mutex_);
        waiting_ = &window;
        bool closed = false;
        while (!reached_ && !closed) {
            lock.unlock();
            closed = window.hold_events();
            lock.lock();
        }
        waiting_ = nullptr;
        return !closed;
    }

private:
    std::mutex mutex_;
    bool reached_ = false;
    Platform* waiting_ = nullptr;
};

}  // namespace

int run_main(int argc, char** argv) {
    platform::set_up_process();
    platform::set_up_console();
    const std::vector<std::string> args = platform::arguments(argc, argv);
    const CommandLine options = parse_command_line(args);

    // "--version" is answered before anything else, wherever it stands.
    if (options.version) {
        std::fputs("duzevuvivovu 0.1.0\n", stdout);
        return 0;
    }

    std::optional<std::filesystem::path> data;
    if (options.data) data = path_from_utf8(*options.data);
    auto data_dir = find_data_dir(data, process_discovery_inputs());
    if (!data_dir) {
        show_error_box(data_dir.error());
        return 2;
    }

    // The manifest, every image with the derived ones, the preloaded sounds,
    // the music library and the module files; then the seed, the
    // generators, the Profile, the starting game flow and the world.
    auto load_world = [&](std::ostream& warnings) -> vexo::Result<GameWorld, LoadError> {
        // The folder listings of the start-up's case-tolerant lookups,
        // shared by the loading and the fonts and dropped with the loading.
        vexo::PathLookup lookup;
        auto loaded = load_game(*data_dir, options.no_music, warnings, &lookup);
        if (!loaded) return vexo::err(loaded.error());
        const uint32_t seed = start_seed(options, std::chrono::system_clock::now());
        GameState state = starting_game_state(options, seed);
        return make_game_world(std::move(loaded).value(), std::move(state), options, warnings, &lookup);
    };

    EngineConfig config;
    config.title = "DuzeVuvivovu";
    config.fixed_step_ns = 28'000'000;

    // The world outlives the window and the engine: the engine stops the
    // audio output and drops every player before the music library can go.
    std::optional<GameWorld> world;
    std::optional<vexo::Result<std::unique_ptr<Platform>, EngineError>> platform;
    bool closed_while_loading = false;
    auto loaded = [&]() -> vexo::Result<GameWorld, LoadError> {
        // Without a display the window does not open (or opens on a driver
        // that shows nothing): it is tried only once the loading is done, as
        // the rest of start-up would be.
        if (!platform::display_available()) return load_world(std::cerr);
        // The window opens on this thread, where its events are read, while
        // the loading runs on others. The loading's lines are held back and
        // written before anything about the window, as when one follows the
        // other.
        std::ostringstream held;
        LoadingEnd end;
        auto loading = std::async(std::launch::async | std::launch::deferred, [&] {
            struct Reached {
                LoadingEnd& end;
                ~Reached() { end.reached(); }
            } reached{end};
            return load_world(held);
        });
        platform.emplace(open_sdl_platform(config));
        // The window answers while the data loads, and sleeps otherwise.
        // Closed meanwhile, it goes at once; the loading still ends and says
        // what it found, and the game does not start. (Without a thread of
        // its own the loading runs in `get`.)
        if (*platform && loading.wait_for(std::chrono::seconds(0)) != std::future_status::deferred &&
            !end.wait(***platform)) {
            closed_while_loading = true;
            platform.reset();
        }
        auto result = loading.get();
        std::cerr << held.str();
        return result;
    }();
    if (!loaded) {
        std::cerr << load_error_line(loaded.error()) << '\n';
        return 101;
    }
    if (closed_while_loading) return 0;
    world.emplace(std::move(loaded).value());
    // Loaded: from here a stop signal closes the window like its close
    // button. Until now it ended the process as it would any other.
    catch_stop_signals();
#if defined(__GLIBC__)
    malloc_trim(0);  // what the loading threads freed goes back to the system
#endif

    if (!platform) platform.emplace(open_sdl_platform(config));
    if (!*platform) {
        std::cerr << "open the window: " << platform->error().detail << '\n';
        return 1;
    }
    {
        GameEngine engine(***platform, config);
        add_game_systems(engine);
        engine.run(*world);
    }
    return 0;
}

}  // namespace finwhirl::app
