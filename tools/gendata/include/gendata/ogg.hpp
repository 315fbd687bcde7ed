#pragma once
// Ogg Vorbis sounds encoded from samples made in code.

#include <span>

#include "gendata/io.hpp"

namespace gendata {

// Encodes interleaved float samples (-1 to 1) with the given channel count
// and rate into an Ogg Vorbis stream (variable bit rate, quality 0.4).
// Throws std::runtime_error when the encoder refuses the settings.
Bytes encode_ogg_vorbis(std::span<const float> interleaved, int channels, long rate);

}  // namespace gendata
