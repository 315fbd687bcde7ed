// Audio output: decoding of the in-memory sounds, the mixer and the SDL audio device.
#include "finwhirl_app/platform/audio.hpp"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <variant>

namespace finwhirl::app {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters: 34 12
// reads as 0x1234. The caller makes sure that the bytes are there.
uint16_t read_u16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read_u32le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The length is compared before the bytes are, so a buffer too short for the tag gives false
// instead of a read past its end.
bool starts_with(std::span<const uint8_t> bytes, std::size_t at, const char* tag) {
    std::size_t n = std::strlen(tag);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, tag, n) == 0;
}

bool is_wav(std::span<const uint8_t> bytes) {
    return starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WAVE");
}
bool is_ogg(std::span<const uint8_t> bytes) { return starts_with(bytes, 0, "OggS"); }

// Frames that `frames` source frames at `rate` become at the device rate.
uint64_t device_frames(uint64_t frames, uint32_t rate) {
    // Rounded up, so a last partial frame still counts: 480 frames at 48000 give 441, and 1 frame
    // at 48000 gives 1. `rate` must not be 0; the callers reject that first.
    return (frames * kDeviceRate + rate - 1) / rate;
}

// The decoded length is bounded both before resampling (a high rate or many
// channels) and after it (a low rate).
bool too_long(uint64_t frames, uint32_t channels, uint32_t rate) {
    // The products are taken in 64 bits. At 22050 the second test counts twice the source frames,
    // at 88200 half of them.
    return frames * channels > 2 * kMaxSoundFrames || device_frames(frames, rate) > kMaxSoundFrames;
}

// The read position of the Ogg decoder over bytes it does not own. `pos` stays within 0 to
// bytes.size(), which mem_read relies on when it subtracts.
struct MemoryStream {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
};

size_t mem_read(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    // Guards the division at the end.
    if (size == 0) return 0;
    std::size_t want = size * nmemb;
    // A read near the end is cut to what is left; at the end it returns 0, which the decoder takes
    // as end of file.
    std::size_t n = std::min(want, s->bytes.size() - s->pos);
    std::memcpy(ptr, s->bytes.data() + s->pos, n);
    s->pos += n;
    return n / size;
}

int mem_seek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(s->pos);
    else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(s->bytes.size());
    else if (whence != SEEK_SET) return -1;
    ogg_int64_t to = base + offset;
    // The position just past the last byte is allowed, as seeking to the end needs it. A refused
    // seek leaves `pos` as it was.
    if (to < 0 || to > static_cast<ogg_int64_t>(s->bytes.size())) return -1;
    s->pos = static_cast<std::size_t>(to);
    return 0;
}

long mem_tell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->pos); }

