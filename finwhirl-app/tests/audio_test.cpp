/*
 * Feeds sounds built in memory through the audio code and checks them at each stage: parse_wav and
 * decode_ogg turn file bytes into 16-bit PcmData, to_device_sound turns that into stereo floats at
 * 44100 Hz, decode_sound covers both steps, and Mixer sums what is playing into a buffer. The
 * helpers assemble WAV files chunk by chunk, so a test can spoil one field and leave the rest
 * valid. Most mixer tests call fill themselves in place of an audio thread, which makes the frame
 * count of a pull exact. Two interleaved floats, left then right, make one frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>

#include "finwhirl_app/platform/audio.hpp"
#include "gendata/io.hpp"
#include "gendata/ogg.hpp"
#include "gendata/scoped_env.hpp"
#include "vexo/au.hpp"

namespace {

using namespace finwhirl::app;
using gendata::Bytes;
using gendata::put_u16le;
using gendata::put_u32le;

void put_tag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The declared size is separate from the body so that a header can lie about its length. The pad
// byte follows the real body size, not the declared one: three bytes of body are followed by one
// zero, whatever the header claims.
void put_chunk(Bytes& out, const char* tag, const Bytes& body, uint32_t declared) {
    put_tag(out, tag);
    put_u32le(out, declared);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}
void put_chunk(Bytes& out, const char* tag, const Bytes& body) {
    put_chunk(out, tag, body, static_cast<uint32_t>(body.size()));
}

// Builds the 16-byte form of the body, with bits as the last field. The block align is passed in
// rather than computed from channels and bits, so that a test can make the two disagree.
Bytes fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t block_align) {
    Bytes b;
    put_u16le(b, tag);
    put_u16le(b, channels);
    put_u32le(b, rate);
    put_u32le(b, rate * block_align);
    put_u16le(b, block_align);
    put_u16le(b, bits);
    return b;
}
Bytes pcm_fmt(uint16_t channels, uint32_t rate) { return fmt_body(1, channels, rate, 16, channels * 2); }

Bytes samples_body(const std::vector<int16_t>& s) {
    Bytes b;
    for (int16_t v : s) put_u16le(b, static_cast<uint16_t>(v));
    return b;
}

Bytes riff(const Bytes& chunks) {
    Bytes out;
    put_tag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field itself but counts the four bytes of
    // "WAVE", hence the 4.
    put_u32le(out, static_cast<uint32_t>(chunks.size() + 4));
    put_tag(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes wav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& s) {
    Bytes chunks;
    put_chunk(chunks, "fmt ", pcm_fmt(channels, rate));
    put_chunk(chunks, "data", samples_body(s));
    return riff(chunks);
}

// Wraps samples that are already interleaved stereo at the device rate; nothing is converted, so
// the mixer tests know the exact values that go in.
SoundRef sound_of(std::vector<float> stereo) {
    auto s = std::make_shared<Sound>();
    s->samples = std::move(stereo);
    return s;
}

// ---------------------------------------------------------------- WAV

TEST(Wav, ReadsPcmAtItsOwnRateAndChannels) {
    auto mono = parse_wav(wav(1, 22050, {0, 1000, -32768, 32767}));
    ASSERT_TRUE(mono.ok());
    EXPECT_EQ(mono->rate, 22050u);
    EXPECT_EQ(mono->channels, 1u);
    EXPECT_EQ(mono->samples, (std::vector<int16_t>{0, 1000, -32768, 32767}));

    // The sample vector counts single values, not frames: two stereo frames give a size of 4.
    auto stereo = parse_wav(wav(2, 8000, {1, -1, 2, -2}));
    ASSERT_TRUE(stereo.ok());
    EXPECT_EQ(stereo->channels, 2u);
    EXPECT_EQ(stereo->samples.size(), 4u);
}

TEST(Wav, ToleratesTheLayoutsFoundInTheWild) {
    const std::vector<int16_t> s = {10, 20, 30};
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int16_t> expected;
    };
    std::vector<Case> cases;
    {
        // An odd-sized chunk before "fmt " is padded to an even length.
        Bytes c;
        put_chunk(c, "LIST", Bytes{1, 2, 3});
        put_chunk(c, "fmt ", pcm_fmt(1, 44100));
        put_chunk(c, "data", samples_body(s));
        cases.push_back({"odd chunk with pad byte", riff(c), s});
    }
    {
        Bytes c;
        put_chunk(c, "data", samples_body(s));
        put_chunk(c, "fmt ", pcm_fmt(1, 44100));
        cases.push_back({"data before fmt", riff(c), s});
    }
    {
        // A data chunk that claims more than is there keeps the whole frames
        // that are (the last byte of the odd tail is dropped).
        Bytes c;
        put_chunk(c, "fmt ", pcm_fmt(1, 44100));
        Bytes body = samples_body(s);
        body.push_back(0x7F);
        // Written by hand because put_chunk would pad the 7-byte body to 8, and the stray 0x7F
        // with its zero would then read as a fourth sample, 127.
        put_tag(c, "data");
        put_u32le(c, 1000);
        c.insert(c.end(), body.begin(), body.end());
        cases.push_back({"data cut short", riff(c), s});
    }
    {
        Bytes c;
        put_chunk(c, "fmt ", pcm_fmt(1, 44100));
        // The largest 32-bit size over a 6-byte body: the reader has to limit it to the bytes
        // present, and must not add it to a 32-bit offset, where it would wrap.
        put_chunk(c, "data", samples_body(s), 0xFFFFFFFFu);
        cases.push_back({"streamed data size", riff(c), s});
    }
    {
        // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
        Bytes f = fmt_body(0xFFFE, 1, 44100, 16, 2);
        // The extension size counts the bytes that follow it: 2 for the valid bits, 4 for the
        // channel mask and 16 for the sub-format GUID, of which the first two hold the PCM tag 1
        // and guid_tail the other 14.
        put_u16le(f, 22);
        put_u16le(f, 16);
        put_u32le(f, 4);
        put_u16le(f, 1);
        const uint8_t guid_tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        f.insert(f.end(), guid_tail, guid_tail + 14);
        Bytes c;
        put_chunk(c, "fmt ", f);
        put_chunk(c, "data", samples_body(s));
        cases.push_back({"extensible PCM", riff(c), s});
    }
    {
        Bytes w = wav(1, 44100, s);
        w[4] = w[5] = w[6] = w[7] = 0;  // a RIFF size of 0
        // Four bytes are too few for a chunk header of tag and size, so the reader has to stop
        // here without treating the remainder as an error.
        w.insert(w.end(), {'J', 'U', 'N', 'K'});
        cases.push_back({"wrong RIFF size and trailing bytes", w, s});
    }
    for (const Case& c : cases) {
        auto pcm = parse_wav(c.bytes);
        ASSERT_TRUE(pcm.ok()) << c.name;
        EXPECT_EQ(pcm->samples, c.expected) << c.name;
    }
}

TEST(Wav, RejectsMalformedAndUnsupportedFiles) {
    const std::vector<int16_t> s = {1, 2, 3, 4};
    struct Case {
        const char* name;
        Bytes bytes;
        AudioError error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes{}, AudioError::Unrecognised});
    cases.push_back({"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                     AudioError::Unrecognised});
    cases.push_back({"RIFF but not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
                     AudioError::Unrecognised});
    // With both RIFF and WAVE in place the file counts as recognised, so from here on the faults
    // are reported as BadWav or a more specific error, no longer as Unrecognised.
    cases.push_back({"header only", riff({}), AudioError::BadWav});
    {
        Bytes c;
        put_chunk(c, "data", samples_body(s));
        cases.push_back({"no fmt", riff(c), AudioError::BadWav});
    }
    {
        Bytes c;
        put_chunk(c, "fmt ", pcm_fmt(1, 44100));
        cases.push_back({"no data", riff(c), AudioError::BadWav});
    }
    {
        Bytes c;
        Bytes f = pcm_fmt(1, 44100);
        // Cuts off the last two bytes, which are the bits-per-sample field.
        f.resize(14);
        put_chunk(c, "fmt ", f);
        put_chunk(c, "data", samples_body(s));
        cases.push_back({"fmt too short", riff(c), AudioError::BadWav});
    }
    {
        Bytes c;
        put_tag(c, "fmt ");
        // Unlike an overlong data chunk, an overlong fmt chunk is refused. Its body starts at file
        // offset 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, so an end computed that way would
        // wrongly seem to lie inside the file.
        put_u32le(c, 0xFFFFFFF0u);
        Bytes f = pcm_fmt(1, 44100);
        c.insert(c.end(), f.begin(), f.end());
        cases.push_back({"fmt runs past the end", riff(c), AudioError::BadWav});
    }
    {
        Bytes c;
        put_chunk(c, "JUNK", Bytes(8, 0), 0x7FFFFFFFu);
        cases.push_back({"huge unknown chunk", riff(c), AudioError::BadWav});
    }
    // Pairs the given fmt body with a good data chunk, so that the fmt body alone decides the
    // error.
    auto with_fmt = [&](const char* name, Bytes f, AudioError e) {
        Bytes c;
        put_chunk(c, "fmt ", f);
        put_chunk(c, "data", samples_body(s));
        cases.push_back({name, riff(c), e});
    };
    with_fmt("no channels", fmt_body(1, 0, 44100, 16, 0), AudioError::BadWav);
    with_fmt("rate 0", fmt_body(1, 1, 0, 16, 2), AudioError::BadWav);
    // Two channels of 16 bits need 4 bytes a frame, not 2. In the unsupported formats below the
    // block align does fit, for example 3 for 24-bit mono, so they fail for their format and not
    // for a contradiction.
    with_fmt("block align mismatch", fmt_body(1, 2, 44100, 16, 2), AudioError::BadWav);
    with_fmt("8-bit", fmt_body(1, 1, 44100, 8, 1), AudioError::UnsupportedWav);
    with_fmt("24-bit", fmt_body(1, 1, 44100, 24, 3), AudioError::UnsupportedWav);
    with_fmt("float", fmt_body(3, 1, 44100, 32, 4), AudioError::UnsupportedWav);
    with_fmt("mu-law", fmt_body(7, 1, 8000, 8, 1), AudioError::UnsupportedWav);
    // The extensible tag promises a sub-format, but the body ends after the 16 basic bytes, so the
    // result is BadWav rather than UnsupportedWav.
    with_fmt("extensible cut short", fmt_body(0xFFFE, 1, 44100, 16, 2), AudioError::BadWav);
    // 601 frames at 1 Hz would be over ten minutes at the device rate.
    cases.push_back({"too long once resampled", wav(1, 1, std::vector<int16_t>(601, 0)), AudioError::TooLong});

    for (const Case& c : cases) {
        auto pcm = parse_wav(c.bytes);
        ASSERT_FALSE(pcm.ok()) << c.name;
        EXPECT_EQ(pcm.error(), c.error) << c.name;
    }
}

TEST(Wav, ReadsTheWavMadeFromAnAuSound) {
    for (uint32_t channels : {1u, 2u}) {
        // Six samples divide evenly into frames for both channel counts: six mono frames or three
        // stereo ones.
        vexo::AuSound au{{-32768, -1, 0, 1, 12345, 32767}, 11025, channels};
        auto pcm = parse_wav(vexo::build_wav(au));
        ASSERT_TRUE(pcm.ok()) << channels;
        EXPECT_EQ(pcm->samples, au.samples);
        EXPECT_EQ(pcm->rate, 11025u);
        EXPECT_EQ(pcm->channels, channels);
    }
}

// Tries each length from nothing to the whole 70-byte file. Either outcome is accepted, but a
// success may hold whole frames only. The data body starts at byte 58, so a cut at 63 leaves 5
// bytes, enough for one 4-byte frame and therefore at most 2 samples.
TEST(Wav, EveryTruncationIsHandled) {
    Bytes chunks;
    put_chunk(chunks, "LIST", Bytes{1, 2, 3, 4, 5});
    put_chunk(chunks, "fmt ", pcm_fmt(2, 44100));
    put_chunk(chunks, "data", samples_body({1, 2, 3, 4, 5, 6}));
    Bytes full = riff(chunks);
    for (std::size_t n = 0; n <= full.size(); ++n) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        auto pcm = parse_wav(cut);
        if (pcm.ok()) {
            EXPECT_EQ(pcm->samples.size() % 2, 0u) << n;  // whole stereo frames only
            EXPECT_LE(pcm->samples.size(), 6u) << n;
        }
    }
}

// ---------------------------------------------------------------- Ogg

std::vector<float> sine(std::size_t frames, int channels, long rate, double hz, double amp, int silent_channel = -1) {
    std::vector<float> v;
    for (std::size_t i = 0; i < frames; ++i) {
        double x = amp * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / static_cast<double>(rate));
        // The default silent_channel of -1 matches no channel index, so the tone then goes to all
        // of them.
        for (int c = 0; c < channels; ++c) v.push_back(c == silent_channel ? 0.0f : static_cast<float>(x));
    }
    return v;
}

// Takes the root mean square of one channel of interleaved data. The start is counted in frames
// and step is the channel count, so start 1000, step 2, offset 0 begins at index 2000, the left
// sample of frame 1000. A range without samples gives 0 instead of dividing by zero.
double rms(const std::vector<float>& v, std::size_t start, std::size_t step, std::size_t offset) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = start * step + offset; i < v.size(); i += step, ++n) sum += double{v[i]} * v[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

TEST(Ogg, DecodesAMonoStreamAndPlaysItAsStereoAtTheDeviceRate) {
    const std::size_t frames = 5512;  // 0.25 s at 22050 Hz
    Bytes ogg = gendata::encode_ogg_vorbis(sine(frames, 1, 22050, 440.0, 0.5), 1, 22050);

    auto pcm = decode_ogg(ogg);
    ASSERT_TRUE(pcm.ok());
    EXPECT_EQ(pcm->rate, 22050u);
    EXPECT_EQ(pcm->channels, 1u);
    EXPECT_EQ(pcm->samples.size(), frames);  // Vorbis keeps the exact length

    // The same bytes now go through decode_sound, which also resamples: 22050 Hz is half the
    // device rate, so 5512 frames become 11024. Copying mono to both sides must make the two
    // samples of a frame exactly equal, despite the lossy coding before it.
    auto sound = decode_sound(ogg);
    ASSERT_TRUE(sound.ok());
    const Sound& s = **sound;
    EXPECT_EQ(s.frames(), frames * 2);
    for (std::size_t i = 0; i < s.frames(); ++i) ASSERT_EQ(s.samples[2 * i], s.samples[2 * i + 1]) << i;
    // A sine of amplitude 0.5 has an RMS of 0.354; lossy coding stays close.
    EXPECT_NEAR(rms(s.samples, 1000, 2, 0), 0.5 / std::sqrt(2.0), 0.03);
}

// The tone goes to the left only. Its RMS is 0.6 / sqrt(2), about 0.42, so 0.35 leaves room for
// coding loss, and 0.05 on the right allows a little noise but no mixing of the sides. The stream
// is already at 44100 Hz, so the frame count must not change.
TEST(Ogg, KeepsTheTwoSidesOfAStereoStreamApart) {
    const std::size_t frames = 4410;
    Bytes ogg = gendata::encode_ogg_vorbis(sine(frames, 2, 44100, 330.0, 0.6, /*silent right*/ 1), 2, 44100);
    auto sound = decode_sound(ogg);
    ASSERT_TRUE(sound.ok());
    EXPECT_EQ((*sound)->frames(), frames);
    EXPECT_GT(rms((*sound)->samples, 500, 2, 0), 0.35);
    EXPECT_LT(rms((*sound)->samples, 500, 2, 1), 0.05);
}

