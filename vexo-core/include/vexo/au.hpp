#pragma once
// Sun AU sounds (8-bit mu-law or 16-bit linear) read into 16-bit samples, and
// those samples written as a 16-bit PCM WAV file in memory.

#include <cstdint>
#include <span>
#include <vector>

#include "vexo/result.hpp"

namespace vexo {

struct AuSound {
    std::vector<int16_t> samples;  // interleaved as stored
    uint32_t sample_rate = 0;
    uint32_t channels = 0;

    bool operator==(const AuSound&) const = default;
};

struct AuError {
    enum class Kind : uint8_t {
        NotAu,      // fewer than 4 bytes, or no ".snd" magic
        Truncated,  // fewer than 24 bytes, or the data offset lies past the end
        Encoding,   // an encoding other than 1 (mu-law) and 3 (16-bit linear)
    };
    Kind kind = Kind::NotAu;
    uint32_t encoding = 0;  // the file's encoding number, for Encoding

    bool operator==(const AuError&) const = default;
};

// Reads an AU file. The header's data offset and size are not trusted: the
// samples never reach past the end of the bytes.
Result<AuSound, AuError> parse_au_sound(std::span<const uint8_t> bytes);

// A complete WAV file: 44 header bytes, then 2 bytes per sample.
std::vector<uint8_t> build_wav(const AuSound& sound);

// G.711 mu-law expansion: one sample per byte.
std::vector<int16_t> decode_mulaw(std::span<const uint8_t> bytes);

// Big-endian signed 16-bit samples, one per byte pair; an odd last byte is
// ignored.
std::vector<int16_t> decode_pcm16_be(std::span<const uint8_t> bytes);

}  // namespace vexo
