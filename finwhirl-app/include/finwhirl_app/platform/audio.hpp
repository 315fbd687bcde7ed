#pragma once
// Audio output: in-memory sounds (16-bit PCM WAV or Ogg Vorbis, recognised
// from their bytes) decoded once into stereo at the device rate, custom
// stereo sources pulled on the audio thread, and the mixer that plays them.
//
// The mixer is pulled by the audio device's thread through `Mixer::fill`;
// every other call comes from the game's thread. A source is only ever
// called under the mixer's lock, so once `stop` (or `stop_all`) returns the
// source is never called again, and it is destroyed on the calling thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "vexo/result.hpp"

namespace finwhirl::app {

// The device rate: every sound and source plays at it, in stereo.
inline constexpr uint32_t kDeviceRate = 44100;
// A decoded sound longer than this is refused (it bounds the memory that a
// header can ask for, e.g. a very low sample rate resampled to the device).
inline constexpr uint64_t kMaxSoundFrames = uint64_t{kDeviceRate} * 600;

enum class AudioError : uint8_t {
    Unrecognised,    // neither a RIFF/WAVE nor an Ogg stream
    BadWav,          // malformed RIFF/WAVE structure
    UnsupportedWav,  // well-formed, but not 16-bit PCM
    BadOgg,          // the Ogg Vorbis stream does not decode
    TooLong,         // longer than kMaxSoundFrames at the device rate
};

// Interleaved 16-bit samples at their own rate and channel count.
struct PcmData {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
};

// Interleaved float stereo at the device rate.
struct Sound {
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / 2; }
};
using SoundRef = std::shared_ptr<const Sound>;

// RIFF/WAVE, 16-bit PCM (format tag 1, or the extensible tag with the PCM
// sub-format), any rate and channel count. Unknown chunks are skipped; a data
// chunk that runs past the end of the bytes is cut to whole frames.
vexo::Result<PcmData, AudioError> parse_wav(std::span<const uint8_t> bytes);

// Ogg Vorbis from memory. A chained stream ends at the first link whose rate
// or channel count differs from the first one's.
vexo::Result<PcmData, AudioError> decode_ogg(std::span<const uint8_t> bytes);

// Converts to float stereo at the device rate: mono is copied to both sides,
// the first two channels of anything wider are kept, and other rates are
// resampled by linear interpolation.
vexo::Result<Sound, AudioError> to_device_sound(const PcmData& pcm);

// Recognises WAV or Ogg Vorbis from the bytes and decodes it for the mixer.
vexo::Result<SoundRef, AudioError> decode_sound(std::span<const uint8_t> bytes);

// A custom stereo source (the module music): fills interleaved float stereo
// frames at the device rate. Called on the audio thread under the mixer's
// lock. Returning fewer frames than asked ends the source.
class StereoSource {
public:
    virtual ~StereoSource() = default;
    virtual std::size_t fill(std::span<float> stereo_frames) = 0;
};

// Player ids start at 1 and are never reused; 0 is no player.
using PlayerId = uint64_t;
inline constexpr PlayerId kNoPlayer = 0;

class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Plays the sound once from its start; the player is removed when it
    // ends. A null sound plays nothing and gives kNoPlayer.
    PlayerId play(SoundRef sound, float volume);
    // Plays the source until it ends or is stopped. A null source gives
    // kNoPlayer.
    PlayerId play_source(std::unique_ptr<StereoSource> source, float volume);

    // Linear gain; negative and non-finite volumes count as 0. Unknown or
    // finished players are ignored.
    void set_volume(PlayerId id, float volume);
    // Removes the player at once; its source is destroyed before this returns.
    void stop(PlayerId id);
    void stop_all();

    bool is_playing(PlayerId id) const;
    std::optional<float> volume(PlayerId id) const;
    std::vector<PlayerId> players() const;

    // Without an output device nothing is heard: every player started from
    // then on is over at once (its source released before `play` returns),
    // so fire-and-forget sounds do not pile up.
    void set_silent(bool silent);

    // The audio thread's pull: overwrites `out` (interleaved stereo, an even
    // number of floats) with the mix of every player, clamped to [-1, 1].
    // Players that end are retired; their memory is released by
    // `release_finished` on the game's thread, never on the audio thread.
    void fill(std::span<float> out);
    void release_finished();

private:
    struct Player;
    PlayerId add(Player&& player);

    mutable std::mutex mutex_;
    std::vector<Player> players_;
    std::vector<Player> retired_;
    std::vector<float> scratch_;
    PlayerId next_id_ = 1;
    bool silent_ = false;
};

// The audio device: 44100 Hz stereo float, pulling from a mixer on SDL's
// audio thread. `open` gives null when there is no device (no audio driver,
// or SDL_AUDIODRIVER names none that works): the game is then silent.
class AudioDevice {
public:
    static std::unique_ptr<AudioDevice> open(Mixer& mixer);
    ~AudioDevice();  // waits for the audio thread to leave the mixer
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

private:
    explicit AudioDevice(uint32_t id) : id_(id) {}
    uint32_t id_;
};

}  // namespace finwhirl::app