TEST(Ogg, RejectsBrokenStreamsWithoutCrashing) {
    Bytes ogg = gendata::encode_ogg_vorbis(sine(4000, 1, 22050, 440.0, 0.5), 1, 22050);

    // The right four-byte tag followed by 196 bytes of filler: the stream is recognised as Ogg and
    // must then fail as BadOgg. One wrong letter in the tag, as in not_ogg below, gives
    // Unrecognised instead.
    Bytes garbage = {'O', 'g', 'g', 'S'};
    garbage.resize(200, 0x5A);
    auto g = decode_ogg(garbage);
    ASSERT_FALSE(g.ok());
    EXPECT_EQ(g.error(), AudioError::BadOgg);

    Bytes not_ogg = {'O', 'g', 'g', 'X', 1, 2, 3};
    EXPECT_EQ(decode_ogg(not_ogg).error(), AudioError::Unrecognised);

    // Cut anywhere, a stream decodes to a prefix of itself or is refused.
    for (std::size_t n : {std::size_t{4}, std::size_t{30}, std::size_t{100}, ogg.size() / 3, ogg.size() / 2,
                          ogg.size() - 1}) {
        Bytes cut(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(n));
        auto pcm = decode_ogg(cut);
        if (pcm.ok()) EXPECT_LE(pcm->samples.size(), 4000u) << n;
        else EXPECT_EQ(pcm.error(), AudioError::BadOgg) << n;
    }
    // Flipped bytes in the audio pages.
    for (std::size_t at = ogg.size() / 2; at < ogg.size(); at += 97) {
        // Each pass damages a fresh copy in one place, and XOR with 0xFF is certain to change the
        // byte. Whether the decoder recovers or refuses is left open, so the result is dropped;
        // the test is that the call returns.
        Bytes bad = ogg;
        bad[at] ^= 0xFF;
        (void)decode_ogg(bad);
    }
}

