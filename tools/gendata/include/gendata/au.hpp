#pragma once
// Sun AU sound files for the tests, the fuzz corpus and the synthetic
// install: mu-law or 16-bit linear, with every header field settable so that
// tests can make broken headers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gendata/io.hpp"

namespace gendata {

// The header of an AU file. Fields left unset take the value that matches
// the data: the offset 24 plus the annotation's length, the data's size, and
// the encoding of the writer (1 for au_mulaw and au_file, 3 for au_pcm16).
struct AuHeader {
    std::string magic = ".snd";  // written as is (any length)
    std::optional<uint32_t> data_offset;
    std::optional<uint32_t> data_size;
    std::optional<uint32_t> encoding;
    uint32_t sample_rate = 8000;
    uint32_t channels = 1;
    Bytes annotation;  // between the 24 header bytes and the data

    // Copies with one field changed, for building headers in one expression:
    // AuHeader{}.with_offset(100).with_encoding(27).
    AuHeader with_magic(std::string v) const { auto h = *this; h.magic = std::move(v); return h; }
    AuHeader with_offset(uint32_t v) const { auto h = *this; h.data_offset = v; return h; }
    AuHeader with_size(uint32_t v) const { auto h = *this; h.data_size = v; return h; }
    AuHeader with_encoding(uint32_t v) const { auto h = *this; h.encoding = v; return h; }
    AuHeader with_rate(uint32_t v) const { auto h = *this; h.sample_rate = v; return h; }
    AuHeader with_channels(uint32_t v) const { auto h = *this; h.channels = v; return h; }
    AuHeader with_annotation(Bytes v) const { auto h = *this; h.annotation = std::move(v); return h; }
};

// The standard G.711 mu-law encoder (bias 0x84, clip 32635).
uint8_t mulaw_encode(int16_t sample);

// Header, annotation and the data bytes as given.
Bytes au_file(const AuHeader& header, const Bytes& data);

// A mu-law file of the samples. An encoding set in the header is written
// instead of 1, so a test can mislabel the data.
Bytes au_mulaw(const std::vector<int16_t>& samples, AuHeader header = {});

// A 16-bit linear file (big-endian samples); the encoding is 3 unless set.
Bytes au_pcm16(const std::vector<int16_t>& samples, AuHeader header = {});

// count samples of a triangle wave between -amplitude and +amplitude with
// the given period in samples (at least 2): a short audible tone.
std::vector<int16_t> tone_samples(size_t count, uint32_t period, int16_t amplitude = 12000);

// The seed corpus of the AU reader: a few valid and broken files.
void write_au_corpus(const std::filesystem::path& dir);

}  // namespace gendata
