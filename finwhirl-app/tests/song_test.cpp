/*
 * Checks how module music is decoded, mixed and kept in step with the game's faders, mostly
 * against a fake module library that counts opens, reads and live modules. The first tests drive a
 * decoder directly, then inside a mixer, then through songs made from bytes. The play_music tests
 * change the faders, run a step and compare the mixer's players with the bank's channel records
 * and the fake's counts. Those counts are global, so the fixture resets them around each test. The
 * last test stands outside the fixture and plays a generated module through the real library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "fake_openmpt.hpp"
#include "finwhirl_app/song.hpp"
#include "gendata/module.hpp"
#include "gendata/music_library.hpp"

namespace {

using namespace finwhirl::app;
using finwhirl::Faders;

class SongTest : public ::testing::Test {
protected:
    // GoogleTest builds the fixture's members before SetUp and destroys them after TearDown. The
    // bank of PlayMusicTest therefore exists before this reset, and players still in the mixer
    // release their modules after the final one.
    void SetUp() override { fake_openmpt::reset(); }
    void TearDown() override { fake_openmpt::reset(); }

    // A decoder over a freshly opened fake module, scripted before use.
    std::unique_ptr<SongDecoder> decoder(std::deque<std::size_t> frames, std::vector<int16_t> values = {}) {
        auto module = vexo::openmpt_create_module(lib, *fake_openmpt::good_bytes());
        EXPECT_TRUE(module.ok());
        // m refers to the fake's own record of the module, so the script has to be written while
        // the handle is still here; the return moves the handle into the decoder.
        fake_openmpt::Module& m = fake_openmpt::mod(module->module());
        // Each entry is the frame count of one read, and 0 means the end. With no values given,
        // the samples count up 1, 2, 3 and so on, which lets a test see skipped or repeated
        // samples.
        m.scripted_frames = std::move(frames);
        m.values = std::move(values);
        return std::make_unique<SongDecoder>(std::move(module).value());
    }

    vexo::OpenMptLibraryRef lib = fake_openmpt::library();
};

TEST_F(SongTest, DecoderGivesWhatEachRefillRendersThenEnds) {
    // 300 frames, then a full block, then nothing: 600 samples come from the
    // first read alone, the next read happens only when they are used up.
    auto d = decoder({300, 1024, 0});
    std::vector<float> got;
    for (int i = 0; i < 600; ++i) {
        auto s = song_decoder_next(*d);
        ASSERT_TRUE(s.has_value()) << i;
        got.push_back(*s);
    }
    // Frames are stereo, so 300 frames hold exactly the 600 samples taken and no second read was
    // needed.
    EXPECT_EQ(fake_openmpt::counts().reads, 1);
    EXPECT_EQ(got.front(), 1.0f / 32768.0f);
    EXPECT_EQ(got.back(), 600.0f / 32768.0f);

    // The full block gives 1024 * 2 = 2048 samples from one more read. The request after them
    // makes the third read, which renders nothing and so ends the decoder.
    for (int i = 0; i < 2048; ++i) ASSERT_TRUE(song_decoder_next(*d).has_value()) << i;
    EXPECT_EQ(fake_openmpt::counts().reads, 2);
    EXPECT_FALSE(song_decoder_next(*d).has_value());
    EXPECT_EQ(fake_openmpt::counts().reads, 3);
}

TEST_F(SongTest, DecoderScalesSamplesByTwoToTheMinusFifteen) {
    // The two ends of the 16-bit range: -32768 / 32768 is exactly -1, while 32767 / 32768 stays
    // just below 1. Dividing by a power of two is exact here, so the floats can be compared with
    // ==.
    auto d = decoder({}, {-32768, 32767, 0, -1});
    EXPECT_EQ(*song_decoder_next(*d), -1.0f);
    EXPECT_EQ(*song_decoder_next(*d), 0.999969482421875f);
    EXPECT_EQ(*song_decoder_next(*d), 0.0f);
    EXPECT_EQ(*song_decoder_next(*d), -1.0f / 32768.0f);
}

TEST_F(SongTest, MixerPullTakesWholeFramesAndEndsShort) {
    auto d = decoder({3, 0});
    std::vector<float> out(16, 9.0f);
    // fill counts frames, not samples: the buffer has room for 8 frames, 3 are rendered, and they
    // occupy out[0] to out[5].
    EXPECT_EQ(d->fill(out), 3u);
    EXPECT_EQ(out[0], 1.0f / 32768.0f);
    EXPECT_EQ(out[5], 6.0f / 32768.0f);

    // Through the mixer: a source that renders less than asked ends its
    // player.
    Mixer mixer;
    PlayerId id = mixer.play_source(decoder({1024, 500, 0}), 1.0f);
    // 2048 floats are 1024 stereo frames. The first fill is met in full by the 1024-frame read;
    // the second finds only 500 frames before the end, so the player is dropped.
    std::vector<float> block(2048);
    mixer.fill(block);
    EXPECT_TRUE(mixer.is_playing(id));
    mixer.fill(block);
    EXPECT_FALSE(mixer.is_playing(id));
}

TEST_F(SongTest, SongsOpenTheirModuleToTestItAndAgainToPlay) {
    auto song = song_from_bytes(lib, fake_openmpt::good_bytes(), 45);
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(fake_openmpt::counts().creates, 1);
    EXPECT_EQ(fake_openmpt::counts().destroys, 1);  // the test module is gone

    // The song keeps no open module, so each source opens its own and moves it to the song's start
    // order, here 45.
    auto source = make_song_source(*song);
    ASSERT_TRUE(source.ok());
    ASSERT_EQ(fake_openmpt::counts().live.size(), 1u);
    const fake_openmpt::Module& m = *fake_openmpt::counts().live[0];
    // A repeat count of -1 makes libopenmpt loop without end.
    EXPECT_EQ(m.repeat, -1);
    EXPECT_EQ(m.order, 45);
    EXPECT_EQ(m.row, 0);
    // Releasing the source destroys its module, so m must not be used after this.
    source->reset();
    EXPECT_TRUE(fake_openmpt::counts().live.empty());

    EXPECT_FALSE(song_from_bytes(lib, fake_openmpt::bad_bytes(), 0).has_value());
    EXPECT_FALSE(song_from_bytes(lib, nullptr, 0).has_value());
    EXPECT_FALSE(song_from_bytes(nullptr, fake_openmpt::good_bytes(), 0).has_value());
}

TEST_F(SongTest, AModuleThatOpenedOnceButNotAgainIsAnErrorNotAnEnd) {
    auto song = song_from_bytes(lib, fake_openmpt::good_bytes(), 0);
    ASSERT_TRUE(song.has_value());
    // No further open succeeds, though the song has already passed its test open.
    fake_openmpt::counts().opens_left = 0;
    auto source = make_song_source(*song);
    ASSERT_FALSE(source.ok());
    EXPECT_EQ(source.error().kind, vexo::MusicError::Kind::BadModule);
}

// ---------------------------------------------------------------- play_music

class PlayMusicTest : public SongTest {
protected:
    // The first bytes go to channel 1 and the second to channel 4.
    MusicBank bank = make_music_bank(lib, fake_openmpt::good_bytes(), fake_openmpt::good_bytes());
    Mixer mixer;
    Faders faders{};

    void step() { play_music(faders, bank, mixer); }
    // The newest live module; a test must have one playing before it calls this.
    const fake_openmpt::Module& last_module() const { return *fake_openmpt::counts().live.back(); }
};

TEST_F(PlayMusicTest, TheBankHoldsTheTwoModulesOnChannelsOneAndFour) {
    for (std::size_t i = 0; i < MUSIC_CHANNELS; ++i) {
        EXPECT_EQ(bank.module_bytes[i] != nullptr, i == 1 || i == 4) << i;
        EXPECT_EQ(bank.players[i].player, kNoPlayer);
    }
}

TEST_F(PlayMusicTest, WithoutTheLibraryNothingEverPlays) {
    bank.library.reset();
    // The counter changes every step and playing alternates, so starts and stops are both
    // requested.
    for (uint32_t n = 0; n < 5; ++n) {
        for (auto& f : faders) {
            f.playing = n % 2 == 0;
            f.changes = n;
            f.gain = 1.0;
        }
        step();
        EXPECT_TRUE(mixer.players().empty());
    }
    EXPECT_EQ(fake_openmpt::counts().creates + fake_openmpt::counts().failed_creates, 0);
}

TEST_F(PlayMusicTest, TitleMusicStartsOnePlayerAtItsOrderAndFollowsTheFader) {
    // Every channel plays; only channel 4 (and 1) have modules.
    for (auto& f : faders) f.playing = true;
    // Channel 1 has a module too, so it is stopped to leave exactly one player.
    faders[1].playing = false;
    faders[4].start_order = 45;
    faders[4].gain = 0.0;
    faders[4].changes = 3;
    step();
    ASSERT_EQ(mixer.players().size(), 1u);
    const PlayerId id = bank.players[4].player;
    EXPECT_EQ(mixer.players()[0], id);
    EXPECT_EQ(bank.players[4].started_counter, 3u);
    EXPECT_EQ(last_module().order, 45);
    EXPECT_EQ(last_module().row, 0);
    // A gain of 0 still starts a player; silence is not the same as stopped.
    EXPECT_EQ(mixer.volume(id), 0.0f);

    // The volume follows the fader from step to step, on the same player.
    for (int n = 1; n <= 10; ++n) {
        // The change counter stays at 3, so a new gain alone must not restart the music.
        faders[4].gain += 0.002;
        step();
        EXPECT_EQ(bank.players[4].player, id);
        EXPECT_EQ(mixer.volume(id), static_cast<float>(faders[4].gain));
    }
    EXPECT_EQ(fake_openmpt::counts().creates, 2);  // the test open and the player's
}

TEST_F(PlayMusicTest, ANewChangeCounterRestartsTheChannelAtOnce) {
    faders[1] = finwhirl::Fader{.gain = 0.8, .start_order = 5, .changes = 1, .playing = true};
    step();
    const PlayerId first = bank.players[1].player;
    ASSERT_NE(first, kNoPlayer);

    // playing stays true throughout: the changed counter alone replaces the player.
    faders[1].changes = 2;
    faders[1].start_order = 12;
    faders[1].gain = 0.3;
    step();
    const PlayerId second = bank.players[1].player;
    EXPECT_NE(second, first);
    EXPECT_FALSE(mixer.is_playing(first));
    EXPECT_TRUE(mixer.is_playing(second));
    EXPECT_EQ(mixer.volume(second), 0.3f);
    EXPECT_EQ(bank.players[1].started_counter, 2u);
    ASSERT_EQ(fake_openmpt::counts().live.size(), 1u);  // the first player's module is gone
    EXPECT_EQ(last_module().order, 12);
}

TEST_F(PlayMusicTest, AFaderThatStopsEndsItsPlayerAndARestartBeginsAgain) {
    faders[4] = finwhirl::Fader{.gain = 1.0, .start_order = 0, .changes = 7, .playing = true};
    step();
    const PlayerId id = bank.players[4].player;
    faders[4].playing = false;
    step();
    EXPECT_FALSE(mixer.is_playing(id));
    EXPECT_EQ(bank.players[4].player, kNoPlayer);
    // Stopping leaves the recorded counter alone, so the restart below happens with 7 on both
    // sides.
    EXPECT_EQ(bank.players[4].started_counter, 7u);
    EXPECT_TRUE(fake_openmpt::counts().live.empty());
    step();
    EXPECT_TRUE(mixer.players().empty());

    // Playing again with the same counter starts a new player.
    faders[4].playing = true;
    step();
    EXPECT_NE(bank.players[4].player, kNoPlayer);
    EXPECT_NE(bank.players[4].player, id);
}

TEST_F(PlayMusicTest, AModuleThatDoesNotOpenIsTriedOncePerChangeCounter) {
    struct Case {
        const char* what;
        bool bad_bytes;  // else: the bytes open once, then no more
    };
    // The order matters: the steps after the loop reuse the last case's bank, which needs bytes
    // that can open.
    for (const Case& c : {Case{"bytes that never open", true}, Case{"opened once, then not", false}}) {
        SCOPED_TRACE(c.what);
        fake_openmpt::reset();
        bank = make_music_bank(lib, nullptr, c.bad_bytes ? fake_openmpt::bad_bytes() : fake_openmpt::good_bytes());
        // One open is enough for the song's test, so the player's own open is the one that fails.
        if (!c.bad_bytes) fake_openmpt::counts().opens_left = 1;
        faders = {};
        faders[4] = finwhirl::Fader{.gain = 1.0, .changes = 1, .playing = true};
        for (int n = 0; n < 20; ++n) step();
        EXPECT_TRUE(mixer.players().empty());
        EXPECT_EQ(bank.players[4].player, kNoPlayer);
        const int attempts = fake_openmpt::counts().creates + fake_openmpt::counts().failed_creates;
        // Twenty steps add no retries: bad bytes fail at the test open (1 attempt), the others
        // pass it and fail at the second (2 attempts).
        EXPECT_EQ(attempts, c.bad_bytes ? 1 : 2);
        EXPECT_EQ(fake_openmpt::counts().failed_creates, 1);

        // A new change counter tries once more.
        faders[4].changes = 2;
        for (int n = 0; n < 5; ++n) step();
        EXPECT_EQ(fake_openmpt::counts().failed_creates, 2);
        EXPECT_TRUE(mixer.players().empty());
    }

    // Once the module opens again, the next change counter plays it.
    fake_openmpt::counts().opens_left = -1;
    faders[4].changes = 3;
    step();
    EXPECT_NE(bank.players[4].player, kNoPlayer);
    EXPECT_EQ(mixer.players().size(), 1u);
}

TEST_F(PlayMusicTest, ARestartThatFailsSilencesTheChannel) {
    faders[4] = finwhirl::Fader{.gain = 1.0, .changes = 1, .playing = true};
    step();
    const PlayerId id = bank.players[4].player;
    ASSERT_NE(id, kNoPlayer);
    // The running player keeps its module, but its replacement cannot open one. The old music must
    // end all the same, and the second step must not bring it back.
    fake_openmpt::counts().opens_left = 0;
    faders[4].changes = 2;
    step();
    step();
    EXPECT_FALSE(mixer.is_playing(id));
    EXPECT_TRUE(mixer.players().empty());
}

TEST_F(PlayMusicTest, AChannelWithoutBytesStaysSilent) {
    bank.module_bytes[1].reset();
    faders[1] = finwhirl::Fader{.gain = 1.0, .changes = 1, .playing = true};
    step();
    step();
    EXPECT_TRUE(mixer.players().empty());
    // No open was even tried, neither a successful nor a failed one.
    EXPECT_EQ(fake_openmpt::counts().creates + fake_openmpt::counts().failed_creates, 0);
}

TEST_F(PlayMusicTest, TheLibraryStaysLoadedWhilePlayersLive) {
    std::weak_ptr<const vexo::OpenMptLibrary> weak = lib;
    faders[4] = finwhirl::Fader{.gain = 1.0, .changes = 1, .playing = true};
    step();
    lib.reset();
    // With the fixture's and the bank's references gone, only the playing source keeps the library
    // loaded.
    bank = MusicBank{};
    EXPECT_FALSE(weak.expired());
    std::vector<float> block(256);
    mixer.fill(block);
    EXPECT_NE(block[0], 0.0f);
    // Dropping the players destroys their modules and then lets go of the last library reference.
    mixer.stop_all();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(fake_openmpt::counts().destroys, fake_openmpt::counts().creates);
}

TEST(SongWithTheRealLibrary, AModulePlaysAndRepeatsWithoutEnd) {
    auto lib = vexo::load_openmpt();
    // Has to come before lib is dereferenced below.
    DUZE_NEED_MUSIC_LIBRARY(lib);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(gendata::protracker_module());
    MusicBank bank = make_music_bank(*lib, nullptr, bytes);
    Faders faders{};
    faders[4] = finwhirl::Fader{.gain = 1.0, .changes = 1, .playing = true};
    Mixer mixer;
    play_music(faders, bank, mixer);
    const PlayerId id = bank.players[4].player;
    ASSERT_NE(id, kNoPlayer);

    // The pattern is played once in under 10 seconds; the player goes on.
    std::vector<float> block(2 * 1024);
    bool sound = false;
    // 44100 * 12 / 1024 gives 516 blocks of 1024 frames, about 11.98 seconds at 44100 Hz. That is
    // past the end of the pattern, so a module that did not repeat would have run short and lost
    // its player.
    for (int n = 0; n < 44100 * 12 / 1024; ++n) {
        mixer.fill(block);
        sound = sound || std::any_of(block.begin(), block.end(), [](float v) { return v != 0.0f; });
    }
    EXPECT_TRUE(sound);
    EXPECT_TRUE(mixer.is_playing(id));
}

}  // namespace