// NaN, infinities and negative values become silence, so one bad volume cannot spoil the whole
// mix. There is no upper limit here: fill clamps the sum instead.
float clean_volume(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

// Walks the chunks to find the first "fmt " and the first "data", then checks the format before
// any sample is copied. Only 16-bit PCM is accepted; the rate and channel count are kept as they
// are for to_device_sound to convert.
vexo::Result<PcmData, AudioError> parse_wav(std::span<const uint8_t> bytes) {
    if (!is_wav(bytes)) return vexo::err(AudioError::Unrecognised);
    // The RIFF size field is often wrong in the wild; the chunks are walked
    // up to the real end of the bytes instead.
    const uint8_t* fmt = nullptr;
    std::size_t fmt_size = 0;
    std::span<const uint8_t> data;
    bool have_data = false;
    // Past "RIFF", the size field and "WAVE". is_wav has already proved that these 12 bytes exist,
    // so the subtraction below cannot wrap.
    std::size_t pos = 12;
    while (bytes.size() - pos >= 8) {
        const uint8_t* head = bytes.data() + pos;
        // Held in 64 bits so that adding the pad byte to a size of 0xFFFFFFFF does not wrap to 0.
        uint64_t size = read_u32le(head + 4);
        std::size_t body = pos + 8;
        std::size_t left = bytes.size() - body;
        if (std::memcmp(head, "fmt ", 4) == 0 && !fmt) {
            // A cut-off format chunk is an error, while a cut-off data chunk is shortened below to
            // the bytes present.
            if (size > left) return vexo::err(AudioError::BadWav);
            fmt = bytes.data() + body;
            fmt_size = static_cast<std::size_t>(size);
        } else if (std::memcmp(head, "data", 4) == 0 && !have_data) {
            data = bytes.subspan(body, static_cast<std::size_t>(std::min<uint64_t>(size, left)));
            have_data = true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6. Stopping when nothing
        // would be left keeps `pos` inside the bytes.
        if (size + (size & 1) >= left) break;
        pos = body + static_cast<std::size_t>(size + (size & 1));
    }
    // The fields read below end at byte 16 of the format chunk.
    if (!fmt || !have_data || fmt_size < 16) return vexo::err(AudioError::BadWav);

    uint16_t tag = read_u16le(fmt);
    uint16_t channels = read_u16le(fmt + 2);
    uint32_t rate = read_u32le(fmt + 4);
    uint16_t block_align = read_u16le(fmt + 12);
    uint16_t bits = read_u16le(fmt + 14);
    if (tag == 0xFFFE) {
        // Extensible: the sub-format GUID begins with the plain format tag.
        if (fmt_size < 40) return vexo::err(AudioError::BadWav);
        tag = read_u16le(fmt + 24);
    }
    if (channels == 0 || rate == 0) return vexo::err(AudioError::BadWav);
    if (tag != 1 || bits != 16) return vexo::err(AudioError::UnsupportedWav);
    // Two bytes a channel, so stereo must say 4. With the zero-channel check above, this also
    // makes the division below valid.
    if (block_align != channels * 2u) return vexo::err(AudioError::BadWav);

    // A trailing partial frame is dropped: 10 bytes of stereo give 2 frames.
    std::size_t frames = data.size() / block_align;
    if (too_long(frames, channels, rate)) return vexo::err(AudioError::TooLong);
    PcmData pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.resize(frames * channels);
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] = static_cast<int16_t>(read_u16le(data.data() + 2 * i));
    }
    return pcm;
}

// Decodes block by block to interleaved 16-bit samples, testing the length after each block, so an
// overlong stream is given up before its samples pile up.
vexo::Result<PcmData, AudioError> decode_ogg(std::span<const uint8_t> bytes) {
    if (!is_ogg(bytes)) return vexo::err(AudioError::Unrecognised);
    MemoryStream stream{bytes, 0};
    // No close callback: the stream is a local over borrowed bytes, with nothing to close.
    ov_callbacks callbacks{mem_read, mem_seek, nullptr, mem_tell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) < 0) {
        return vexo::err(AudioError::BadOgg);  // vf is already cleared
    }
    // Clears the decoder on each return from here on, before `vf` and `stream`, declared earlier,
    // go out of scope.
    struct Closer {
        OggVorbis_File* vf;
        ~Closer() { ov_clear(vf); }
    } closer{&vf};

    const vorbis_info* info = ov_info(&vf, -1);
    // These bounds also make the narrowing casts below exact.
    if (!info || info->channels < 1 || info->channels > 255 || info->rate < 1 ||
        info->rate > 0x7FFFFFFF) {
        return vexo::err(AudioError::BadOgg);
    }
    PcmData pcm;
    pcm.channels = static_cast<uint16_t>(info->channels);
    pcm.rate = static_cast<uint32_t>(info->rate);
    uint64_t frames = 0;
    for (;;) {
        float** planes = nullptr;
        int link = 0;
        long n = ov_read_float(&vf, &planes, 1024, &link);
        if (n == 0) break;
        // A gap in the data is skipped; decoding goes on with what follows it.
        if (n == OV_HOLE) continue;
        if (n < 0) return vexo::err(AudioError::BadOgg);
        const vorbis_info* li = ov_info(&vf, link);
        // A chained stream may change format at a new link. PcmData has one rate and one channel
        // count, so decoding ends there and keeps what came before.
        if (!li || li->channels != pcm.channels || li->rate != static_cast<long>(pcm.rate)) break;
        frames += static_cast<uint64_t>(n);
        if (too_long(frames, pcm.channels, pcm.rate)) return vexo::err(AudioError::TooLong);
        for (long i = 0; i < n; ++i) {
            for (int c = 0; c < pcm.channels; ++c) {
                // Full scale 1.0 becomes 32768, one more than int16_t can hold, hence the clamp to
                // 32767.
                float v = std::clamp(planes[c][i] * 32768.0f, -32768.0f, 32767.0f);
                pcm.samples.push_back(static_cast<int16_t>(std::lrint(v)));
            }
        }
    }
    return pcm;
}

