/*
 * Checks the reading of .au sound files and the writing of WAV files. Test files are built in
 * memory from an AuHeader and data bytes, parse_au_sound turns them into samples, rate and
 * channels or a named error, and build_wav turns such a sound into WAV bytes. The mu-law and
 * 16-bit decoders are also called directly, with mu-law compared against a separately written
 * encoder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "gendata/au.hpp"
#include "vexo/au.hpp"

namespace {

using gendata::au_file;
using gendata::au_mulaw;
using gendata::au_pcm16;
using gendata::AuHeader;
using gendata::Bytes;
using vexo::AuError;
using vexo::build_wav;
using vexo::decode_mulaw;
using vexo::decode_pcm16_be;
using vexo::parse_au_sound;

// Puts four bytes together, lowest first. Each is widened to uint32_t before its shift, because a
// top byte of 0x80 or more would otherwise be shifted into the sign bit of an int. The caller must
// know that b holds at + 4 bytes, so the tests assert the size of the WAV first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
std::string tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

TEST(AuSound, RefusesWhatIsNotAWholeAuFileWithTheNamedError) {
    using K = AuError::Kind;
    Bytes header23 = au_file({}, {});
    // A file without data is just its 24-byte header, so this leaves it one byte short.
    header23.pop_back();
    struct Case {
        const char* name;
        Bytes bytes;
        // The number beside the kind is the refused encoding word, and 0 for the other two kinds.
        AuError want;
    };
    // The cases fix the order of the tests: magic, header length, data offset, encoding. Three
    // bytes of the magic are not yet the magic and give NotAu, while all four alone give
    // Truncated. With 4 data bytes the file is 24 + 4 = 28 bytes long, so an offset of 29 is the
    // first one past its end.
    const Case cases[] = {
        {"empty", {}, {K::NotAu, 0}},
        {"three bytes", {'.', 's', 'n'}, {K::NotAu, 0}},
        {"other magic", au_file(AuHeader{}.with_magic(".snD"), Bytes(8, 0xFF)), {K::NotAu, 0}},
        {"magic alone", {'.', 's', 'n', 'd'}, {K::Truncated, 0}},
        {"23 bytes", header23, {K::Truncated, 0}},
        {"offset one past the end", au_file(AuHeader{}.with_offset(29), Bytes(4, 0xFF)), {K::Truncated, 0}},
        {"offset at 2^32 - 1", au_file(AuHeader{}.with_offset(0xFFFFFFFFu), Bytes(4, 0xFF)), {K::Truncated, 0}},
        // The offset is tested before the encoding.
        {"offset past the end, encoding 27", au_file(AuHeader{}.with_offset(100).with_encoding(27), {}), {K::Truncated, 0}},
        {"8-bit linear", au_file(AuHeader{}.with_encoding(2), Bytes(4, 0)), {K::Encoding, 2}},
        {"encoding 27", au_file(AuHeader{}.with_encoding(27), Bytes(4, 0)), {K::Encoding, 27}},
        {"encoding 0", au_file(AuHeader{}.with_encoding(0), {}), {K::Encoding, 0}},
        {"encoding 2^32 - 1", au_file(AuHeader{}.with_encoding(0xFFFFFFFFu), {}), {K::Encoding, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        const auto r = parse_au_sound(c.bytes);
        // This has to be an ASSERT, since the next line reads an error that a successful result
        // does not hold.
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.want) << c.name;
    }
}

TEST(AuSound, DataOffsetAndSizeAreKeptToTheFile) {
    // Eight mu-law bytes, each decoding to a different sample.
    const Bytes data = {0xFF, 0xF0, 0xCD, 0x80, 0x00, 0x70, 0x4D, 0x7E};
    // The expected samples come from the decoder itself, so this test judges only which bytes are
    // taken. The Mulaw tests check the values.
    const std::vector<int16_t> all = decode_mulaw(data);
    const auto first = [&](size_t n) { return std::vector<int16_t>(all.begin(), all.begin() + n); };
    const Bytes file = au_file({}, data);
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int16_t> want;
    };
    // The size word can shorten the data but not lengthen it: 3 keeps three samples, while 9 stops
    // at the eight bytes there are. Offset 27 starts 27 - 24 = 3 bytes into the data and leaves
    // five samples. An offset equal to the file's length, 32, is valid and gives no samples.
    const Case cases[] = {
        {"size as written", file, all},
        {"size smaller than the data", au_file(AuHeader{}.with_size(3), data), first(3)},
        {"size 0", au_file(AuHeader{}.with_size(0), data), {}},
        {"size not given", au_file(AuHeader{}.with_size(0xFFFFFFFFu), data), all},
        {"size past the end", au_file(AuHeader{}.with_size(9), data), all},
        {"size far past the end", au_file(AuHeader{}.with_size(0xFFFFFFFEu), data), all},
        {"offset at the end", au_file(AuHeader{}.with_offset(32), data), {}},
        {"offset at the end, size given", au_file(AuHeader{}.with_offset(32).with_size(5), data), {}},
        {"annotation skipped", au_file(AuHeader{}.with_annotation(Bytes{'a', 'b', 'c', 0}), data), all},
        {"offset inside the data", au_file(AuHeader{}.with_offset(27), data), {all.begin() + 3, all.end()}},
    };
    for (const Case& c : cases) {
        const auto r = parse_au_sound(c.bytes);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(r->samples, c.want) << c.name;
    }
    // An offset below 24 is used as written: the header's own bytes become
    // samples (here the size, encoding, rate and channel words).
    const Bytes low = au_file(AuHeader{}.with_offset(8).with_size(16), data);
    const auto r = parse_au_sound(low);
    ASSERT_TRUE(r.ok());
    // Offset 8 and size 16 cover bytes 8 to 23, the rest of the header, so none of the real data
    // is decoded.
    EXPECT_EQ(r->samples, decode_mulaw(std::span(low).subspan(8, 16)));
}

TEST(AuSound, SixteenBitDataKeepsSamplesRateAndChannels) {
    // The values include both ends of the range, and 1 and 256, which are each other's byte swap:
    // a reader with the wrong byte order would exchange them.
    const std::vector<int16_t> stereo = {-32768, 32767, 0, -1, 1, 256, -256, 12345};
    const auto r = parse_au_sound(au_pcm16(stereo, AuHeader{}.with_rate(44100).with_channels(2)));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->samples, stereo);  // interleaved as stored
    EXPECT_EQ(r->sample_rate, 44100u);
    EXPECT_EQ(r->channels, 2u);

    // Rate and channel words are copied unchecked.
    const auto odd = parse_au_sound(au_pcm16({5}, AuHeader{}.with_rate(0).with_channels(0xFFFFFFFFu)));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->sample_rate, 0u);
    EXPECT_EQ(odd->channels, 0xFFFFFFFFu);
}

TEST(AuSound, SixteenBitDataDropsAnOddLastByte) {
    const Bytes five = {0x12, 0x34, 0xFE, 0xDC, 0x56};
    const auto whole = parse_au_sound(au_file(AuHeader{}.with_encoding(3), five));
    ASSERT_TRUE(whole.ok());
    // Two whole pairs are read and 0x56 is left over. 0xFEDC needs the cast because it is above
    // 32767 and stands for a negative sample.
    EXPECT_EQ(whole->samples, (std::vector<int16_t>{0x1234, int16_t(0xFEDC)}));
    // An odd size word ends the data early in the same way.
    const auto sized = parse_au_sound(au_file(AuHeader{}.with_size(3).with_encoding(3), five));
    ASSERT_TRUE(sized.ok());
    // A size of 3 leaves one whole pair, and the lone 0xFE is dropped although the file goes on
    // after it.
    EXPECT_EQ(sized->samples, (std::vector<int16_t>{0x1234}));

    EXPECT_EQ(decode_pcm16_be(Bytes{0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01, 0xAB}),
              (std::vector<int16_t>{-32768, 32767, 1}));
}

TEST(Mulaw, ExpandsWithTheG711Bias) {
    // The code is inverted, then split into sign, a 3-bit segment and a 4-bit step. 0xCD inverts
    // to 0x32, segment 3 and step 2: ((2 * 8 + 132) << 3) - 132 = 1052. 0x4D differs only in the
    // sign bit and gives -1052.
    const std::pair<uint8_t, int16_t> known[] = {
        {0xFF, 0}, {0x7F, 0}, {0x80, 32124}, {0x00, -32124}, {0xF0, 120}, {0x70, -120},
        {0xCD, 1052}, {0x4D, -1052}, {0xFE, 8}, {0x8F, 16764},
    };
    for (auto [byte, sample] : known) {
        EXPECT_EQ(decode_mulaw(Bytes{byte}), std::vector<int16_t>{sample}) << std::hex << int(byte);
    }
}

TEST(Mulaw, DecoderInvertsTheStandardEncoder) {
    // Every code but the negative zero 0x7F comes back as itself; the
    // encoder lives in the test-data generator and is written apart.
    Bytes codes(256);
    for (int c = 0; c < 256; ++c) codes[size_t(c)] = uint8_t(c);
    const auto samples = decode_mulaw(codes);
    for (int c = 0; c < 256; ++c) {
        // 0x7F and 0xFF both decode to 0, and the encoder answers 0 with 0xFF, so 0x7F cannot come
        // back as itself.
        const uint8_t want = c == 0x7F ? 0xFF : uint8_t(c);
        EXPECT_EQ(gendata::mulaw_encode(samples[size_t(c)]), want) << std::hex << c;
    }
    // Every 16-bit value (clipped to +-32635) comes back within half a step
    // of its segment: the step is 8 << segment, so the error is at most
    // (|value| + 132) / 32.
    for (int s = -32768; s <= 32767; ++s) {
        const int16_t back = decode_mulaw(Bytes{gendata::mulaw_encode(int16_t(s))})[0];
        const int clipped = std::max(-32635, std::min(32635, s));
        // The bound is multiplied by 32 to stay in whole numbers. For s = 1000 the right side is
        // 1132, so an error of up to 35 passes.
        ASSERT_LE(32 * std::abs(back - clipped), std::abs(clipped) + 132) << s;
        // Small values may decode to 0, which has no sign to compare, so zeros are let through.
        ASSERT_TRUE(s == 0 || back == 0 || (back < 0) == (s < 0)) << s;
    }
}

TEST(Wav, HeaderDescribesTheSamplesThatFollow) {
    // A mono 8000 Hz mu-law file of 1000 data bytes.
    const auto tone = gendata::tone_samples(1000, 40);
    const auto sound = parse_au_sound(au_mulaw(tone));
    ASSERT_TRUE(sound.ok());
    ASSERT_EQ(sound->samples.size(), 1000u);
    const auto wav = build_wav(*sound);
    // The header takes 44 bytes and the 1000 samples two each: 44 + 2000 = 2044. The RIFF size at
    // byte 4 leaves out the first 8 bytes, hence 2036.
    ASSERT_EQ(wav.size(), 2044u);
    EXPECT_EQ(tag(wav, 0), "RIFF");
    EXPECT_EQ(le32(wav, 4), 2036u);
    EXPECT_EQ(tag(wav, 8), "WAVE");
    EXPECT_EQ(tag(wav, 12), "fmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1u);
    EXPECT_EQ(le16(wav, 22), 1u);
    EXPECT_EQ(le32(wav, 24), 8000u);
    // Bytes per second are rate times block align, 8000 * 2.
    EXPECT_EQ(le32(wav, 28), 16000u);
    EXPECT_EQ(le16(wav, 32), 2u);
    EXPECT_EQ(le16(wav, 34), 16u);
    EXPECT_EQ(tag(wav, 36), "data");
    EXPECT_EQ(le32(wav, 40), 2000u);
    for (size_t k = 0; k < 1000; ++k) ASSERT_EQ(int16_t(le16(wav, 44 + 2 * k)), sound->samples[k]) << k;
}

TEST(Wav, ChannelFieldsTakeTheLowBitsAndWrap) {
    struct Case {
        uint32_t rate, channels;
        uint16_t ch_field;
        uint32_t byte_rate;
        uint16_t block_align;
    };
    // The byte rate follows the block align after it is cut to 16 bits: 0x8001 channels give
    // 0x10002, which becomes 2, and 8000 * 2 = 16000. With no channels both fields are 0. The last
    // rate doubles to 0x1FFFFFFFE and loses its top bit.
    const Case cases[] = {
        {44100, 2, 2, 176400, 4},
        {8000, 0, 0, 0, 0},                           // no channels: block align 0
        {8000, 0x10001, 1, 16000, 2},                 // only the low 16 bits count
        {8000, 0x8001, 0x8001, 16000, 2},             // block align 0x10002 keeps its low 16 bits
        {0xFFFFFFFFu, 1, 1, 0xFFFFFFFEu, 2},          // byte rate modulo 2^32
    };
    for (const Case& c : cases) {
        const auto wav = build_wav({{1, -2, 3}, c.rate, c.channels});
        ASSERT_EQ(wav.size(), 50u);
        EXPECT_EQ(le16(wav, 22), c.ch_field) << c.channels;
        EXPECT_EQ(le32(wav, 24), c.rate) << c.channels;
        EXPECT_EQ(le32(wav, 28), c.byte_rate) << c.channels;
        EXPECT_EQ(le16(wav, 32), c.block_align) << c.channels;
        EXPECT_EQ(le32(wav, 40), 6u);
        // The second sample, -2, is 0xFFFE and starts at 44 + 2 = 46, low byte first.
        EXPECT_EQ(wav[46], 0xFE);
        EXPECT_EQ(wav[47], 0xFF);
    }
    const auto empty = build_wav({{}, 8000, 1});
    ASSERT_EQ(empty.size(), 44u);
    // A sound without samples still gets its whole header, and 44 - 8 = 36.
    EXPECT_EQ(le32(empty, 4), 36u);
    EXPECT_EQ(le32(empty, 40), 0u);
}

}  // namespace
