#pragma once
// Helpers shared by the application's tests: a fresh temporary folder and a pixel reader.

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
