// Start-up loading: the manifest, the images, the preloaded sounds and the music, read once into memory.
#include "finwhirl_app/startup/loading.hpp"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#ifdef __linux__
#include <sched.h>
#endif

#include "finwhirl_app/platform/os.hpp"
#include "finwhirl_app/startup/setup.hpp"
#include "vexo/au.hpp"

namespace finwhirl::app {

namespace fs = std::filesystem;
using vexo::PixelImage;

namespace {

// Upper bounds of the files read whole at start-up, far above anything the
// game ships: a file that names an endless device or a huge file fails
// instead of filling the memory.
constexpr uintmax_t kMaxManifestBytes = 64u << 20;
constexpr uintmax_t kMaxSoundBytes = 256u << 20;
constexpr uintmax_t kMaxModuleBytes = 256u << 20;

bool ends_with_au(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext.size() == 3 && ext[0] == '.' && (ext[1] == 'a' || ext[1] == 'A') && (ext[2] == 'u' || ext[2] == 'U');
}

// Replaces the mask image with the cut of the source at (x, y) of the
// mask's size, carrying the mask's alpha. Nothing when either is missing.
void cut_with_mask(ImageBank& bank, const std::string& source_id, const std::string& mask_id, uint32_t x,
                   uint32_t y) {
    const auto source = bank.image_map.find(source_id);
    const auto mask = bank.image_map.find(mask_id);
    if (source == bank.image_map.end() || mask == bank.image_map.end()) return;
    PixelImage cut = vexo::crop_image(source->second, x, y, mask->second->width, mask->second->height);
    mask->second = vexo::copy_alpha(std::move(cut), mask->second);
}

void tile_in_place(ImageBank& bank, const std::string& id, uint32_t width, uint32_t height) {
    const auto found = bank.image_map.find(id);
    if (found != bank.image_map.end()) found->second = vexo::tile_image(found->second, width, height);
}

using LoadedImage = vexo::Result<PixelImage, vexo::ImageError>;

// The manifest's images decoded by several threads at once, each into its
// own image, and counted in manifest order against the memory budget as
// soon as the entries before them are done. An entry is started only while
// it lies fewer than `window` entries past the first one not yet counted,
// and, unless no other is being decoded, only while the budget has room for
// what is counted, what waits to be counted and, for each decode under way,
// as much as the largest image decoded so far: near the budget the threads
// take turns, so that the memory held passes it by about one image (by one
// image of the decoders' limit per thread at worst, when the images grow
// larger than any before them). The first entry in manifest order that
// fails, or at which the total passes the budget, ends the work: nothing
// after it is started, and what was decoded after it is dropped.
class ImageDecoding {
public:
    ImageDecoding(const fs::path& data_dir, const std::vector<const vexo::ManifestResource::Image*>& entries,
                  vexo::PathLookup* lookup, size_t window, uint64_t budget)
        : data_dir_(data_dir),
          entries_(entries),
          lookup_(lookup),
          window_(std::max<size_t>(window, 1)),
          budget_(budget),
          results_(entries.size()),
          end_(entries.size()) {}

    // Takes the next entry and decodes it, until none is left to start.
    void work() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                ready_.wait(hold, [&] { return next_ >= end_ || may_start(); });
                if (next_ >= end_) return;
                index = next_++;
                ++running_;
            }
            LoadedImage image = vexo::load_resource_image(data_dir_, *entries_[index], lookup_);
            std::lock_guard<std::mutex> hold(mutex_);
            --running_;
            ready_.notify_all();
            if (index >= end_) continue;  // an earlier entry ended the work
            if (image.ok()) {
                waiting_bytes_ += ImageBudget::bytes_of(*image);
                largest_ = std::max(largest_, ImageBudget::bytes_of(*image));
            }
            results_[index].emplace(std::move(image));
            count_in_order();
        }
    }

    // The entry that ended the work, once every thread has returned.
    std::optional<size_t> failure() const { return end_ < entries_.size() ? std::optional(end_) : std::nullopt; }
    bool over_budget() const { return over_budget_; }
    LoadedImage& result(size_t index) { return *results_[index]; }

private:
    bool may_start() const {
        if (next_ >= counted_ + window_) return false;
        if (running_ == 0) return true;
        ImageBudget room(budget_.limit());
        return room.take(budget_.used()) && room.take(waiting_bytes_) && room.take((running_ + 1) * largest_);
    }

    void count_in_order() {
        while (counted_ < end_ && results_[counted_]) {
            const LoadedImage& image = *results_[counted_];
            const uint64_t bytes = image.ok() ? ImageBudget::bytes_of(*image) : 0;
            waiting_bytes_ -= bytes;
            if (!image.ok() || !budget_.take(bytes)) {
                over_budget_ = image.ok();
                end_ = counted_;
                for (size_t later = end_ + 1; later < results_.size(); ++later) results_[later].reset();
                return;
            }
            ++counted_;
        }
    }

    const fs::path& data_dir_;
    const std::vector<const vexo::ManifestResource::Image*>& entries_;
    vexo::PathLookup* lookup_;
    const size_t window_;

    std::mutex mutex_;  // guards everything below
    std::condition_variable ready_;
    ImageBudget budget_;
    std::vector<std::optional<LoadedImage>> results_;
    size_t next_ = 0;     // the next entry to start
    size_t counted_ = 0;  // the entries before it are counted
    size_t end_;          // no entry from here on is needed
    size_t running_ = 0;  // entries being decoded
    uint64_t waiting_bytes_ = 0;  // of the decoded entries not yet counted
    uint64_t largest_ = 0;        // the most bytes of one decoded image
    bool over_budget_ = false;
};