TEST(Sound, RecognisesTheFormatFromTheBytes) {
    // Samples are divided by 32768, so 16384 becomes 0.5, and the mono value appears on both
    // sides.
    auto w = decode_sound(wav(1, 44100, {16384, -16384}));
    ASSERT_TRUE(w.ok());
    EXPECT_EQ((*w)->samples, (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));

    // An AU header is not among the formats detected here, although build_wav can turn an AU sound
    // into a WAV that parses.
    Bytes au = {'.', 's', 'n', 'd', 0, 0, 0, 24};
    EXPECT_EQ(decode_sound(au).error(), AudioError::Unrecognised);
    EXPECT_EQ(decode_sound(Bytes{}).error(), AudioError::Unrecognised);
}

// ---------------------------------------------------------------- resampling

TEST(Resample, ConvertsToStereoAtTheDeviceRate) {
    struct Case {
        const char* name;
        uint32_t rate;
        uint16_t channels;
        std::vector<int16_t> in;
        std::vector<float> expected;  // interleaved stereo
    };
    // In the half-rate case, output frame 3 lies at source position 1.5, midway between 16384 and
    // -16384, and gives 0; frame 5 at 2.5 has no right neighbour and repeats -0.5. At double rate,
    // five frames would give 2.5 and are rounded up to three, taken from positions 0, 2 and 4.
    const std::vector<Case> cases = {
        {"same rate, mono copied to both sides", 44100, 1, {16384, -8192}, {0.5f, 0.5f, -0.25f, -0.25f}},
        {"same rate, stereo unchanged", 44100, 2, {16384, -8192, 0, 32767},
         {0.5f, -0.25f, 0.0f, 32767.0f / 32768.0f}},
        // Output frame i lies at source position i/2; past the last frame the
        // last value holds.
        {"half rate interpolates", 22050, 1, {0, 16384, -16384},
         {0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0, 0, -0.5f, -0.5f, -0.5f, -0.5f}},
        {"double rate keeps every other frame", 88200, 1, {0, 8192, 16384, 24576, -8192},
         {0, 0, 0.5f, 0.5f, -0.25f, -0.25f}},
        {"wider than stereo keeps the first two channels", 44100, 3, {8192, 16384, 32767}, {0.25f, 0.5f}},
        {"empty", 22050, 2, {}, {}},
    };
    for (const Case& c : cases) {
        PcmData pcm;
        pcm.rate = c.rate;
        pcm.channels = c.channels;
        pcm.samples = c.in;
        auto s = to_device_sound(pcm);
        ASSERT_TRUE(s.ok()) << c.name;
        EXPECT_EQ(s->samples, c.expected) << c.name;
    }
}

