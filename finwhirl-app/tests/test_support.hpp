#pragma once
// Helpers shared by the application's tests: a fresh temporary folder, a pixel
// reader, and the real module-music library or the test's end.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "vexo/image.hpp"

namespace test_support {

// A fresh folder under the system's temporary folder, named with random
// numbers, removed with everything in it at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("duze-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// The pixel at (x, y), checked against the image's bounds.
inline vexo::Pixel at(const vexo::PixelImage& img, int64_t x, int64_t y) {
    return img.pixels.at(static_cast<size_t>(y) * img.width + static_cast<size_t>(x));
}

}  // namespace test_support

// Ends the running test when the real module-music library did not load
// (`loaded`: the result of vexo::load_openmpt): a failure where the build
// says that the library is there (DUZE_REQUIRE_MUSIC_LIBRARY 1: installed by
// the set-up, or built beside the Windows test programs), a skip elsewhere.
#define DUZE_NEED_MUSIC_LIBRARY(loaded)                                                 \
    do {                                                                                \
        if (!(loaded).ok()) {                                                           \
            const std::string why_ = vexo::music_error_text((loaded).error());          \
            if (DUZE_REQUIRE_MUSIC_LIBRARY) {                                           \
                FAIL() << "the module-music library did not load: " << why_;            \
            }                                                                           \
            GTEST_SKIP() << "no module-music library here: " << why_;                   \
        }                                                                               \
    } while (0)
