// The AU reader on arbitrary bytes: it must answer with an error or with
// samples that fit the input, and the WAV built from them must hold exactly
// 44 header bytes and two bytes per sample.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexo/au.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto sound = vexo::parse_au_sound(std::span<const uint8_t>(data, size));
    if (!sound.ok()) return 0;
    const size_t n = sound->samples.size();
    if (n > size) __builtin_trap();
    const auto wav = vexo::build_wav(*sound);
    if (wav.size() != 44 + 2 * n) __builtin_trap();
    return 0;
}