// The output length is in * 44100 / rate: 480 frames at 48000 Hz give 441. One frame at 96000 Hz
// would give about 0.46 and must still yield one frame, so a very short sound does not vanish.
TEST(Resample, LengthFollowsTheRateRatio) {
    struct Case {
        uint32_t rate;
        std::size_t in, out;
    };
    for (Case c : {Case{48000, 480, 441}, Case{8000, 80, 441}, Case{11025, 3, 12}, Case{96000, 1, 1},
                   Case{44100, 1000, 1000}}) {
        PcmData pcm;
        pcm.rate = c.rate;
        pcm.channels = 1;
        pcm.samples.assign(c.in, 100);
        auto s = to_device_sound(pcm);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->frames(), c.out) << c.rate;
        for (float v : s->samples) ASSERT_FLOAT_EQ(v, 100.0f / 32768.0f);  // a constant stays constant
    }
}

// ---------------------------------------------------------------- mixer

TEST(Mixer, MixesPlayersWithTheirVolumesAndRemovesThemWhenDone) {
    Mixer m;
    PlayerId a = m.play(sound_of({0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f}), 1.0f);  // 3 frames
    PlayerId b = m.play(sound_of({0.2f, -0.2f}), 0.5f);                            // 1 frame
    EXPECT_NE(a, b);
    EXPECT_EQ(m.players(), (std::vector<PlayerId>{a, b}));

    // The buffer starts with 9.0 so that a fill which adds to old contents, or leaves part of
    // them, is noticed. Its four floats make two frames. The first sums both players, 0.5 + 0.2 *
    // 0.5 = 0.6 on the left; the second has a alone, as b is used up.
    std::vector<float> out(4, 9.0f);
    m.fill(out);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[1], 0.15f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.25f);
    EXPECT_TRUE(m.is_playing(a));
    EXPECT_FALSE(m.is_playing(b));

    // Volumes above 1 are allowed and take effect at the next pull: the last frame of a becomes
    // 0.5 * 2 = 1.0 and 0.25 * 2 = 0.5.
    m.set_volume(a, 2.0f);
    m.fill(out);  // the last frame of a, then silence
    EXPECT_EQ(out, (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_TRUE(m.players().empty());
    m.fill(out);
    EXPECT_EQ(out, (std::vector<float>(4, 0.0f)));
}

// The limit applies to the sum, not to each player: 0.8 + 0.8 is 1.6 and comes out as 1.0.
TEST(Mixer, ClampsTheMixAndCleansVolumes) {
    Mixer m;
    PlayerId a = m.play(sound_of({0.8f, -0.8f, 0.1f, 0.1f}), 1.0f);
    m.play(sound_of({0.8f, -0.8f, 0.1f, 0.1f}), 1.0f);
    std::vector<float> out(2);
    m.fill(out);
    EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f}));

    // Negative and non-finite volumes are stored as 0, even infinity, which is not cut to some
    // maximum. Player a still has its second frame to play, so volume has a value to report.
    for (float v : {-1.0f, NAN, INFINITY}) {
        m.set_volume(a, v);
        EXPECT_EQ(m.volume(a), 0.0f) << v;
    }
    m.set_volume(a, 0.25f);
    EXPECT_EQ(m.volume(a), 0.25f);
}