// Decode(Limit) for the entry at which the decoded images pass the budget,
// naming its colour file (or, without one, the name as written).
vexo::ImageError budget_error(const fs::path& data_dir, const vexo::ManifestResource::Image& entry,
                              vexo::PathLookup* lookup, uint64_t budget) {
    vexo::ImageError e;
    e.kind = vexo::ImageError::Kind::Decode;
    e.path = vexo::resolve_first_candidate(data_dir, entry.path, vexo::kImageExtensions, lookup)
                 .value_or(vexo::join_data_path(data_dir, entry.path));
    e.source = {vexo::ImageDecodeSource::Kind::Limit,
                "the images decoded so far exceed the image memory budget of " + std::to_string(budget) + " bytes"};
    return e;
}

}  // namespace

const std::vector<uint8_t>* SoundBank::find(std::string_view id) const {
    const auto found = sounds.find(std::string(id));
    return found == sounds.end() ? nullptr : &found->second;
}

std::string load_error_line(const LoadError& error) {
    switch (error.kind) {
        case LoadError::Kind::ReadManifest: return "read resources.xml: " + error.detail;
        case LoadError::Kind::ParseManifest: return "parse resources.xml: " + error.detail;
        case LoadError::Kind::LoadImages: return "load images: " + error.detail;
    }
    return error.detail;
}

vexo::Result<vexo::Manifest, LoadError> read_manifest(const fs::path& data_dir) {
    auto bytes = platform::read_file(vexo::join_data_path(data_dir, "properties/resources.xml"), kMaxManifestBytes);
    if (!bytes) return vexo::err(LoadError{LoadError::Kind::ReadManifest, bytes.error()});
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!is_utf8(text)) {
        return vexo::err(LoadError{LoadError::Kind::ReadManifest, "stream did not contain valid UTF-8"});
    }
    auto manifest = vexo::parse_resource_manifest(text);
    if (!manifest) {
        return vexo::err(LoadError{LoadError::Kind::ParseManifest, vexo::manifest_error_debug(manifest.error())});
    }
    return std::move(manifest).value();
}

unsigned decoding_threads() {
    unsigned cores = 0;
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    if (cores == 0) cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, 16u);
}

vexo::Result<ImageBank, vexo::ImageError> prepare_images(const fs::path& data_dir,
                                                         const vexo::Manifest& manifest,
                                                         vexo::PathLookup* lookup, ImageLoading how) {
    vexo::PathLookup own_lookup;
    if (!lookup) lookup = &own_lookup;
    std::vector<const vexo::ManifestResource::Image*> entries;
    for (const vexo::ManifestGroup& group : manifest.groups) {
        for (const vexo::ManifestResource& entry : group.entries) {
            if (const auto* image = std::get_if<vexo::ManifestResource::Image>(&entry.value)) entries.push_back(image);
        }
    }

    const unsigned threads =
        static_cast<unsigned>(std::min<size_t>(how.threads ? how.threads : decoding_threads(), std::max<size_t>(entries.size(), 1)));
    ImageDecoding decoding(data_dir, entries, lookup, 4 * size_t{threads}, how.budget);
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back([&decoding] { decoding.work(); });
            } catch (const std::system_error&) {
                break;  // fewer threads: the rest is decoded by those there are
            }
        }
        decoding.work();
    }

    ImageBank bank;
    if (auto failed = decoding.failure()) {
        if (!decoding.over_budget()) return vexo::err(std::move(decoding.result(*failed).error()));
        return vexo::err(budget_error(data_dir, *entries[*failed], lookup, how.budget));
    }
    bank.image_map.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        bank.image_map.insert_or_assign(entries[i]->id, std::move(decoding.result(i)).value());
    }

    tile_in_place(bank, "IMAGE_VERTCREASE", 8, 60);
    tile_in_place(bank, "IMAGE_HORZCREASE", 60, 8);

    for (int n = 1; n <= 6; ++n) {
        const std::string digit = std::to_string(n);
        cut_with_mask(bank, "IMAGE_AQUARIUM" + digit, "IMAGE_TANKMASK" + digit, 0, 365);
    }
    cut_with_mask(bank, "IMAGE_TITLEPAGE", "IMAGE_TITLEPAGEMASK", 384, 388);

    for (std::string_view name : PET_NAMES) {
        const PixelImage* source = bank.find_image("IMAGE_SCL_" + std::string(name));
        if (!source) continue;
        PixelImage icon = vexo::new_pixel_image(40, 40);
        if (name == "ZUZ") {
            const PixelImage cut = vexo::crop_image(*source, 0, 0, 64, 24);
            vexo::resample_area(cut, icon, 0, 10, 40, 20);
        } else {
            const PixelImage cut = vexo::crop_image(*source, 0, 0, 60, 60);
            vexo::resample_area(cut, icon, 0, 0, 40, 40);
        }
        bank.icon_map.insert_or_assign("IMAGE_" + std::string(name), std::move(icon));
    }
    return bank;
}

