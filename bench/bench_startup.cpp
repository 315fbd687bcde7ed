// Loads a full-size generated install (hundreds of images, JPEGs with mask
// files, PNGs and GIFs, and the sounds) through the start-up loading, and, as
// the bound, decodes every image file of the same install with
// decode_image_file alone; then prints both times and their ratio.
//
// The bound is what the image decoders need for the same files: the
// start-up loading adds the manifest, the lookups ignoring case, the mask
// merges, the derived images and the sounds on top of it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "finwhirl_app/loading.hpp"
#include "gendata/install.hpp"
#include "times.hpp"
#include "vexo/image.hpp"

namespace {

namespace fs = std::filesystem;

struct Install {
    fs::path dir;
    std::vector<fs::path> image_files;  // every colour and mask file

    Install() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("duze-bench-startup-" + std::to_string(rd()));
        gendata::InstallOptions options;
        options.full_size = true;
        gendata::write_install(dir, options);
        for (const gendata::InstallImage& image : gendata::install_images(options)) {
            if (!image.file.empty()) image_files.push_back(dir / image.file);
            if (!image.mask_file.empty()) image_files.push_back(dir / image.mask_file);
        }
    }
    ~Install() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Install& install() {
    static const Install i;
    return i;
}

void BM_startup_loading(benchmark::State& state) {
    const Install& in = install();
    std::ostringstream warnings;
    size_t images = 0;
    for (auto _ : state) {
        auto game = finwhirl::app::load_game(in.dir, /*no_music=*/true, warnings);
        if (!game) {
            state.SkipWithError(finwhirl::app::load_error_line(game.error()).c_str());
            return;
        }
        images = game->images.image_map.size();
        benchmark::DoNotOptimize(game->images.image_map.size());
    }
    state.counters["images"] = static_cast<double>(images);
}
BENCHMARK(BM_startup_loading)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_decoders_alone(benchmark::State& state) {
    const Install& in = install();
    for (auto _ : state) {
        for (const fs::path& file : in.image_files) {
            auto image = vexo::decode_image_file(file);
            if (!image) {
                state.SkipWithError(vexo::image_error_text(image.error()).c_str());
                return;
            }
            benchmark::DoNotOptimize(image->pixels.data());
        }
    }
    state.counters["files"] = static_cast<double>(in.image_files.size());
}
BENCHMARK(BM_decoders_alone)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("install: %zu image files\n", install().image_files.size());
    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const auto ours = collector.times.find("BM_startup_loading");
    const auto bound = collector.times.find("BM_decoders_alone");
    if (ours != collector.times.end() && bound != collector.times.end()) {
        const auto& a = ours->second;
        const auto& b = bound->second;
        std::printf("start-up loading %.1f ms, decoders alone %.1f ms (CPU time, one thread), "
                    "ratio loading/decoders %.3f\n",
                    a.cpu, b.cpu, a.cpu / b.cpu);
        std::printf("start-up loading %.1f ms, decoders alone %.1f ms (wall time), "
                    "ratio loading/decoders %.3f\n",
                    a.wall, b.wall, a.wall / b.wall);
    }
    return 0;
}
