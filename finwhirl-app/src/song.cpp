// Module music: the five music channels and their players, driven by the game flow's faders.
#include "finwhirl_app/song.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace finwhirl::app {

// Keeps the game's music in step with its faders: a bank holds the module bytes, the library and
// one player slot per channel, and play_music brings each slot in line with its fader. When a
// channel needs a new player, its bytes are first opened as a test, then opened again as a decoder
// that the mixer takes over. The decoder renders the module block by block and hands it out as
// single float samples, left and right in turn. The change counters kept in the slots decide
// between restarting and only adjusting the volume.
MusicBank make_music_bank(vexo::OpenMptLibraryRef library, SharedBytes alien_module,
                          SharedBytes finwh2_module) {
    MusicBank bank;
    bank.module_bytes[ALIEN_CHANNEL] = std::move(alien_module);
    bank.module_bytes[FINWH2_CHANNEL] = std::move(finwh2_module);
    bank.library = std::move(library);
    return bank;
}

std::optional<Song> song_from_bytes(const vexo::OpenMptLibraryRef& library, SharedBytes bytes,
                                    int32_t start_order) {
    if (!library || !bytes) return std::nullopt;
    {
        auto test = vexo::openmpt_create_module(library, *bytes);
        if (!test) return std::nullopt;
        // The test module is destroyed here.
    }
    return Song{library, std::move(bytes), start_order};
}

SongDecoder::SongDecoder(vexo::ModuleHandle module) : module_(std::move(module)) {}

// Samples come from a buffered block, and the module is read again only once that block is used
// up. Scaling by 1/32768 maps 16384 to 0.5 and -32768 to -1.0.
std::optional<float> SongDecoder::next() {
    if (position_ >= samples_.size()) {
        samples_.assign(SONG_BLOCK_SAMPLES, 0);
        std::size_t frames;
        {
            std::lock_guard lock(module_lock_);
            frames = vexo::openmpt_read_stereo(module_, SONG_RATE, samples_);
        }
        // The library never renders more than asked; a count beyond the
        // buffer would be its fault, and is cut to it.
        frames = std::min(frames, SONG_BLOCK_SAMPLES / 2);
        // Emptying the buffer keeps the position at its end, so a later call asks the module again
        // instead of replaying old samples.
        if (frames == 0) {
            samples_.clear();
            position_ = 0;
            return std::nullopt;
        }
        samples_.resize(frames * 2);
        position_ = 0;
    }
    return static_cast<float>(samples_[position_++]) * (1.0f / 32768.0f);
}

// Returns the number of whole frames written. A left sample without its right one is dropped, and
// floats past the last whole frame stay untouched.
std::size_t SongDecoder::fill(std::span<float> stereo_frames) {
    const std::size_t frames = stereo_frames.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        auto left = next();
        if (!left) return f;
        auto right = next();
        if (!right) return f;
        stereo_frames[2 * f] = *left;
        stereo_frames[2 * f + 1] = *right;
    }
    return frames;
}

vexo::Result<std::unique_ptr<SongDecoder>, vexo::MusicError> make_song_source(const Song& song) {
    if (!song.library || !song.bytes) return vexo::err(vexo::MusicError{vexo::MusicError::Kind::BadModule, {}});
    auto module = vexo::openmpt_create_module(song.library, *song.bytes);
    if (!module) return vexo::err(module.error());
    // In libopenmpt a repeat count of -1 loops the module without end.
    vexo::openmpt_set_repeat(*module, -1);
    vexo::openmpt_seek_order(*module, song.start_order);
    return std::make_unique<SongDecoder>(std::move(module).value());
}

std::optional<float> song_decoder_next(SongDecoder& decoder) { return decoder.next(); }

namespace {

// Starts the channel's player; false when its module does not open.
bool start_player(const finwhirl::Fader& fader, const vexo::OpenMptLibraryRef& library,
                  const SharedBytes& bytes, PlayerSlot& slot, Mixer& mixer) {
    auto song = song_from_bytes(library, bytes, static_cast<int32_t>(fader.start_order));
    if (!song) return false;
    auto source = make_song_source(*song);
    if (!source) return false;
    // The slot is changed only after both openings succeed, so on failure the caller still finds
    // it without a player.
    slot.player = mixer.play_source(std::move(source).value(), static_cast<float>(fader.gain));
    slot.started_counter = fader.changes;
    slot.failed_counter.reset();
    return true;
}

}  // namespace

void play_music(const finwhirl::Faders& faders, MusicBank& bank, Mixer& mixer) {
    if (!bank.library) return;
    for (std::size_t i = 0; i < MUSIC_CHANNELS; ++i) {
        const finwhirl::Fader& fader = faders[i];
        PlayerSlot& slot = bank.players[i];
        if (!fader.playing) {
            if (slot.player != kNoPlayer) {
                mixer.stop(std::exchange(slot.player, kNoPlayer));
            }
            continue;
        }
        // An unchanged counter means the same start request, so the running player goes on and
        // only follows the gain.
        if (slot.player != kNoPlayer && slot.started_counter == fader.changes) {
            mixer.set_volume(slot.player, static_cast<float>(fader.gain));
            continue;
        }
        // A new player: the old one, if any, stops at once.
        if (slot.player != kNoPlayer) mixer.stop(std::exchange(slot.player, kNoPlayer));
        if (!bank.module_bytes[i]) continue;
        // A module that failed to open is not tried again on each call, only once the fader's
        // counter has moved on.
        if (slot.failed_counter == fader.changes) continue;
        if (!start_player(fader, bank.library, bank.module_bytes[i], slot, mixer)) {
            slot.failed_counter = fader.changes;
        }
    }
}

}  // namespace finwhirl::app
