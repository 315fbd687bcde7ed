// The bitmap-font descriptor reader on arbitrary bytes: it must return a
// descriptor or an error, never crash, hang or run out of memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexo/font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    auto result = vexo::parse_font_descriptor(bytes);
    if (!result.ok()) {
        const uint64_t lines =
            static_cast<uint64_t>(std::count(data, data + size, uint8_t{'\n'})) + 1;
        const uint64_t line = result.error().line();
        if (line < 1 || line > lines) __builtin_trap();
        if (vexo::font_error_text(result.error()).rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    for (const vexo::FontLayer& layer : result->layers) {
        if (layer.name.empty()) __builtin_trap();
    }
    return 0;
}
