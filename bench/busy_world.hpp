#pragma once
// The world of a busy board for the frame benchmarks: a full-size generated
// install loaded and made into the game's world as the program does it,
// started at tank 1 level 4 with money to spend, then crowded: dozens of
// fish of every stage with their shadows, starcatchers, food, heaps of
// coins, arrived aliens with missiles and strikes in flight, bubbles and
// corpses, the shop bar with its labels and the hint line.
//
// Two boards a few ticks apart are kept, so that a benchmark can show
// frames that differ from the one shown before, as a playing game does.

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "finwhirl/alien.hpp"
#include "finwhirl/board.hpp"
#include "finwhirl/items.hpp"
#include "finwhirl/starcatcher.hpp"
#include "finwhirl_app/startup/cmdline.hpp"
#include "finwhirl_app/duzevuvivovu.hpp"
#include "finwhirl_app/startup/loading.hpp"
#include "finwhirl_app/systems.hpp"
#include "gendata/install.hpp"
#include "vexo/rand.hpp"

namespace bench {

namespace fs = std::filesystem;

// A generated full-size install in a temporary folder, removed at the end.
struct TempInstall {
    fs::path dir;

    TempInstall() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("duze-bench-frame-" + std::to_string(rd()));
        gendata::InstallOptions options;
        options.full_size = true;
        gendata::write_install(dir / "install", options);
    }
    ~TempInstall() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;
};

inline uint32_t below(vexo::MersenneTwister& rng, uint32_t n) { return vexo::mt_next_below(rng, n); }

inline finwhirl::Alien arrived_alien(int32_t kind, double x, double y) {
    finwhirl::Alien a;
    a.kind = kind;
    a.drag = finwhirl::alien_speed(kind);
    a.health = a.max_health = finwhirl::alien_health(kind);
    a.x = x;
    a.y = y;
    a.arrival = 0;
    finwhirl::refresh_box(a);
    return a;
}

inline void press_now_and_then(finwhirl::Board& b, vexo::MersenneTwister& setup, int32_t ticks) {
    using finwhirl::InputEvent;
    using finwhirl::InputTag;
    for (int32_t t = 0; t < ticks; ++t) {
        std::vector<InputEvent> events;
        if (t % 3 == 0) {
            events.push_back(InputEvent{.tag = InputTag::Press,
                                        .x = 40 + static_cast<int32_t>(below(setup, 560)),
                                        .y = 120 + static_cast<int32_t>(below(setup, 240))});
        }
        finwhirl::board_input(b, events);
        finwhirl::board_tick(b);
    }
}

// Crowds a board just started by the game.
inline void crowd(finwhirl::Board& b) {
    using namespace finwhirl;
    vexo::MersenneTwister setup = vexo::mt_seed(4);  // places and looks; not the board's
    b.money = 5'000'000;
    // Every item of the bar revealed, with its price label.
    for (int i = 0; i < SHOP_ITEMS; ++i) {
        if (b.shop_bar.bar_slot[static_cast<ShopItem>(i)]) b.shop_bar.shown[static_cast<ShopItem>(i)] = true;
    }
    for (int i = 0; i < 40; ++i) buy_small_fish(b);
    for (int i = 0; i < 8; ++i) buy_large_fish(b);
    for (int i = 0; i < 3; ++i) b.starcatchers.push_back(starcatcher_new(b.rng_a));
    press_now_and_then(b, setup, 120);

    for (size_t i = 0; i < b.guppies.size(); ++i) {
        b.guppies[i].stage = static_cast<int32_t>(i % 5);
        b.guppies[i].hunger = 250 + static_cast<int32_t>(below(setup, 500));
    }
    for (int i = 0; i < 20; ++i) {
        drop_food(b, 40 + static_cast<int32_t>(below(setup, 560)), 100 + static_cast<int32_t>(below(setup, 280)),
                  0, true);
    }
    for (int i = 0; i < 40; ++i) {
        Coin c;
        c.kind = 1 + static_cast<int32_t>(below(setup, 5));
        c.x = 30 + below(setup, 560);
        c.y = 100 + below(setup, 300);
        c.frame = static_cast<int32_t>(below(setup, 10));
        c.factor = 1.5;
        refresh_box(c);
        b.coins.push_back(c);
    }
    const int32_t kinds[] = {1, 2, 5};
    for (int32_t kind : kinds) {
        b.aliens.push_back(arrived_alien(kind, 20.0 + below(setup, 440), 100.0 + below(setup, 180)));
    }
    b.aliens_present = true;
    for (size_t i = 0; i < 6 && i < b.guppies.size(); ++i) {
        Creature& fish = b.guppies[i * 5 % b.guppies.size()];
        if (fish.targeted) continue;
        Projectile m;
        m.kind = PROJECTILE_MISSILE;
        m.x = 30 + below(setup, 560);
        m.y = 80 + below(setup, 100);
        m.serial = b.next_serial++;
        refresh_box(m);
        fish.targeted = 1;
        fish.target_serial = m.serial;
        b.projectiles.push_back(m);
    }
    for (int i = 0; i < 20; ++i) {
        spawn_bubble(b.particles, b.rng_a, 30 + static_cast<int32_t>(below(setup, 560)),
                     100 + static_cast<int32_t>(below(setup, 300)), 1 + i % 7);
    }
    for (size_t i = 0; i < 4 && i < b.guppies.size(); ++i) b.corpses.push_back(fish_corpse(b.guppies[i]));
}

// The world and the second board.
struct BusyWorld {
    finwhirl::app::GameWorld world;
    finwhirl::Board other;  // a few ticks on

    finwhirl::Board& board() { return std::get<finwhirl::Board>(world.state.flow.screen); }
    // Shows the other board from now on.
    void swap_boards() { std::swap(board(), other); }
};

// Loads the install into a world as the program does, with the busy board.
// `dump_dir` is the "--dump-frames" folder, when frames are to be dumped.
inline BusyWorld busy_world(const fs::path& install, const std::string& dump_dir = {}) {
    using namespace finwhirl::app;
    std::vector<std::string> args = {"duzevuvivovu", "--level", "4", "--finish"};
    if (!dump_dir.empty()) {
        args.push_back("--dump-frames");
        args.push_back(dump_dir);
    }
    const CommandLine options = parse_command_line(args);
    std::ostringstream warnings;
    auto loaded = load_game(install, /*no_music=*/true, warnings);
    if (!loaded) throw std::runtime_error(load_error_line(loaded.error()));
    BusyWorld busy{make_game_world(std::move(loaded).value(), starting_game_state(options, 5), options, warnings),
                   {}};
    if (busy.world.state.flow.mode != finwhirl::FlowMode::Playing) throw std::runtime_error("no board");
    finwhirl::Board& b = busy.board();
    crowd(b);
    busy.other = b;
    vexo::MersenneTwister setup = vexo::mt_seed(11);
    press_now_and_then(busy.other, setup, 3);
    // The pointer over the tank.
    busy.world.cursor.inside = 1;
    busy.world.cursor.x = 300;
    busy.world.cursor.y = 250;
    return busy;
}

}  // namespace bench
