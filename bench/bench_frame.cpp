// Runs present_frame on a busy board (the board's draw list with its
// canvases brought up to date, the menus over it, the composed frame and its
// comparison with the frame shown) and prints the time per frame and its
// ratios against the game's fixed step of 28 ms and against the frame budget
// of a 60 Hz display (16.7 ms), the bounds it has to stay well inside.
//
// Two boards a few ticks apart take turns, so that every frame differs from
// the one shown before and is taken over for upload, as in a playing game.
// The parts of the frame are timed on their own as well, for the profile.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "busy_world.hpp"
#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/render/render.hpp"
#include "finwhirl_app/screens/scene.hpp"
#include "finwhirl_app/systems.hpp"
#include "times.hpp"

namespace {

constexpr double kFixedStepMicros = 28000.0;
constexpr double kFrameBudgetMicros = 1e6 / 60.0;

const bench::TempInstall& install() {
    static const bench::TempInstall i;
    return i;
}

struct Presenter {
    bench::BusyWorld busy = bench::busy_world(install().dir / "install");
    finwhirl::app::FakePlatform platform;
    finwhirl::app::EngineCore core{platform, {}};
};

void BM_present_frame(benchmark::State& state) {
    Presenter p;
    size_t changed = 0;
    for (auto _ : state) {
        p.busy.swap_boards();
        finwhirl::app::present_frame(p.busy.world, p.core.frame());
        changed += p.core.frame().shown_frame()[0] != 1;  // keeps the frame observed
    }
    benchmark::DoNotOptimize(changed);
}
BENCHMARK(BM_present_frame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The parts: the draw list with the overlays, and the composition alone.
void BM_build_scene(benchmark::State& state) {
    Presenter p;
    finwhirl::app::GameWorld& w = p.busy.world;
    const finwhirl::IPoint point{w.cursor.x, w.cursor.y};
    for (auto _ : state) {
        p.busy.swap_boards();
        finwhirl::app::DrawList list = finwhirl::app::build_scene(w.state.flow, point, false, w.fonts, w.images);
        benchmark::DoNotOptimize(list.sprites.data());
    }
}
BENCHMARK(BM_build_scene)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_compose_frame(benchmark::State& state) {
    Presenter p;
    finwhirl::app::GameWorld& w = p.busy.world;
    const finwhirl::IPoint point{w.cursor.x, w.cursor.y};
    const finwhirl::app::DrawList list = finwhirl::app::build_scene(w.state.flow, point, false, w.fonts, w.images);
    for (auto _ : state) {
        const vexo::PixelImage frame = finwhirl::app::compose_frame(list, w.sheets);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["sprites"] = static_cast<double>(list.sprites.size());
    state.counters["canvases"] = static_cast<double>(list.bitmaps.size());
}
BENCHMARK(BM_compose_frame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const auto ours = collector.times.find("BM_present_frame");
    if (ours != collector.times.end()) {
        const auto& a = ours->second;
        std::printf("present_frame %.0f us CPU, %.0f us wall; "
                    "ratio frame/step (28 ms) %.3f, ratio frame/60 Hz budget (16.7 ms) %.3f (CPU time)\n",
                    a.cpu, a.wall, a.cpu / kFixedStepMicros, a.cpu / kFrameBudgetMicros);
    }
    return 0;
}
