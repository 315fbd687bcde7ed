// Image decoding on arbitrary bytes: through the GIF reader (a *.gif name)
// and through recognition by content (any other name).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vexo/image.hpp"

namespace {

// A folder of this process for the input files, removed at exit.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() : path(std::filesystem::temp_directory_path() / ("fuzz_image." + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void write_bytes(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path;
    for (const char* name : {"input.gif", "input.img"}) {
        const auto path = dir / name;
        write_bytes(path, data, size);
        auto r = vexo::decode_image_file(path);
        if (r.ok()) {
            const vexo::PixelImage& img = *r;
            if (img.pixels.size() != static_cast<size_t>(img.width) * img.height) std::abort();
        } else if (r.error().kind != vexo::ImageError::Kind::Decode) {
            std::abort();
        }
    }
    return 0;
}
