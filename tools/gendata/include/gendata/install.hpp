#pragma once
// A synthetic game-data folder: "properties/resources.xml", "images",
// "sounds", "data" and "music", made from nothing but code.
//
// It holds every image, sound and music module that the game looks up, with
// the sizes and cell grids that the screens draw them by. Pictures are plain
// coloured shapes (a fish, pet or alien a creature with a tail and an eye,
// other sprite cells an ellipse with an eye, a button a rounded box, a
// background flat bands) so that composed frames show recognisable pixels. Images come as JPEG files with mask files, PNG and
// GIF; sounds as Ogg Vorbis and Sun AU (mu-law and 16-bit linear).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vexo/image.hpp"

namespace gendata {

struct InstallOptions {
    // Hundreds of textured images of realistic size, as a real install has
    // (the start-up benchmark); the images that the game looks up keep
    // their sizes and grids.
    bool full_size = false;
    // The manifest holds an Image entry without its path, so it does not
    // parse.
    bool broken_manifest = false;
    // BROKEN_IMAGE_FILE holds bytes of no image format.
    bool broken_image = false;
    // Files not written, as relative paths in the form the generator writes
    // them ("sounds/hatch.ogg", "music/Alien.mo3"); the manifest still names
    // them.
    std::vector<std::string> without;
    // Manifest ids ("IMAGE_ZZZ", "SOUND_BUY") left out of the manifest,
    // together with their files.
    std::vector<std::string> without_entries;
    // That many more Image entries, "IMAGE_HUGE0" and on, at the end of the
    // manifest, each a HUGE_IMAGE_SIZE square PNG of a single colour: a few
    // kilobytes on disk, close to 50 MB decoded.
    uint32_t huge_images = 0;
};

inline constexpr uint32_t HUGE_IMAGE_SIZE = 3500;

// The file that broken_image spoils.
inline constexpr const char* BROKEN_IMAGE_FILE = "images/food.png";

// The two music modules.
inline constexpr const char* ALIEN_MODULE_FILE = "music/Alien.mo3";
inline constexpr const char* FINWH2_MODULE_FILE = "music/Finwh2.mo3";

enum class ImageFormat : uint8_t { Jpeg, Png, Gif };

// Where an image's alpha comes from.
enum class MaskKind : uint8_t {
    None,        // the colour file's own alpha (PNG, GIF), or opaque (JPEG)
    Leading,     // a mask file "<folder>/_<file>" beside the colour file
    Trailing,    // a mask file "<name>_"
    AlphaImage,  // a whole-size mask named by the entry's alphaimage
    AlphaGrid,   // a one-cell mask named by the entry's alphagrid
    MaskOnly,    // only a "<folder>/_<file>" mask: white with its alpha
};

// What is drawn in the picture.
enum class Shape : uint8_t {
    Backdrop,  // opaque flat bands and a few boxes
    Sprite,    // per cell a picture of "gendata/sprites.hpp", else an ellipse
               // with an eye on its right; clear outside
    Buttons,   // per cell a rounded box with a darker rim, clear corners
    Panel,     // one rounded box with a wide rim (nine-slice pictures)
    Glow,      // a half-transparent soft band (additive pictures)
    Mask,      // a white picture whose alpha holds rocks along the bottom
    Crease,    // a thin dark line whose alpha changes along it
};

// One image of the install.
struct InstallImage {
    std::string group;      // the manifest group
    std::string id;         // the manifest id, "IMAGE_SMALLSWIM"
    std::string path;       // the image name the entry resolves to, "images/smallswim"
    std::string file;       // the colour file as written, "images/smallswim.jpg"; empty for MaskOnly
    std::string mask_file;  // the mask file as written, or empty
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t cols = 1;  // the cell grid written in the manifest
    int32_t rows = 1;
    ImageFormat format = ImageFormat::Png;
    MaskKind mask = MaskKind::None;
    ImageFormat mask_format = ImageFormat::Png;
    Shape shape = Shape::Backdrop;
    bool textured = false;  // a fine texture over the shapes (full size)
};

enum class SoundFormat : uint8_t { Ogg, AuMulaw, AuPcm16 };

// One sound of the install.
struct InstallSound {
    std::string id;    // "SOUND_DROPFOOD"
    std::string path;  // the name the entry resolves to, "sounds/dropfood"
    std::string file;  // the file as written, "sounds/dropfood.ogg"
    SoundFormat format = SoundFormat::Ogg;
    uint32_t sample_rate = 22050;
    uint32_t channels = 1;
};

// The images in manifest order (entries left out by `without_entries` are
// not listed).
std::vector<InstallImage> install_images(const InstallOptions& options = {});

// The 48 sounds of the game's sound table, in its order.
std::vector<InstallSound> install_sounds(const InstallOptions& options = {});

// The picture that loading the image should give: its colours, and the alpha
// of its mask (JPEG files and JPEG masks come back close to it, not equal).
// Clear pixels are transparent black.
vexo::PixelImage install_picture(const InstallImage& image);

// Writes the whole folder. Throws std::runtime_error when a file cannot be
// written.
void write_install(const std::filesystem::path& dir, const InstallOptions& options = {});

}  // namespace gendata
