// Steps a crowded board (fish of every stage, every pet, starcatchers, an
// attack of five alien kinds with missiles and strikes in flight, heaps of
// coins and food, a full particle list) with board_input and board_tick, and
// prints the time per tick and its ratio against the game's fixed step of
// 28 ms, the bound every tick has to stay well inside.
//
// Each round starts again from the same crowded board (its copy is not
// timed) and plays a stretch of ticks with a press now and then, so that the
// figures are those of a tank that stays crowded.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "finwhirl/board.hpp"
#include "times.hpp"
#include "vexo/rand.hpp"

namespace {

using namespace finwhirl;

constexpr int32_t kTicksPerRound = 64;
constexpr double kFixedStepMicros = 28000.0;

uint32_t below(vexo::MersenneTwister& rng, uint32_t n) { return vexo::mt_next_below(rng, n); }

Alien alien_of(int32_t kind, double x, double y) {
    Alien a;
    a.kind = kind;
    a.drag = alien_speed(kind);
    a.health = a.max_health = alien_health(kind);
    a.x = x;
    a.y = y;
    a.arrival = 0;  // arrived; its first bite is still 100 ticks away
    refresh_box(a);
    return a;
}

// The crowded board: built by the public operations where there are some,
// by hand-filled lists where the game makes the entries inside the tick.
Board crowded_board() {
    std::vector<PetId> pets;
    for (PetId id = 0; id < 24; ++id) pets.push_back(id);
    Board b = board_new(vexo::mt_seed(20250101), vexo::mt_seed(77), 2, 5, pets);
    b.money = 5'000'000;
    b.food_quantity = 40;
    b.food_quality = 2;

    vexo::MersenneTwister setup = vexo::mt_seed(4);  // places and looks; not the board's
    for (int i = 0; i < 60; ++i) buy_small_fish(b);
    for (int i = 0; i < 14; ++i) buy_large_fish(b);
    for (int i = 0; i < 6; ++i) b.starcatchers.push_back(starcatcher_new(b.rng_a));

    // Let the fish drop in and the food and coins start to flow.
    for (int t = 0; t < 120; ++t) {
        std::vector<InputEvent> events;
        if (t % 3 == 0) {
            events.push_back(InputEvent{.tag = InputTag::Press,
                                        .x = 40 + static_cast<int32_t>(below(setup, 560)),
                                        .y = 120 + static_cast<int32_t>(below(setup, 240))});
        }
        board_input(b, events);
        board_tick(b);
    }

    // Guppies of every stage, fed well enough to forage without starving.
    for (size_t i = 0; i < b.guppies.size(); ++i) {
        b.guppies[i].stage = static_cast<int32_t>(i % 5);
        b.guppies[i].hunger = 400 + static_cast<int32_t>(below(setup, 400));
    }
    // Some carnivores hunt, the others are sated.
    for (Creature& c : b.carnivores) c.hunger = 300 + static_cast<int32_t>(below(setup, 600));

    for (int i = 0; i < 40; ++i) {
        drop_food(b, 40 + static_cast<int32_t>(below(setup, 560)),
                  100 + static_cast<int32_t>(below(setup, 280)), 0, true);
    }
    for (int i = 0; i < 80; ++i) {
        Coin c;
        c.kind = 1 + static_cast<int32_t>(below(setup, 7));
        c.x = 30 + below(setup, 560);
        c.y = 100 + below(setup, 300);
        c.factor = 1.5;
        refresh_box(c);
        b.coins.push_back(c);
    }

    // An attack under way: five kinds, the food eater not in front.
    const int32_t kinds[] = {1, 2, 3, 5, 4, 1, 3};
    for (int32_t kind : kinds) {
        b.aliens.push_back(alien_of(kind, 20.0 + below(setup, 440), 100.0 + below(setup, 180)));
    }
    b.aliens_present = true;
    b.attack_countdown = 3000;

    // Missiles homing on a dozen fish, strikes at the aliens.
    for (size_t i = 0; i < b.guppies.size() && i < 12; ++i) {
        Creature& fish = b.guppies[i * 3 % b.guppies.size()];
        if (fish.targeted) continue;
        Projectile m;
        m.kind = PROJECTILE_MISSILE;
        m.x = 30 + below(setup, 560);
        m.y = 80 + below(setup, 100);
        m.variant = static_cast<int32_t>(below(setup, 4));
        m.serial = b.next_serial++;
        refresh_box(m);
        fish.targeted = 1;
        fish.target_serial = m.serial;
        b.projectiles.push_back(m);
    }
    for (uint64_t i = 0; i < b.aliens.size(); ++i) {
        Projectile s;
        s.kind = PROJECTILE_STRIKE;
        s.target = i;
        s.x = 30 + below(setup, 560);
        s.y = 380;
        s.vy = -4.0;
        s.drag = 1.0;
        refresh_box(s);
        b.projectiles.push_back(s);
    }

    for (int i = 0; i < 30; ++i) {
        spawn_bubble(b.particles, b.rng_a, 30 + static_cast<int32_t>(below(setup, 560)),
                     100 + static_cast<int32_t>(below(setup, 300)), 1 + static_cast<int32_t>(i % 7));
    }
    for (size_t i = 0; i < 6 && i < b.guppies.size(); ++i) b.corpses.push_back(fish_corpse(b.guppies[i]));
    return b;
}

const Board& crowded() {
    static const Board b = crowded_board();
    return b;
}

// The presses of a round: now and then one into the tank, at fixed places.
const std::vector<std::vector<InputEvent>>& round_events() {
    static const std::vector<std::vector<InputEvent>> events = [] {
        std::vector<std::vector<InputEvent>> e(kTicksPerRound);
        vexo::MersenneTwister where = vexo::mt_seed(9);
        for (int32_t t = 0; t < kTicksPerRound; t += 5) {
            e[static_cast<size_t>(t)].push_back(
                InputEvent{.tag = InputTag::Press,
                           .x = 40 + static_cast<int32_t>(below(where, 560)),
                           .y = 120 + static_cast<int32_t>(below(where, 240))});
        }
        return e;
    }();
    return events;
}

void describe(const char* when, const Board& b) {
    std::printf("%s: %zu guppies, %zu carnivores, %zu pets, %zu swimming pets, %zu starcatchers, "
                "%zu aliens, %zu projectiles, %zu coins, %zu food, %zu particles, %zu corpses\n",
                when, b.guppies.size(), b.carnivores.size(), b.pets.size(), b.swimming_pets.size(),
                b.starcatchers.size(), b.aliens.size(), b.projectiles.size(), b.coins.size(),
                b.food.size(), b.particles.size(), b.corpses.size());
}

void play_round(Board& b) {
    const auto& events = round_events();
    for (int32_t t = 0; t < kTicksPerRound; ++t) {
        board_input(b, events[static_cast<size_t>(t)]);
        board_tick(b);
    }
}

void BM_crowded_tick(benchmark::State& state) {
    const Board& start = crowded();
    for (auto _ : state) {
        state.PauseTiming();
        Board b = start;
        state.ResumeTiming();
        play_round(b);
        benchmark::DoNotOptimize(b.ticks_done);
        benchmark::ClobberMemory();
    }
    state.counters["ticks"] = kTicksPerRound;
}
BENCHMARK(BM_crowded_tick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    describe("crowded board", crowded());
    Board after = crowded();
    play_round(after);
    describe("after a round", after);
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const auto round = collector.times.find("BM_crowded_tick");
    if (round != collector.times.end()) {
        const double tick = round->second.cpu / kTicksPerRound;
        std::printf("crowded tick %.2f us (CPU time, one core), fixed step %.0f us, "
                    "ratio tick/step %.5f\n",
                    tick, kFixedStepMicros, tick / kFixedStepMicros);
    }
    return 0;
}