TEST(Mixer, StopRemovesAtOnceAndIdsAreNeverReused) {
    Mixer m;
    EXPECT_EQ(m.play(nullptr, 1.0f), kNoPlayer);
    EXPECT_EQ(m.play_source(nullptr, 1.0f), kNoPlayer);

    // A hundred frames each, far more than the few pulled below, so neither can end by itself and
    // a can disappear only through stop.
    PlayerId a = m.play(sound_of(std::vector<float>(200, 0.5f)), 1.0f);
    PlayerId b = m.play(sound_of(std::vector<float>(200, 0.25f)), 1.0f);
    m.stop(a);
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_EQ(m.volume(a), std::nullopt);
    std::vector<float> out(2);
    m.fill(out);
    EXPECT_EQ(out[0], 0.25f);

    m.stop(a);     // twice: nothing
    m.stop(999);   // unknown: nothing
    m.set_volume(a, 1.0f);
    EXPECT_EQ(m.players(), std::vector<PlayerId>{b});

    // Players that ended or were stopped leave their ids behind for good.
    PlayerId last = b;
    for (int i = 0; i < 5; ++i) {
        // One frame, used up by the one-frame fill below, so each round ends and releases a player
        // before the next id is handed out.
        PlayerId c = m.play(sound_of({0.0f, 0.0f}), 1.0f);
        EXPECT_GT(c, last);
        last = c;
        m.fill(out);
        m.release_finished();
    }
    m.stop_all();
    PlayerId d = m.play(sound_of({0.0f, 0.0f}), 1.0f);
    EXPECT_GT(d, last);
}