// Resamples by linear interpolation to stereo floats at the device rate, so that the mixer only
// has to scale and add. No frames in gives an empty sound.
vexo::Result<Sound, AudioError> to_device_sound(const PcmData& pcm) {
    if (pcm.channels == 0 || pcm.rate == 0) return vexo::err(AudioError::BadWav);
    const std::size_t in_frames = pcm.samples.size() / pcm.channels;
    const uint64_t out_frames = device_frames(in_frames, pcm.rate);
    if (out_frames > kMaxSoundFrames) return vexo::err(AudioError::TooLong);

    auto sample = [&](std::size_t frame, int side) {
        // Mono goes to both sides; of more than two channels, the first two are used.
        std::size_t c = pcm.channels == 1 ? 0 : static_cast<std::size_t>(side);
        return static_cast<float>(pcm.samples[frame * pcm.channels + c]) * (1.0f / 32768.0f);
    };
    Sound sound;
    sound.samples.resize(static_cast<std::size_t>(out_frames) * 2);
    for (uint64_t i = 0; i < out_frames; ++i) {
        // Output frame i lies at source position i * rate / 44100.
        uint64_t num = i * pcm.rate;
        // Whole and fractional parts come from integer arithmetic, so no error builds up over a
        // long sound. At 22050, output frame 1 gives num 22050, k 0 and t 0.5: halfway between
        // source frames 0 and 1.
        std::size_t k = static_cast<std::size_t>(num / kDeviceRate);
        float t = static_cast<float>(num % kDeviceRate) / static_cast<float>(kDeviceRate);
        // The last source frame has no successor and is blended with itself.
        std::size_t k1 = std::min(k + 1, in_frames - 1);
        for (int side = 0; side < 2; ++side) {
            float a = sample(k, side);
            float b = sample(k1, side);
            sound.samples[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(side)] =
                a + (b - a) * t;
        }
    }
    return sound;
}

// The format is chosen by the leading bytes alone. The result is shared and constant, so several
// players can play one decoded sound without copying its samples.
vexo::Result<SoundRef, AudioError> decode_sound(std::span<const uint8_t> bytes) {
    auto pcm = is_wav(bytes)   ? parse_wav(bytes)
               : is_ogg(bytes) ? decode_ogg(bytes)
                               : vexo::Result<PcmData, AudioError>(vexo::err(AudioError::Unrecognised));
    if (!pcm) return vexo::err(pcm.error());
    auto sound = to_device_sound(*pcm);
    if (!sound) return vexo::err(sound.error());
    return SoundRef(std::make_shared<const Sound>(std::move(sound).value()));
}

// ---------------------------------------------------------------- mixer

struct Mixer::Player {
    // One playing sound. Either `sound` or `source` is set, as play and play_source see to; fill
    // picks its branch by `sound`.
    PlayerId id = kNoPlayer;
    float volume = 1.0f;
    SoundRef sound;
    std::size_t position = 0;  // next frame of `sound`
    std::unique_ptr<StereoSource> source;
};

Mixer::Mixer() { retired_.reserve(64); }
Mixer::~Mixer() = default;

// A silent mixer still hands out a fresh id but drops the player, so the caller needs no special
// case: is_playing simply says false for it.
PlayerId Mixer::add(Player&& player) {
    std::vector<Player> dropped;  // destroyed after the lock is let go
    PlayerId id;
    {
        std::lock_guard lock(mutex_);
        id = next_id_++;
        player.id = id;
        if (silent_) dropped.push_back(std::move(player));
        else players_.push_back(std::move(player));
    }
    return id;
}

PlayerId Mixer::play(SoundRef sound, float volume) {
    if (!sound) return kNoPlayer;
    Player p;
    p.volume = clean_volume(volume);
    p.sound = std::move(sound);
    return add(std::move(p));
}

PlayerId Mixer::play_source(std::unique_ptr<StereoSource> source, float volume) {
    if (!source) return kNoPlayer;
    Player p;
    p.volume = clean_volume(volume);
    p.source = std::move(source);
    return add(std::move(p));
}

