/*
 * Builds Sun AU files in memory and saves a set of them as reader seeds. The two sample writers
 * turn samples into bytes and settle the encoding, then hand over to au_file, which lays out the
 * header. Fields set by the caller are written unchecked, so a header may contradict its data.
 */
#include "gendata/au.hpp"

#include <algorithm>

namespace gendata {

uint8_t mulaw_encode(int16_t sample) {
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int pcm = sample;
    const int sign = pcm < 0 ? 0x80 : 0x00;
    if (pcm < 0) pcm = -pcm;
    // The clip caps the biased value at 32767 and the bias makes it at least 132, so its highest
    // set bit lies between bits 14 and 7, the range searched below.
    pcm = std::min(pcm, kClip) + kBias;
    // The segment is the position of the highest set bit above bit 7.
    int exponent = 7;
    for (int mask = 0x4000; (pcm & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    // The four bits below the highest set one. Sample 1000 becomes 1132: exponent 3, mantissa 1,
    // and 0xCE once inverted.
    const int mantissa = (pcm >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

Bytes au_file(const AuHeader& header, const Bytes& data) {
    Bytes out(header.magic.begin(), header.magic.end());
    // A set offset changes this field only; the data still follows the annotation directly.
    put_u32be(out, header.data_offset.value_or(static_cast<uint32_t>(24 + header.annotation.size())));
    put_u32be(out, header.data_size.value_or(static_cast<uint32_t>(data.size())));
    put_u32be(out, header.encoding.value_or(1));
    put_u32be(out, header.sample_rate);
    put_u32be(out, header.channels);
    out.insert(out.end(), header.annotation.begin(), header.annotation.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes au_mulaw(const std::vector<int16_t>& samples, AuHeader header) {
    if (!header.encoding) header.encoding = 1;
    Bytes data;
    data.reserve(samples.size());
    for (int16_t s : samples) data.push_back(mulaw_encode(s));
    return au_file(header, data);
}

Bytes au_pcm16(const std::vector<int16_t>& samples, AuHeader header) {
    // Needed before au_file, whose own fallback of 1 would label these samples mu-law.
    if (!header.encoding) header.encoding = 3;
    Bytes data;
    data.reserve(2 * samples.size());
    for (int16_t s : samples) put_u16be(data, static_cast<uint16_t>(s));
    return au_file(header, data);
}

std::vector<int16_t> tone_samples(size_t count, uint32_t period, int16_t amplitude) {
    period = std::max<uint32_t>(period, 2);
    std::vector<int16_t> out;
    out.reserve(count);
    const int64_t half = period / 2;
    for (size_t k = 0; k < count; ++k) {
        const int64_t phase = static_cast<int64_t>(k % period);
        // Rises from -amplitude to +amplitude over half a period, then falls.
        const int64_t up = phase <= half ? phase : period - phase;
        // With period 16 and amplitude 12000, phases 0, 4, 8 and 12 give -12000, 0, 12000 and 0.
        out.push_back(static_cast<int16_t>(-amplitude + 2 * amplitude * up / std::max<int64_t>(half, 1)));
    }
    return out;
}

void write_au_corpus(const std::filesystem::path& dir) {
    const auto tone = tone_samples(64, 16);
    write_file(dir / "mulaw_mono.au", au_mulaw(tone));
    write_file(dir / "pcm16_stereo.au", au_pcm16(tone, AuHeader{}.with_rate(22050).with_channels(2)));
    write_file(dir / "annotated.au", au_mulaw(tone, AuHeader{}.with_annotation(Bytes{'h', 'i', 0, 0})));
    write_file(dir / "size_unknown.au", au_pcm16(tone, AuHeader{}.with_size(0xFFFFFFFFu)));
    write_file(dir / "size_too_large.au", au_mulaw(tone, AuHeader{}.with_size(100000)));
    // Five bytes make two 16-bit samples and a stray byte.
    write_file(dir / "odd_pcm16.au", au_file(AuHeader{}.with_encoding(3), {1, 2, 3, 4, 5}));
    write_file(dir / "offset_past_end.au", au_mulaw(tone, AuHeader{}.with_offset(5000)));
    // Offset 8 points back inside the 24 header bytes.
    write_file(dir / "offset_small.au", au_mulaw(tone, AuHeader{}.with_offset(8)));
    write_file(dir / "encoding_27.au", au_mulaw(tone, AuHeader{}.with_encoding(27)));
    write_file(dir / "short_header.au", Bytes{'.', 's', 'n', 'd', 0, 0, 0, 24});
    write_file(dir / "not_au.au", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
}

}  // namespace gendata