// A source that counts its frames and records its destruction.
class CountingSource : public StereoSource {
public:
    CountingSource(std::atomic<int>* destroyed, std::size_t frames_left, float value = 0.1f)
        : destroyed_(destroyed), left_(frames_left), value_(value) {}
    ~CountingSource() override { ++*destroyed_; }
    std::size_t fill(std::span<float> out) override {
        // Writes just the frames that are left and leaves the rest of the buffer alone. A count
        // lower than requested tells the mixer that the source has ended.
        std::size_t n = std::min(out.size() / 2, left_);
        for (std::size_t i = 0; i < 2 * n; ++i) out[i] = value_;
        left_ -= n;
        return n;
    }

private:
    std::atomic<int>* destroyed_;
    std::size_t left_;
    float value_;
};

TEST(Mixer, SourcesPlayUntilTheyRunOutAndAreReleasedOffTheAudioThread) {
    // Declared before the mixer and therefore destroyed after it, so the counter still exists if
    // the mixer destroys a source at the end of the test.
    std::atomic<int> destroyed{0};
    Mixer m;
    PlayerId id = m.play_source(std::make_unique<CountingSource>(&destroyed, 3, 0.5f), 0.5f);
    std::vector<float> out(4);
    m.fill(out);
    EXPECT_EQ(out, (std::vector<float>(4, 0.25f)));
    EXPECT_TRUE(m.is_playing(id));
    m.fill(out);  // one frame left, then the source has ended
    EXPECT_EQ(out, (std::vector<float>{0.25f, 0.25f, 0.0f, 0.0f}));
    EXPECT_FALSE(m.is_playing(id));
    // The pull retired it but did not destroy it; that is left to the game's
    // thread.
    EXPECT_EQ(destroyed, 0);
    m.release_finished();
    EXPECT_EQ(destroyed, 1);

    // Too long to end by itself, so its destruction can come only from stop, with no
    // release_finished in between.
    PlayerId s = m.play_source(std::make_unique<CountingSource>(&destroyed, 1'000'000), 1.0f);
    m.stop(s);
    EXPECT_EQ(destroyed, 2);  // destroyed before stop returned
}

