#pragma once
// Start-up loading: the manifest, every image of it into the ImageBank with
// the images derived from them, the preloaded sounds into the SoundBank, the
// music library and the two module files. Everything is read and decoded
// once, before the game's first frame; the game then draws and plays from
// memory.
//
// The files are found ignoring case through a vexo::PathLookup, so that each
// folder is listed at most once however many names miss their exact
// spelling. The functions that load many files take the caller's (one for
// the whole start-up) or, given none, make their own for the call.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "finwhirl_app/render/sprite_sheets.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "vexo/image.hpp"
#include "vexo/openmpt.hpp"
#include "vexo/resources.hpp"
#include "vexo/result.hpp"

namespace finwhirl::app {

// The pets' names by PetId 0 to 23.
inline constexpr std::array<std::string_view, 24> PET_NAMES = {
    "DEVUZU", "VARA",      "DUROR",   "ZEZOR",    "VOZO",  "RIVEV",    "DARO",        "VEROV",
    "VUROD",  "VEZEZAVOD", "ZIDIVEZ", "DIZIVEZA", "RIDOV", "DERO",     "VAROZOD",     "VUVIZO",
    "ZUZ",    "ZORO",      "RIDID",   "REVOVO",   "ZOZIZODE", "REVEVEVORER", "ROZEZIZ", "ZIRAZI",
};

// The manifest sound id of each SoundId 0 to 47.
inline constexpr std::array<std::string_view, 48> SOUND_NAMES = {
    "SOUND_DROPFOOD",   "SOUND_SLURP",     "SOUND_SLURP2",    "SOUND_SLURP3",     "SOUND_POINTS",
    "SOUND_POINTS2",    "SOUND_POINTS3",   "SOUND_POINTS4",   "SOUND_SPLASH",     "SOUND_SPLASH2",
    "SOUND_SPLASH3",    "SOUND_BUY",       "SOUND_GROW",      "SOUND_DIE",        "SOUND_BUZZER",
    "SOUND_AWOOGA",     "SOUND_ROAR",      "SOUND_ZAP",       "SOUND_ZZAM",       "SOUND_RICOCHET",
    "SOUND_HIT",        "SOUND_CHOMP",     "SOUND_CHOMP2",    "SOUND_EXPLODE",    "SOUND_EXPLOSION1",
    "SOUND_DIAMOND",    "SOUND_HATCH",     "SOUND_BUBBLES",   "SOUND_VARAOPEN",   "SOUND_VARACLOSE",
    "SOUND_PEARL",      "SOUND_PUNCH",     "SOUND_BABY",      "SOUND_FART",       "SOUND_FART2",
    "SOUND_SING",       "SOUND_UNLEASH",   "SOUND_SONAR",     "SOUND_HEAL",       "SOUND_EEL1",
    "SOUND_EEL2",       "SOUND_EEL3",      "SOUND_TAPGLASS",  "SOUND_TREASURE",   "SOUND_SFX",
    "SOUND_GUFFAW",     "SOUND_MISSLE",    "SOUND_INTERFER",
};

// The SoundIds loaded at start-up, in load order: exactly 0 to 27. Requests
// for the others play nothing.
inline constexpr std::array<uint8_t, 28> PRELOADED_SOUNDS = {
    26, 27, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
};

// The playable bytes of the preloaded sounds by manifest sound id: an Ogg
// file as read, or the WAV file made from an AU file.
struct SoundBank {
    std::unordered_map<std::string, std::vector<uint8_t>> sounds;

    // The bytes of a sound id, or null.
    const std::vector<uint8_t>* find(std::string_view id) const;
};

// A file's bytes, immutable and shared.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The two module files.
inline constexpr std::string_view ALIEN_MODULE = "music/Alien.mo3";
inline constexpr std::string_view FINWH2_MODULE = "music/Finwh2.mo3";

// Why start-up stops after the data folder was found (exit code 101).
struct LoadError {
    enum class Kind : uint8_t {
        ReadManifest,   // "properties/resources.xml" cannot be read or is not UTF-8
        ParseManifest,  // it does not parse
        LoadImages,     // an image cannot be loaded
    };
    Kind kind = Kind::ReadManifest;
    std::string detail;  // the read error, or the debug form of the manifest or image error

