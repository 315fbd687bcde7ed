/*
 * Reads big-endian AU sounds into 16-bit samples and writes such samples out as a little-endian
 * PCM WAV image in memory. parse_au_sound checks the header, cuts out the data and hands it to the
 * decoder its encoding word selects; build_wav takes the resulting AuSound and puts a 44-byte
 * header before the samples. The functions share no state, and the byte order is handled by
 * shifts, so the host's own order does not matter.
 */
#include "vexo/au.hpp"

namespace vexo {

namespace {

uint32_t read_u32be(std::span<const uint8_t> b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

void put_u16le(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32le(std::vector<uint8_t>& out, uint32_t v) {
    put_u16le(out, static_cast<uint16_t>(v));
    put_u16le(out, static_cast<uint16_t>(v >> 16));
}

// The array type admits only four-character literals; their closing zero is not written.
void put_tag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(tag[k]));
}

constexpr uint32_t kMulaw = 1;
constexpr uint32_t kLinear16 = 3;
constexpr uint32_t kSizeUnknown = 0xFFFFFFFFu;

}  // namespace

Result<AuSound, AuError> parse_au_sound(std::span<const uint8_t> bytes) {
    const uint64_t len = bytes.size();
    if (len < 4 || bytes[0] != '.' || bytes[1] != 's' || bytes[2] != 'n' || bytes[3] != 'd') {
        return err(AuError{AuError::Kind::NotAu, 0});
    }
    // The header is six 32-bit words, so the fixed reads up to byte 23 need this length.
    if (len < 24) return err(AuError{AuError::Kind::Truncated, 0});

    const uint64_t offset = read_u32be(bytes, 4);
    // Must precede the subtraction, which is unsigned and would wrap. An offset equal to the
    // length passes and gives an empty sound.
    if (offset > len) return err(AuError{AuError::Kind::Truncated, 0});
    const uint64_t available = len - offset;
    const uint32_t size_word = read_u32be(bytes, 8);
    // A size that is not given, or that claims more than the file holds,
    // means everything after the offset.
    const uint64_t size = (size_word != kSizeUnknown && size_word < available) ? size_word : available;
    const auto data = bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));

    const uint32_t encoding = read_u32be(bytes, 12);
    AuSound sound;
    if (encoding == kMulaw) {
        sound.samples = decode_mulaw(data);
    } else if (encoding == kLinear16) {
        sound.samples = decode_pcm16_be(data);  // an odd last byte is ignored
    } else {
        return err(AuError{AuError::Kind::Encoding, encoding});
    }
    sound.sample_rate = read_u32be(bytes, 16);
    sound.channels = read_u32be(bytes, 20);
    return sound;
}

std::vector<uint8_t> build_wav(const AuSound& sound) {
    const size_t n = sound.samples.size();
    const uint32_t data_bytes = static_cast<uint32_t>(2 * n);  // modulo 2^32, as the header holds it
    const uint16_t channels = static_cast<uint16_t>(sound.channels);
    const uint16_t block_align = static_cast<uint16_t>(channels * 2u);

    std::vector<uint8_t> out;
    out.reserve(44 + 2 * n);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, hence 36 plus
    // the data.
    put_u32le(out, data_bytes + 36u);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32le(out, 16);
    put_u16le(out, 1);
    put_u16le(out, channels);
    put_u32le(out, sound.sample_rate);
    // Bytes per second: 44100 Hz in stereo has a block of 4 bytes, giving 176400.
    put_u32le(out, sound.sample_rate * block_align);
    put_u16le(out, block_align);
    put_u16le(out, 16);
    put_tag(out, "data");
    put_u32le(out, data_bytes);
    for (int16_t s : sound.samples) put_u16le(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<int16_t> decode_mulaw(std::span<const uint8_t> bytes) {
    std::vector<int16_t> out;
    out.reserve(bytes.size());
    for (uint8_t c : bytes) {
        // Mu-law bytes are stored inverted, so the fields are read from the complement, while the
        // sign test below uses the original byte.
        const uint32_t u = static_cast<uint8_t>(~c);
        const uint32_t exponent = (u >> 4) & 0x07u;
        const uint32_t mantissa = u & 0x0Fu;
        // The bias of 132 is added before the shift and taken off after it. Byte 0x00 gives
        // exponent 7 and mantissa 15, so (120 + 132) << 7 = 32256 and the sample is -32124; 0xFF
        // gives 0.
        const int32_t t = static_cast<int32_t>(((mantissa << 3) + 132u) << exponent);
        out.push_back(static_cast<int16_t>((c & 0x80u) ? t - 132 : 132 - t));
    }
    return out;
}

std::vector<int16_t> decode_pcm16_be(std::span<const uint8_t> bytes) {
    std::vector<int16_t> out;
    out.reserve(bytes.size() / 2);
    // Comparing k + 1 rather than size - 1 keeps empty input from wrapping the unsigned bound.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        out.push_back(static_cast<int16_t>(static_cast<uint16_t>((bytes[k] << 8) | bytes[k + 1])));
    }
    return out;
}

}  // namespace vexo