// With no device nothing would ever pull, and code waiting for a sound to end would wait forever.
// Silent mode therefore still hands out fresh, rising ids but counts the players as finished at
// once, and destroys a source within play_source.
TEST(Mixer, WithoutADeviceEveryPlayerIsOverAtOnce) {
    std::atomic<int> destroyed{0};
    Mixer m;
    m.set_silent(true);
    PlayerId a = m.play(sound_of({0.5f, 0.5f}), 1.0f);
    PlayerId b = m.play_source(std::make_unique<CountingSource>(&destroyed, 100), 1.0f);
    EXPECT_NE(a, kNoPlayer);
    EXPECT_GT(b, a);
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_FALSE(m.is_playing(b));
    EXPECT_EQ(destroyed, 1);
    m.set_volume(b, 0.5f);  // harmless
    m.stop(b);
}

// What the module music needs: after `stop` returns, the audio thread never
// touches the source again, so whatever the source points into (the music
// library) may be freed at once. AddressSanitizer catches a late call.
class OwnerSource : public StereoSource {
public:
    explicit OwnerSource(const std::vector<float>* owned) : owned_(owned) {}
    std::size_t fill(std::span<float> out) override {
        // Reads through the borrowed pointer on each call, so a pull after the vector is freed
        // touches dead memory. The vector must not be empty, because its size is the divisor. The
        // buffer is always filled completely, so the source never ends until it is stopped.
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*owned_)[i % owned_->size()];
        return out.size() / 2;
    }