    bool operator==(const LoadError&) const = default;
};

// "read resources.xml: {}", "parse resources.xml: {}" or "load images: {}".
std::string load_error_line(const LoadError& error);

// Everything start-up reads from the data folder, kept for the engine's
// resources.
struct LoadedGame {
    std::filesystem::path data_dir;
    vexo::Manifest manifest;
    ImageBank images;
    SoundBank sounds;
    vexo::OpenMptLibraryRef music_library;  // null without music
    SharedBytes alien_module;               // null when the file cannot be read
    SharedBytes finwh2_module;
};

// "properties/resources.xml" under the folder (the name as written), read
// whole as UTF-8 and parsed.
vexo::Result<vexo::Manifest, LoadError> read_manifest(const std::filesystem::path& data_dir);

// The budget of all decoded manifest images together, in bytes of RGBA
// pixels. A full-size install (320 images) decodes to 253 MB, and no single
// image may pass 50 MB (vexo::kImageMemoryLimit); 1 GiB leaves room for a
// data folder four times that size, and stops an install of many small files
// that declare 3500 x 3500 pictures (49 MB each) at the 21st of them.
inline constexpr uint64_t kImageBankBudget = uint64_t{1} << 30;

// The running total of decoded image memory, counted in manifest order.
class ImageBudget {
public:
    explicit ImageBudget(uint64_t limit) : limit_(limit) {}

    // Adds the bytes of one image; false once the total passes the limit.
    // The total saturates instead of wrapping.
    bool take(uint64_t bytes) {
        used_ = bytes > UINT64_MAX - used_ ? UINT64_MAX : used_ + bytes;
        return used_ <= limit_;
    }
    uint64_t used() const { return used_; }
    uint64_t limit() const { return limit_; }

    // The bytes of an image's pixels.
    static uint64_t bytes_of(const vexo::PixelImage& image) { return uint64_t{image.pixels.size()} * 4; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
};

// How prepare_images decodes.
struct ImageLoading {
    unsigned threads = 0;                 // decoding threads; 0: one per core, at most 16
    uint64_t budget = kImageBankBudget;  // of all manifest images together
};

// The threads of `threads` = 0: one per core this process may run on, at
// most 16.
unsigned decoding_threads();

// Every Image entry of the manifest, in order, under its id (a later entry
// with the same id replaces the earlier image); then the crease strips, the
// tank masks, the title-page mask and the 40 x 40 pet icons. The first image
// in manifest order that cannot be loaded ends it with its error; so does the
// image at which the total of the decoded images passes the budget, with
// Decode(Limit) naming its file.
//
// The files are decoded on several threads, each into its own image, a
// bounded number of entries ahead of the first entry not yet counted; the
// bank, the error and everything else come out as one thread in manifest
// order would make them.
vexo::Result<ImageBank, vexo::ImageError> prepare_images(const std::filesystem::path& data_dir,
                                                         const vexo::Manifest& manifest,
                                                         vexo::PathLookup* lookup = nullptr,
                                                         ImageLoading how = {});

// The playable bytes of one sound: the first manifest entry with the id must
// be a Sound entry, its file is found with the extensions "ogg" then "au",
// and an AU file is turned into WAV. None when any step fails.
std::optional<std::vector<uint8_t>> load_sound_bytes(const std::filesystem::path& data_dir,
                                                     const vexo::Manifest& manifest, std::string_view id,
                                                     vexo::PathLookup* lookup = nullptr);

// The sounds of PRELOADED_SOUNDS that load; the others are left out
// silently.
SoundBank load_sounds(const std::filesystem::path& data_dir, const vexo::Manifest& manifest,
                      vexo::PathLookup* lookup = nullptr);

// A file under the data folder (found ignoring case), read whole; null when
// it is missing or cannot be read.
SharedBytes read_music_file(const std::filesystem::path& data_dir, std::string_view name,
                            vexo::PathLookup* lookup = nullptr);

// The music library, unless `no_music`; when it does not load, one line
// "music disabled: {}" on `warnings` and null.
vexo::OpenMptLibraryRef load_music_library(bool no_music, std::ostream& warnings);

// The manifest, images, sounds, music library and module files, in this
// order. Stops at the first fatal error.
vexo::Result<LoadedGame, LoadError> load_game(const std::filesystem::path& data_dir, bool no_music,
                                              std::ostream& warnings,
                                              vexo::PathLookup* lookup = nullptr);

// The grid of the first manifest entry with an id, when it is an Image
// entry. The lookup refers to the manifest, which must outlive it.
ManifestGridLookup manifest_grid_lookup(const vexo::Manifest& manifest);

}  // namespace finwhirl::app
