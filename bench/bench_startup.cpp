// Loads a full-size generated install (hundreds of images, JPEGs with mask
// files, PNGs and GIFs, and the sounds) through the start-up loading, and
// measures it against two references on the same files in the same run:
//
// - the peer: the same decoders on all cores, every image file of the
//   install decoded with decode_image_file by as many threads as the
//   start-up loading uses, taking the files in turn, with nothing else to do
//   (no order, no budget, no masks merged, no bank);
// - the bound: the same decoders on one thread, one file after another.
//
// The start-up loading adds the manifest, the lookups ignoring case, the
// mask merges, the derived images, the sounds and the manifest order of its
// results on top of the decoders. It prints the wall time of each and the
// ratio of the loading to the peer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "finwhirl_app/startup/loading.hpp"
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

// One start-up loading; its bank's images and decoded bytes, or nothing
// with the error line.
struct Loaded {
    size_t images = 0;
    uint64_t bytes = 0;
    std::string error;
};

Loaded load_once(const Install& in) {
    std::ostringstream warnings;
    auto game = finwhirl::app::load_game(in.dir, /*no_music=*/true, warnings);
    if (!game) return {0, 0, finwhirl::app::load_error_line(game.error())};
    Loaded out;
    out.images = game->images.image_map.size();
    for (const auto& [id, image] : game->images.image_map) out.bytes += finwhirl::app::ImageBudget::bytes_of(*image);
    return out;
}

// The peer: every image file decoded by `threads` threads taking the files
// in turn. False when a file does not decode.
bool decode_on_all_cores(const Install& in, unsigned threads) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t i = next++; i < in.image_files.size(); i = next++) {
            auto image = vexo::decode_image_file(in.image_files[i]);
            if (!image) failed = true;
            else benchmark::DoNotOptimize(image->pixels.data());
        }
    };
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    pool.clear();
    return !failed;
}

void BM_startup_loading(benchmark::State& state) {
    Loaded last;
    for (auto _ : state) {
        last = load_once(install());
        if (!last.error.empty()) {
            state.SkipWithError(last.error.c_str());
            return;
        }
    }
    state.counters["images"] = static_cast<double>(last.images);
    state.counters["decoded_MB"] = static_cast<double>(last.bytes) / 1e6;
    state.counters["threads"] = finwhirl::app::decoding_threads();
}
BENCHMARK(BM_startup_loading)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_decoders_on_all_cores(benchmark::State& state) {
    const unsigned threads = finwhirl::app::decoding_threads();
    for (auto _ : state) {
        if (!decode_on_all_cores(install(), threads)) {
            state.SkipWithError("an image file does not decode");
            return;
        }
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_decoders_on_all_cores)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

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
        std::printf("start-up loading %.1f ms wall, decoders alone on one thread %.1f ms wall, ratio %.3f\n",
                    ours->second.wall, bound->second.wall, ours->second.wall / bound->second.wall);
    }

    // The ratio against the peer from rounds in which the two take turns,
    // so that both meet the same load of a shared machine.
    constexpr int kRounds = 15;
    const unsigned threads = finwhirl::app::decoding_threads();
    std::vector<double> loading_ms, peer_ms;
    using Clock = std::chrono::steady_clock;
    auto ms_since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
    for (int round = 0; round < kRounds; ++round) {
        auto t = Clock::now();
        if (!load_once(install()).error.empty()) return 1;
        loading_ms.push_back(ms_since(t));
        t = Clock::now();
        if (!decode_on_all_cores(install(), threads)) return 1;
        peer_ms.push_back(ms_since(t));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("start-up loading %.1f ms, the same decoders on all cores %.1f ms (wall time, %u threads, "
                "median of %d interleaved rounds), ratio loading/peer %.3f (goal at most 1.3)\n",
                median(loading_ms), median(peer_ms), threads, kRounds, median(loading_ms) / median(peer_ms));
    return 0;
}