private:
    const std::vector<float>* owned_;
};

TEST(Mixer, StoppedSourcesAreNeverCalledAgainWhileTheAudioThreadPulls) {
    Mixer m;
    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> out(256);
        while (running) m.fill(out);
    });
    for (int i = 0; i < 200; ++i) {
        auto owned = std::make_unique<std::vector<float>>(64, 0.01f);
        PlayerId id = m.play_source(std::make_unique<OwnerSource>(owned.get()), 1.0f);
        // A short sound of 32 frames beside the source: one 128-frame pull uses it up, so players
        // also retire on the audio thread while this thread adds, stops and releases others.
        m.play(sound_of(std::vector<float>(64, 0.01f)), 1.0f);
        std::this_thread::yield();
        m.set_volume(id, 0.5f);
        // The order matters: stop must return before the vector is freed, since OwnerSource points
        // into it.
        m.stop(id);
        owned.reset();
        m.release_finished();
    }
    // The thread uses out, running and the mixer by reference, so it is joined before they go out
    // of scope. The last short sound may not have been pulled yet, which is why stop_all comes
    // before the check for an empty list.
    running = false;
    audio.join();
    m.stop_all();
    EXPECT_TRUE(m.players().empty());
}

// ---------------------------------------------------------------- device

using gendata::ScopedEnv;

TEST(AudioDevice, NoDriverMeansNoDeviceNotAFailure) {
    // SDL reads this variable when it starts its audio, so it has to be set before open.
    ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    Mixer m;
    EXPECT_EQ(AudioDevice::open(m), nullptr);
}

TEST(AudioDevice, TheDummyDriverPullsTheMixerUntilClosed) {
    ScopedEnv env("SDL_AUDIODRIVER", "dummy");
    Mixer m;
    auto device = AudioDevice::open(m);
    ASSERT_NE(device, nullptr);
    PlayerId id = m.play(sound_of(std::vector<float>(2 * 2205, 0.1f)), 1.0f);  // 50 ms
    // The deadline keeps a driver that never pulls from hanging the test; the check after the loop
    // then fails instead.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m.is_playing(id) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(m.is_playing(id));
    // Closed while the mixer still exists, because the device pulls from it; the finished sound is
    // released only afterwards.
    device.reset();
    m.release_finished();
}

}  // namespace
