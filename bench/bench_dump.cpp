// Dumps a composed board frame with write_frame_png, as "--dump-frames" does
// for every changed frame, and prints the time per dump and its ratio
// against the game's fixed step of 28 ms: the dump runs on the frame path,
// so it has to stay well inside one step.
//
// The frame is the one present_frame shows for a busy board of a full-size
// generated install (textured images, so the picture does not compress
// unusually well).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "busy_world.hpp"
#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/systems.hpp"
#include "times.hpp"
#include "vexo/image.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double kFixedStepMillis = 28.0;

struct Dump {
    bench::TempInstall install;
    std::vector<uint8_t> frame;
    fs::path folder;

    Dump() {
        bench::BusyWorld busy = bench::busy_world(install.dir / "install");
        finwhirl::app::FakePlatform platform;
        finwhirl::app::EngineCore core(platform, {});
        finwhirl::app::present_frame(busy.world, core.frame());
        const auto shown = core.frame().shown_frame();
        frame.assign(shown.begin(), shown.end());
        folder = install.dir / "frames";
        fs::create_directories(folder);
    }
};

const Dump& dump() {
    static const Dump d;
    return d;
}

// Each dump is a new file, as the game names them by the board's tick; the
// files are removed now and then, untimed.
void BM_write_frame_png(benchmark::State& state) {
    const Dump& d = dump();
    static int32_t number = 0;
    fs::path last;
    for (auto _ : state) {
        if (++number % 128 == 0) {
            state.PauseTiming();
            for (const auto& entry : fs::directory_iterator(d.folder)) fs::remove(entry.path());
            state.ResumeTiming();
        }
        last = d.folder / finwhirl::app::frame_dump_name(number);
        if (!finwhirl::app::write_frame_png(last, d.frame)) {
            state.SkipWithError("the frame was not written");
            return;
        }
    }
    state.counters["png_bytes"] = static_cast<double>(fs::file_size(last));
}
BENCHMARK(BM_write_frame_png)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Dump& d = dump();
    size_t distinct_rows = 0;  // a check that the frame is a picture, not a blank
    constexpr size_t row = finwhirl::app::kLogicalWidth * 4;
    for (size_t y = 1; y < finwhirl::app::kLogicalHeight; ++y) {
        distinct_rows += !std::equal(d.frame.begin() + y * row, d.frame.begin() + (y + 1) * row,
                                     d.frame.begin() + (y - 1) * row);
    }
    // A check that a dump holds the frame: it is read back.
    const fs::path check = d.folder / "check.png";
    bool same = false;
    if (finwhirl::app::write_frame_png(check, d.frame)) {
        if (auto png = vexo::decode_image_file(check)) {
            const auto bytes = vexo::pixel_bytes(*png);
            same = std::equal(bytes.begin(), bytes.end(), d.frame.begin(), d.frame.end());
        }
    }
    std::printf("frame: %zu bytes, %zu of 480 rows differ from the row above; read back from its dump: %s\n",
                d.frame.size(), distinct_rows, same ? "the same" : "DIFFERENT");
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const auto ours = collector.times.find("BM_write_frame_png");
    if (ours != collector.times.end()) {
        const auto& a = ours->second;
        std::printf("write_frame_png %.2f ms CPU, %.2f ms wall; fixed step %.0f ms; "
                    "ratio dump/step %.3f (CPU), %.3f (wall)\n",
                    a.cpu, a.wall, kFixedStepMillis, a.cpu / kFixedStepMillis, a.wall / kFixedStepMillis);
    }
    return 0;
}
