/*
 * Builds a tiny four-channel ProTracker module in memory, with one square-wave sample and one
 * pattern. The format has no offsets, so the parts must be appended in exactly this order: title,
 * sample headers, order list, tag, pattern, sample data. The headers take 1084 bytes, the pattern
 * 64 * 4 * 4 = 1024 and the wave 32, 2140 in all.
 */
#include "gendata/module.hpp"

#include <string_view>

namespace gendata {

namespace {

constexpr int kSamples = 31;
constexpr int kChannels = 4;
constexpr int kRows = 64;

// Always appends exactly width bytes: longer text is cut, shorter text is filled with zeros. The
// fields after it depend on that.
void put_text(Bytes& out, std::string_view text, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// One pattern cell: sample number, Amiga period, effect and its parameter.
void put_cell(Bytes& out, int sample, int period, int effect, int param) {
    // The sample number is split over two bytes, its high half here and its low half in the third.
    // Sample 1 with period 428 (0x1AC) and no effect gives 01 AC 10 00.
    out.push_back(static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)));
    out.push_back(static_cast<uint8_t>(period & 0xFF));
    out.push_back(static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)));
    out.push_back(static_cast<uint8_t>(param));
}

}  // namespace

Bytes protracker_module() {
    Bytes wave;
    // Samples are signed bytes, so -100 is stored as 156.
    for (int i = 0; i < 32; ++i) wave.push_back(static_cast<uint8_t>(i < 16 ? 100 : -100));

    Bytes out;
    put_text(out, "gendata tune", 20);
    for (int s = 0; s < kSamples; ++s) {
        put_text(out, s == 0 ? "square" : "", 22);
        bool used = s == 0;
        put_u16be(out, used ? static_cast<uint16_t>(wave.size() / 2) : 0);  // length in words
        out.push_back(0);                                                     // finetune
        out.push_back(used ? 64 : 0);                                         // volume
        put_u16be(out, 0);                                                    // loop start
        put_u16be(out, used ? static_cast<uint16_t>(wave.size() / 2) : 1);    // loop length
    }
    out.push_back(1);    // orders in the song
    out.push_back(127);  // restart byte
    // Each order entry names pattern 0, the single pattern written below.
    for (int i = 0; i < 128; ++i) out.push_back(0);
    put_text(out, "M.K.", 4);

    for (int row = 0; row < kRows; ++row) {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (row == 0 && ch == 0) {
                put_cell(out, 1, 428, 0, 0);
            } else if (row == 0 && ch == 1) {
                // Half the period of the first channel's note, which sounds an octave higher.
                put_cell(out, 1, 214, 0, 0);
            } else if (row == 0 && ch == 3) {
                put_cell(out, 0, 0, 0xF, 6);  // speed 6
            } else {
                put_cell(out, 0, 0, 0, 0);
            }
        }
    }
    out.insert(out.end(), wave.begin(), wave.end());
    return out;
}

}  // namespace gendata