std::optional<std::vector<uint8_t>> load_sound_bytes(const fs::path& data_dir, const vexo::Manifest& manifest,
                                                     std::string_view id, vexo::PathLookup* lookup) {
    const vexo::ManifestResource* entry = vexo::find_resource(manifest, id);
    if (!entry) return std::nullopt;
    const auto* sound = std::get_if<vexo::ManifestResource::Sound>(&entry->value);
    if (!sound) return std::nullopt;

    static constexpr std::string_view kExtensions[] = {"ogg", "au"};
    const std::optional<fs::path> file = vexo::resolve_first_candidate(data_dir, sound->path, kExtensions, lookup);
    if (!file) return std::nullopt;
    auto bytes = platform::read_file(*file, kMaxSoundBytes);
    if (!bytes) return std::nullopt;
    if (!ends_with_au(*file)) return std::move(bytes).value();

    const auto parsed = vexo::parse_au_sound(*bytes);
    if (!parsed) return std::nullopt;
    return vexo::build_wav(*parsed);
}

SoundBank load_sounds(const fs::path& data_dir, const vexo::Manifest& manifest, vexo::PathLookup* lookup) {
    vexo::PathLookup own_lookup;
    if (!lookup) lookup = &own_lookup;
    SoundBank bank;
    bank.sounds.reserve(PRELOADED_SOUNDS.size());
    for (uint8_t sound_id : PRELOADED_SOUNDS) {
        const std::string_view name = SOUND_NAMES[sound_id];
        if (auto bytes = load_sound_bytes(data_dir, manifest, name, lookup)) {
            bank.sounds.insert_or_assign(std::string(name), std::move(*bytes));
        }
    }
    return bank;
}

SharedBytes read_music_file(const fs::path& data_dir, std::string_view name, vexo::PathLookup* lookup) {
    const std::optional<fs::path> file = vexo::resolve_resource_path(data_dir, name, lookup);
    if (!file) return nullptr;
    auto bytes = platform::read_file(*file, kMaxModuleBytes);
    if (!bytes) return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes).value());
}

vexo::OpenMptLibraryRef load_music_library(bool no_music, std::ostream& warnings) {
    if (no_music) return nullptr;
    auto library = vexo::load_openmpt();
    if (!library) {
        warnings << "music disabled: " << vexo::music_error_text(library.error()) << '\n';
        return nullptr;
    }
    return std::move(library).value();
}

vexo::Result<LoadedGame, LoadError> load_game(const fs::path& data_dir, bool no_music, std::ostream& warnings,
                                              vexo::PathLookup* lookup) {
    vexo::PathLookup own_lookup;
    if (!lookup) lookup = &own_lookup;
    LoadedGame game;
    game.data_dir = data_dir;

    auto manifest = read_manifest(data_dir);
    if (!manifest) return vexo::err(manifest.error());
    game.manifest = std::move(manifest).value();

    // The sounds and the module files, which fail silently, are read beside
    // the images.
    auto sounds = std::async(std::launch::async | std::launch::deferred, [&] {
        game.sounds = load_sounds(data_dir, game.manifest, lookup);
        game.alien_module = read_music_file(data_dir, ALIEN_MODULE, lookup);
        game.finwh2_module = read_music_file(data_dir, FINWH2_MODULE, lookup);
    });
    auto images = prepare_images(data_dir, game.manifest, lookup);
    sounds.get();
    if (!images) {
        return vexo::err(LoadError{LoadError::Kind::LoadImages, vexo::image_error_debug(images.error())});
    }
    game.images = std::move(images).value();
    game.music_library = load_music_library(no_music, warnings);
    return game;
}

ManifestGridLookup manifest_grid_lookup(const vexo::Manifest& manifest) {
    return [&manifest](std::string_view id) -> std::optional<ManifestGrid> {
        const vexo::ManifestResource* entry = vexo::find_resource(manifest, id);
        if (!entry) return std::nullopt;
        const auto* image = std::get_if<vexo::ManifestResource::Image>(&entry->value);
        if (!image) return std::nullopt;
        return ManifestGrid{image->cols, image->rows};
    };
}

}  // namespace finwhirl::app
