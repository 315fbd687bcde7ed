#pragma once
// Module music: five channels driven by the five faders of the game flow.
// Channel 1 plays "music/Alien.mo3", channel 4 "music/Finwh2.mo3"; channels
// 0, 2 and 3 have no module and stay silent. Each fixed step `play_music`
// starts, restarts, stops and sets the volume of the channels' players in
// the mixer; a player's source is a `SongDecoder`, which the mixer pulls on
// the audio thread and which renders the module through the music library
// in blocks of 1024 stereo frames.
//
// Nothing here ends the program or reports to the player: without the
// library there is no music, and a module that is missing or does not open
// leaves its channel silent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "finwhirl/profile.hpp"
#include "finwhirl_app/platform/audio.hpp"
#include "finwhirl_app/startup/loading.hpp"
#include "vexo/openmpt.hpp"
#include "vexo/result.hpp"

namespace finwhirl::app {

inline constexpr std::size_t MUSIC_CHANNELS = finwhirl::FADER_COUNT;
inline constexpr std::size_t ALIEN_CHANNEL = 1;
inline constexpr std::size_t FINWH2_CHANNEL = 4;

// The music library renders at the device rate, 1024 stereo frames a block.
inline constexpr int32_t SONG_RATE = 44100;
inline constexpr std::size_t SONG_BLOCK_SAMPLES = 2048;

// One channel's current player.
struct PlayerSlot {
    PlayerId player = kNoPlayer;  // kNoPlayer: no player
    // The fader's change counter when the player was started.
    uint32_t started_counter = 0;
    // The fader's change counter when the channel's module last failed to
    // open: the module is not tried again until the counter moves on.
    std::optional<uint32_t> failed_counter;
};

// The module bytes of the channels, their players and the music library.
struct MusicBank {
    std::array<SharedBytes, MUSIC_CHANNELS> module_bytes;  // null: no module
    std::array<PlayerSlot, MUSIC_CHANNELS> players;
    vexo::OpenMptLibraryRef library;  // null: no music for the whole run
};

// The bank at start: Alien.mo3 on channel 1, Finwh2.mo3 on channel 4 (each
// null when its file was not read), no players.
MusicBank make_music_bank(vexo::OpenMptLibraryRef library, SharedBytes alien_module,
                          SharedBytes finwh2_module);

// A module that opens, to be played from `start_order`, row 0. The bytes are
// shared with the bank, never copied.
struct Song {
    vexo::OpenMptLibraryRef library;
    SharedBytes bytes;
    int32_t start_order = 0;
};

// Opens the bytes once to test them and drops that module at once; none when
// they do not open (or there are no bytes).
std::optional<Song> song_from_bytes(const vexo::OpenMptLibraryRef& library, SharedBytes bytes,
                                    int32_t start_order);

// The sample source of a playing song: 44100 Hz stereo, without end (the
// module repeats for ever). The module is used only under its own lock,
// taken once per refill.
class SongDecoder final : public StereoSource {
public:
    explicit SongDecoder(vexo::ModuleHandle module);

    // The next sample as a float (sample x 2^-15), or none at the end of the
    // source: when a refill renders no frames.
    std::optional<float> next();

    // The mixer's pull: whole stereo frames from `next`; fewer than asked
    // ends the player.
    std::size_t fill(std::span<float> stereo_frames) override;

private:
    std::vector<int16_t> samples_;
    std::mutex module_lock_;
    vexo::ModuleHandle module_;
    std::size_t position_ = 0;
};

// Opens the song's module again, sets it to repeat without end and seeks to
// its start order. A module that opened before but not now gives BadModule.
vexo::Result<std::unique_ptr<SongDecoder>, vexo::MusicError> make_song_source(const Song& song);

// The next sample of the decoder; see SongDecoder::next.
std::optional<float> song_decoder_next(SongDecoder& decoder);

// One fixed step of the music, after the step's sound effects:
// - a playing fader whose player was started at its current change counter
//   sets that player's volume to its gain;
// - a playing fader without a player, or whose counter moved on, stops the
//   old player and starts a new one at the fader's start order and gain;
//   a channel without module bytes, or whose module fails to open, stays
//   silent, and its module is not tried again until the counter moves on;
// - a fader that does not play stops its player.
// Nothing happens without the library.
void play_music(const finwhirl::Faders& faders, MusicBank& bank, Mixer& mixer);

}  // namespace finwhirl::app