void Mixer::set_volume(PlayerId id, float volume) {
    std::lock_guard lock(mutex_);
    for (Player& p : players_) {
        if (p.id == id) p.volume = clean_volume(volume);
    }
}

// An id that is unknown or has already ended is ignored. The player is moved out under the lock
// and destroyed after it, so the audio callback does not wait for its memory to be freed.
void Mixer::stop(PlayerId id) {
    std::vector<Player> dropped;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.id == id; });
        if (it == players_.end()) return;
        dropped.push_back(std::move(*it));
        players_.erase(it);
    }
}

void Mixer::stop_all() {
    std::vector<Player> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(players_);
        // Players that have ended but are not yet released go too, so no sound or source is held
        // by the mixer afterwards.
        for (Player& p : retired_) dropped.push_back(std::move(p));
        retired_.clear();
    }
}

// False as soon as fill has retired the player, even if release_finished has not yet destroyed it.
bool Mixer::is_playing(PlayerId id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(players_.begin(), players_.end(), [&](const Player& p) { return p.id == id; });
}

std::optional<float> Mixer::volume(PlayerId id) const {
    std::lock_guard lock(mutex_);
    for (const Player& p : players_) {
        if (p.id == id) return p.volume;
    }
    return std::nullopt;
}

std::vector<PlayerId> Mixer::players() const {
    std::lock_guard lock(mutex_);
    std::vector<PlayerId> ids;
    for (const Player& p : players_) ids.push_back(p.id);
    return ids;
}

// Affects players added from now on; those already playing go on.
void Mixer::set_silent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

// Adds each player's next frames, scaled by its volume, into interleaved stereo. The lock is held
// throughout, so calls from other threads wait until the block is mixed.
void Mixer::fill(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / 2;
    std::lock_guard lock(mutex_);
    if (scratch_.size() < frames * 2) scratch_.resize(frames * 2);
    for (std::size_t i = 0; i < players_.size();) {
        Player& p = players_[i];
        bool ended;
        if (p.sound) {
            const std::vector<float>& s = p.sound->samples;
            std::size_t n = std::min(frames, p.sound->frames() - p.position);
            const float* src = s.data() + p.position * 2;
            for (std::size_t k = 0; k < n * 2; ++k) out[k] += src[k] * p.volume;
            p.position += n;
            ended = p.position >= p.sound->frames();
        } else {
            std::span<float> buf(scratch_.data(), frames * 2);
            // A source that gives fewer frames than asked has ended. One that ends exactly with
            // the block is retired in the next, when it gives 0.
            std::size_t n = std::min(p.source->fill(buf), frames);
            for (std::size_t k = 0; k < n * 2; ++k) out[k] += buf[k] * p.volume;
            ended = n < frames;
        }
        if (ended) {
            // Moved aside, not destroyed, so that freeing a sound or source is left to
            // release_finished or stop_all. `i` stays put because the next player slides into its
            // place.
            retired_.push_back(std::move(p));
            players_.erase(players_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Clamped after summing, not per player: two samples of 0.7 add up to 1.4 and go out as 1.0.
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

void Mixer::release_finished() {
    std::vector<Player> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(retired_);
    // `dropped` is declared before the lock, so it is destroyed after the
    // lock is released.
}

// ---------------------------------------------------------------- device

namespace {

// Called by SDL on its audio thread. `len` counts bytes: 8192 are 2048 floats, or 1024 stereo
// frames.
void SDLCALL pull_mixer(void* userdata, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(userdata);
    std::span<float> out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float));
    mixer->fill(out);
}

}  // namespace

// Returns null when audio cannot be started, with the subsystem released again. The callback keeps
// a bare pointer to `mixer`, which must therefore outlive the device.
std::unique_ptr<AudioDevice> AudioDevice::open(Mixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kDeviceRate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = pull_mixer;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; the callback starts to run from here.
    SDL_PauseAudioDevice(id, 0);
    return std::unique_ptr<AudioDevice>(new AudioDevice(id));
}

AudioDevice::~AudioDevice() {
    // Closing comes first: once it returns, the callback no longer runs and the mixer may go. The
    // quit then balances the init in open.
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace finwhirl::app
