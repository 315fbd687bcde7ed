/*
 * Generates a synthetic game install: pictures with their masks, sounds, music modules, fonts and
 * the manifest that names the pictures and sounds. install_images and install_sounds first turn
 * the tables and options into lists of descriptions, without touching the disk. write_install then
 * draws and encodes each entry, and builds the manifest from the same lists, so files and manifest
 * agree unless an option separates them. Pixels and sound parameters are computed from ids,
 * coordinates and positions instead of random numbers.
 */
#include "gendata/install.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string_view>

#include "gendata/au.hpp"
#include "gendata/game_fonts.hpp"
#include "gendata/images.hpp"
#include "gendata/io.hpp"
#include "gendata/manifest.hpp"
#include "gendata/module.hpp"
#include "gendata/ogg.hpp"
#include "gendata/sprites.hpp"

namespace gendata {

namespace {

namespace fs = std::filesystem;
using vexo::Pixel;
using vexo::PixelImage;

constexpr ImageFormat J = ImageFormat::Jpeg;
constexpr ImageFormat P = ImageFormat::Png;
constexpr ImageFormat G = ImageFormat::Gif;

// One line of the image table. The id is written after the group's "IMAGE_"
// prefix, the name after its "images" folder.
struct Row {
    // The table lines and extra_images fill these fields by position, so their order must not
    // change. Lines may stop early: they then have no mask, PNG as the unused mask format and a
    // file name in small letters.
    std::string group;
    std::string id;
    std::string name;
    // The size of the whole sheet, not of one cell: 800 x 400 with 10 columns and 5 rows has cells
    // of 80 x 80.
    uint32_t width, height;
    int32_t cols, rows;
    Shape shape;
    ImageFormat format;
    MaskKind mask = MaskKind::None;
    ImageFormat mask_format = P;
    bool capitals = false;  // the files are written as "Name.EXT"
};

// The group whose entries carry their whole id and path (no SetDefaults).
constexpr std::string_view kPlainGroup = "Title";
// The group of the huge single-colour pictures, last in the manifest.
constexpr std::string_view kHugeGroup = "Huge";

// The images the game looks up: the sprite sheets of the board, the
// level-complete and the pet-selection screens with their cell grids, the
// menus and dialogs, and the sources of the images derived at start-up.
const Row kRows[] = {
    {"Title", "TITLEPAGE", "titlepage", 640, 480, 1, 1, Shape::Backdrop, J},
    {"Title", "TITLEPAGEMASK", "titlepagemask", 256, 92, 1, 1, Shape::Mask, P},

    {"Init", "SELECTORSCREEN", "selectorscreen", 640, 480, 1, 1, Shape::Backdrop, J},
    {"Init", "SELECTORSPEECHBUBBLE", "speechbubble", 260, 100, 1, 1, Shape::Panel, J, MaskKind::Trailing, P},
    {"Init", "BATTLETANKBUTTON", "battletankbutton", 217, 66, 1, 1, Shape::Buttons, P},
    {"Init", "BATTLETANKBUTTOND", "battletankbuttond", 217, 66, 1, 1, Shape::Buttons, P},
    {"Init", "MIDDLEBUTTON", "middlebutton", 213, 48, 1, 1, Shape::Buttons, J, MaskKind::Leading, G},
    {"Init", "MIDDLEBUTTOND", "middlebuttond", 213, 48, 1, 1, Shape::Buttons, J, MaskKind::Leading, G},
    {"Init", "MAINBUTTON", "mainbutton", 381, 29, 3, 1, Shape::Buttons, P},
    {"Init", "LEFTBUTTON", "leftbutton", 276, 29, 3, 1, Shape::Buttons, P},
    {"Init", "CENTERBUTTON", "centerbutton", 279, 29, 3, 1, Shape::Buttons, P},
    {"Init", "RIGHTBUTTON", "rightbutton", 267, 29, 3, 1, Shape::Buttons, P},
    {"Init", "DIALOG", "dialog", 240, 300, 1, 1, Shape::Panel, P},
    {"Init", "DIALOGBUTTON", "dialogbutton", 300, 33, 3, 1, Shape::Buttons, J, MaskKind::Trailing, P},
    {"Init", "OPTIONSBUTTON", "optionsbutton", 101, 29, 1, 1, Shape::Buttons, P},
    {"Init", "OPTIONSBUTTOND", "optionsbuttond", 101, 29, 1, 1, Shape::Buttons, P},
    {"Init", "SLIDERTRACK", "slidertrack", 156, 12, 1, 1, Shape::Buttons, P},
    {"Init", "SLIDERTHUMB", "sliderthumb", 20, 24, 1, 1, Shape::Buttons, P},
    {"Init", "CHECKED", "checked", 36, 36, 1, 1, Shape::Buttons, G},
    {"Init", "UNCHECKED", "unchecked", 36, 36, 1, 1, Shape::Buttons, G},
    {"Init", "VERTCREASE", "vertcrease", 8, 20, 1, 1, Shape::Crease, P},
    {"Init", "HORZCREASE", "horzcrease", 20, 8, 1, 1, Shape::Crease, P},

    {"Game", "AQUARIUM1", "aquarium1", 640, 480, 1, 1, Shape::Backdrop, J, MaskKind::None, P, true},
    {"Game", "TANKMASK1", "tankmask1", 640, 115, 1, 1, Shape::Mask, P, MaskKind::MaskOnly, P},
    {"Game", "WAVE", "wavecenter", 160, 480, 1, 12, Shape::Glow, P},
    {"Game", "WAVESIDE", "waveside", 160, 480, 1, 12, Shape::Glow, P},
    {"Game", "TANKLIGHTING", "tanklighting", 640, 115, 1, 1, Shape::Glow, J, MaskKind::AlphaImage, J},
    {"Game", "MENUBAR", "menubar", 640, 70, 1, 1, Shape::Panel, J, MaskKind::Trailing, P},
    {"Game", "MENUBTNU", "menubtnu", 58, 52, 1, 1, Shape::Buttons, P},
    {"Game", "MENUBTNO", "menubtno", 58, 52, 1, 1, Shape::Buttons, P},
    {"Game", "MENUBTND", "menubtnd", 58, 52, 1, 1, Shape::Buttons, P},
    {"Game", "MENUBUTTONREFLECTION", "menureflection", 58, 52, 1, 1, Shape::Glow, P},
    {"Game", "MONEYFLASH", "moneyflash", 80, 30, 1, 1, Shape::Buttons, G},
    {"Game", "HELPARROW", "helparrow", 40, 40, 1, 1, Shape::Sprite, G},
    {"Game", "EGGPIECES", "eggpieces", 132, 44, 3, 1, Shape::Sprite, P},
    {"Game", "HATCHANIMATION", "hatchanimation", 174, 52, 3, 1, Shape::Sprite, P},
    {"Game", "LASERUPGRADES", "laserupgrades", 440, 44, 10, 1, Shape::Sprite, P},
    {"Game", "SCL_RUZAZ", "scl_ruzaz", 400, 40, 10, 1, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "SMALLSWIM", "smallswim", 800, 400, 10, 5, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "SMALLTURN", "smallturn", 800, 400, 10, 5, Shape::Sprite, J, MaskKind::Leading, J},
    {"Game", "SMALLEAT", "smalleat", 800, 400, 10, 5, Shape::Sprite, J, MaskKind::AlphaImage, J},
    {"Game", "SMALLDIE", "smalldie", 800, 640, 10, 8, Shape::Sprite, J, MaskKind::Trailing, P},
    {"Game", "HUNGRYSWIM", "hungryswim", 800, 400, 10, 5, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "HUNGRYTURN", "hungryturn", 800, 400, 10, 5, Shape::Sprite, J, MaskKind::AlphaGrid, P},
    {"Game", "HUNGRYEAT", "hungryeat", 800, 400, 10, 5, Shape::Sprite, J, MaskKind::Leading, J},
    {"Game", "FOOD", "food", 400, 160, 10, 4, Shape::Sprite, P},
    {"Game", "MONEY", "money", 720, 288, 10, 4, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "PEARL", "pearl", 40, 40, 1, 1, Shape::Sprite, P},
    {"Game", "SHADOW", "shadow", 80, 40, 1, 1, Shape::Glow, P},
    {"Game", "DEVUZU", "devuzu", 800, 240, 10, 3, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "VARA", "vara", 800, 240, 10, 3, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "DUROR", "duror", 800, 320, 10, 4, Shape::Sprite, J, MaskKind::Trailing, P},
    {"Game", "ZEZOR", "zezor", 800, 320, 10, 4, Shape::Sprite, J, MaskKind::Leading, J},
    {"Game", "VOZO", "vozo", 800, 240, 10, 3, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "DARO", "daro", 800, 160, 10, 2, Shape::Sprite, P},
    {"Game", "VUROD", "vurod", 800, 320, 10, 4, Shape::Sprite, J, MaskKind::AlphaGrid, P},
    {"Game", "VEZEZAVOD", "vezezavod", 800, 240, 10, 3, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "RIVEV", "rivev", 800, 80, 10, 1, Shape::Sprite, P},
    {"Game", "VEROV", "verov", 800, 160, 10, 2, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "REVOVO", "revovo", 800, 240, 10, 3, Shape::Sprite, J, MaskKind::Trailing, P},
    {"Game", "ZOZIZODE", "zozizode", 800, 160, 10, 2, Shape::Sprite, P},
    {"Game", "REVEVEVORER", "revevevorer", 800, 160, 10, 2, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "ROZEZIZ", "rozeziz", 800, 480, 10, 6, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "ZIRAZI", "zirazi", 800, 240, 10, 3, Shape::Sprite, J, MaskKind::AlphaImage, J},
    {"Game", "STARCATCHER", "starcatcher", 800, 160, 10, 2, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "DADI", "dadi", 1600, 320, 10, 2, Shape::Sprite, J, MaskKind::Leading, G},
    {"Game", "DADAZA", "dadaza", 1600, 320, 10, 2, Shape::Sprite, J, MaskKind::Leading, J},
    {"Game", "ZOVAD", "zovad", 1600, 480, 10, 3, Shape::Sprite, J, MaskKind::Trailing, P},
    {"Game", "DEZIROV", "dezirov", 1600, 320, 10, 2, Shape::Sprite, J, MaskKind::AlphaGrid, G},
    {"Game", "WARPHOLE", "warphole", 2040, 160, 17, 1, Shape::Sprite, P},
    {"Game", "WARPGLOW", "warpglow", 2720, 160, 17, 1, Shape::Glow, P},
    {"Game", "LASERS", "lasers", 600, 360, 10, 6, Shape::Glow, P},
    {"Game", "CHOMP", "chomp", 300, 60, 5, 1, Shape::Sprite, G},
    {"Game", "EXPLOSION", "explosion", 1200, 120, 10, 1, Shape::Sprite, J, MaskKind::AlphaGrid, P},
    {"Game", "EXPLOSIONSMALL", "explosionsmall", 800, 80, 10, 1, Shape::Sprite, J, MaskKind::AlphaGrid, G},
    {"Game", "EXPLOSIONTINY", "explosiontiny", 400, 40, 10, 1, Shape::Sprite, P},
    {"Game", "SMOKETINY", "smoketiny", 400, 20, 20, 1, Shape::Glow, P},
    {"Game", "SMOKESMALL", "smokesmall", 800, 40, 20, 1, Shape::Glow, P},
    {"Game", "SMOKEMISSILE", "smokemissile", 600, 30, 20, 1, Shape::Glow, P},
    {"Game", "BALLS", "balls", 400, 120, 10, 3, Shape::Sprite, P},
    {"Game", "MISSILE", "missile", 400, 40, 10, 1, Shape::Sprite, P},
    {"Game", "CROSSHAIR", "crosshair", 800, 80, 10, 1, Shape::Sprite, G},
    {"Game", "ZZZ", "zzz", 400, 40, 10, 1, Shape::Sprite, G},
    {"Game", "PETBTNU", "petbtnu", 46, 46, 1, 1, Shape::Buttons, P},

    {"Hatch", "HATCHSCREEN", "hatchscreen", 640, 480, 1, 1, Shape::Backdrop, J},
    {"Hatch", "HATCHREFLECTION", "hatchreflection", 160, 160, 1, 1, Shape::Glow, P},
    {"Hatch", "EGGCRACK1", "eggcrack1", 1560, 160, 13, 1, Shape::Sprite, J, MaskKind::Leading, G},
    {"Hatch", "EGGCRACK2", "eggcrack2", 1200, 160, 10, 1, Shape::Sprite, J, MaskKind::Leading, G},
    {"Hatch", "EGGSHARDS", "eggshards", 320, 40, 8, 1, Shape::Sprite, P},
    {"Hatch", "SCREENBACK", "screenback", 100, 100, 1, 1, Shape::Backdrop, J},
    {"Hatch", "SCREENTITLE", "screentitle", 120, 40, 1, 1, Shape::Panel, P},
    {"Hatch", "SCREENTITLEHOLE", "screentitlehole", 82, 31, 1, 1, Shape::Panel, P},
    {"Hatch", "FISHBOX", "fishbox", 208, 190, 1, 1, Shape::Panel, P},
    {"Hatch", "FISHBOXBUTTON", "fishboxbutton", 198, 40, 1, 1, Shape::Buttons, P},
    {"Hatch", "PETBUTTON", "petbutton", 320, 80, 4, 1, Shape::Buttons, P},
    {"Hatch", "PETBUTTONRING", "petbuttonring", 80, 80, 1, 1, Shape::Glow, P},
    {"Hatch", "PETBUTTONREFLECT", "petbuttonreflect", 80, 80, 1, 1, Shape::Glow, P},
    {"Hatch", "PETBUTTONHOLE", "petbuttonhole", 80, 80, 1, 1, Shape::Sprite, P},
};

// The pets in their numbering, for the "IMAGE_SCL_" pictures.
constexpr std::array<std::string_view, 24> kPetNames = {
    "DEVUZU", "VARA",     "DUROR", "ZEZOR",  "VOZO",   "RIVEV",    "DARO",        "VEROV",
    "VUROD",  "VEZEZAVOD", "ZIDIVEZ", "DIZIVEZA", "RIDOV", "DERO", "VAROZOD",   "VUVIZO",
    "ZUZ",    "ZORO",     "RIDID", "REVOVO", "ZOZIZODE", "REVEVEVORER", "ROZEZIZ", "ZIRAZI",
};

// The sound table of the game, in its numbering.
constexpr std::array<std::string_view, 48> kSoundNames = {
    "DROPFOOD", "SLURP",     "SLURP2",   "SLURP3",    "POINTS",   "POINTS2",  "POINTS3",  "POINTS4",
    "SPLASH",   "SPLASH2",   "SPLASH3",  "BUY",       "GROW",     "DIE",      "BUZZER",   "AWOOGA",
    "ROAR",     "ZAP",       "ZZAM",     "RICOCHET",  "HIT",      "CHOMP",    "CHOMP2",   "EXPLODE",
    "EXPLOSION1", "DIAMOND", "HATCH",    "BUBBLES",   "VARAOPEN", "VARACLOSE", "PEARL",   "PUNCH",
    "BABY",     "FART",      "FART2",    "SING",      "UNLEASH",  "SONAR",    "HEAL",     "EEL1",
    "EEL2",     "EEL3",      "TAPGLASS", "TREASURE",  "SFX",      "GUFFAW",   "MISSLE",   "INTERFER",
};

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, so each char passes through unsigned char
    // first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

const char* extension(ImageFormat f) {
    switch (f) {
        case ImageFormat::Jpeg: return "jpg";
        case ImageFormat::Png: return "png";
        case ImageFormat::Gif: return "gif";
    }
    return "";
}

// Compares whole strings with case, so options must spell an id or file as the descriptions do,
// such as "images/Aquarium1.JPG".
bool listed(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The files of a table line.
InstallImage describe(const Row& row, bool full_size) {
    // path is the name used for the manifest, without an extension; file and mask_file are the
    // real names on disk. A file left empty is not written.
    InstallImage image;
    image.group = row.group;
    image.id = "IMAGE_" + row.id;
    image.path = "images/" + row.name;
    image.width = row.width;
    image.height = row.height;
    image.cols = row.cols;
    image.rows = row.rows;
    image.format = row.format;
    image.mask = row.mask;
    image.mask_format = row.mask_format;
    image.shape = row.shape;
    // The texture spreads each colour over up to 32 brightness steps, which could push a GIF past
    // its 256 palette entries, so GIF pictures stay flat.
    image.textured = full_size && row.format != ImageFormat::Gif;

    std::string stem = row.name;
    std::string ext = extension(row.format);
    // Only the colour file changes case: AQUARIUM1 is stored as "images/Aquarium1.JPG" while its
    // path stays "images/aquarium1". A reader has to match names without regard to case.
    if (row.capitals) {
        stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
        ext = upper(ext);
    }
    const std::string mask_ext = extension(row.mask_format);
    // A mask-only image has no colour file, and the empty name makes write_install skip that step.
    if (row.mask != MaskKind::MaskOnly) image.file = "images/" + stem + "." + ext;
    // The mask's place shows in its name: "_smallswim.gif" leads, "smalldie_.png" trails, and the
    // other two kinds end in "_alpha" and "_grid".
    switch (row.mask) {
        case MaskKind::None: break;
        case MaskKind::Leading:
        case MaskKind::MaskOnly: image.mask_file = "images/_" + row.name + "." + mask_ext; break;
        case MaskKind::Trailing: image.mask_file = "images/" + row.name + "_." + mask_ext; break;
        case MaskKind::AlphaImage: image.mask_file = "images/" + row.name + "_alpha." + mask_ext; break;
        case MaskKind::AlphaGrid: image.mask_file = "images/" + row.name + "_grid." + mask_ext; break;
    }
    return image;
}

// The lines of a full-size install beyond the looked-up images: the other
// tanks, more backgrounds, every pet's sprites and many more sprite strips,
// as a real manifest lists them.
std::vector<InstallImage> extra_images(const std::vector<InstallImage>& base) {
    // base holds the images listed so far. It is used to leave out pets that already have sprites
    // and to count how many fillers are still needed.
    std::vector<Row> rows;
    auto add = [&](std::string id, std::string name, uint32_t w, uint32_t h, int32_t cols, int32_t nrows,
                   Shape shape, ImageFormat format, MaskKind mask, ImageFormat mask_format) {
        rows.push_back(Row{"Extra", std::move(id), std::move(name), w, h, cols, nrows, shape, format, mask,
                           mask_format});
    };
    // Starts at 2 because the main table already has number 1 of both the tank and its mask.
    for (int n = 2; n <= 6; ++n) {
        add("AQUARIUM" + std::to_string(n), "aquarium" + std::to_string(n), 640, 480, 1, 1, Shape::Backdrop, J,
            MaskKind::None, P);
        add("TANKMASK" + std::to_string(n), "tankmask" + std::to_string(n), 640, 115, 1, 1, Shape::Mask, P,
            MaskKind::MaskOnly, P);
    }
    for (int n = 1; n <= 20; ++n) {
        add("BACKDROP" + std::to_string(n), "backdrop" + std::to_string(n), 640, 480, 1, 1, Shape::Backdrop, J,
            MaskKind::None, P);
    }
    for (std::string_view pet : kPetNames) {
        const std::string id = "IMAGE_" + std::string(pet);
        // The table covers only some of the pets: DEVUZU is found there and skipped, while ZIDIVEZ
        // is not and gets a sheet here.
        const bool known = std::any_of(base.begin(), base.end(), [&](const InstallImage& i) { return i.id == id; });
        if (!known) add(std::string(pet), lower(pet), 800, 240, 10, 3, Shape::Sprite, J, MaskKind::Leading, J);
    }
    // The two arrays are read with the same index, so fillers cycle through leading JPEG, trailing
    // PNG and alpha-image JPEG masks.
    static constexpr MaskKind kMasks[] = {MaskKind::Leading, MaskKind::Trailing, MaskKind::AlphaImage};
    static constexpr ImageFormat kMaskFormats[] = {J, P, J};
    // The total to reach with base included; a base that is already this long gets no fillers.
    // Huge images and removed entries are dealt with later and do not affect the count.
    const size_t target = 320;
    for (int n = 0; base.size() + rows.size() < target; ++n) {
        add("EXTRA" + std::to_string(n), "extra" + std::to_string(n), 800, 320, 10, 4, Shape::Sprite, J,
            kMasks[n % 3], kMaskFormats[n % 3]);
    }
    std::vector<InstallImage> out;
    for (const Row& row : rows) out.push_back(describe(row, true));
    return out;
}

// ---- Drawing ----

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The 32-bit FNV-1a hash. Its multiplication is meant to wrap, and the cast to uint8_t keeps chars
// above 127 from being sign-extended. Since the result depends on the text alone, an image keeps
// its colour from run to run.
uint32_t fnv1a(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Plain ints, so shifted values may leave 0 to 255 until clamp_byte brings them back.
struct Colour {
    int r, g, b;
};

// Well-separated colours; each image takes one by its id.
constexpr Colour kPalette[] = {
    {230, 80, 60},  {240, 170, 40}, {220, 220, 60}, {110, 200, 70},  {50, 180, 120},  {60, 190, 200},
    {70, 120, 230}, {130, 90, 220}, {200, 80, 200}, {230, 110, 150}, {150, 110, 70},  {180, 180, 180},
};

// Hashing the id keeps a picture's colour independent of its place in the table. With twelve
// colours to choose from, different ids can share one.
Colour base_colour(const InstallImage& image) {
    return kPalette[fnv1a(image.id) % (sizeof kPalette / sizeof kPalette[0])];
}

// The colour of cell (c, r): the base shifted a little per column and row.
Pixel cell_colour(Colour base, int c, int r) {
    // With base (230, 80, 60), column 3 and row 2 give red 230 + 24 - 24 = 230, green 94 and blue
    // 42. Columns repeat after 10 and rows after 8, and sums such as 230 + 72 are clamped to 255.
    return Pixel{clamp_byte(base.r + 8 * (c % 10) - 12 * (r % 8)), clamp_byte(base.g + 7 * (r % 8)),
                 clamp_byte(base.b - 6 * (c % 10)), 255};
}

// Scales the colour to three fifths, so 255 becomes 153, and leaves alpha alone.
Pixel darker(Pixel p) {
    return Pixel{static_cast<uint8_t>(p.r * 3 / 5), static_cast<uint8_t>(p.g * 3 / 5),
                 static_cast<uint8_t>(p.b * 3 / 5), p.a};
}

// Inside a w x h box whose corners are cut by circles of radius `radius`.
bool inside_rounded(double x, double y, double w, double h, double radius) {
    // Moves the point to the nearest spot of the box shrunk by radius and measures the distance.
    // Along the straight edges one difference is zero, so only the corners are cut. The radius
    // must not exceed half of either side, or clamp would get its bounds in the wrong order.
    const double cx = std::clamp(x, radius, w - radius);
    const double cy = std::clamp(y, radius, h - radius);
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

// Each pixel is computed from its coordinates alone, so pixels can be drawn in any order.
// Coordinates are split into a cell (c, r) and a position (lx, ly) inside it; shapes without cells
// use x and y directly.
Pixel draw_pixel(const InstallImage& image, Colour base, uint32_t x, uint32_t y) {
    const uint32_t w = image.width, h = image.height;
    // Counts below 1 are raised to 1, and so are the cell sizes below, which keeps the divisions
    // from dividing by zero.
    const uint32_t cols = static_cast<uint32_t>(std::max(image.cols, 1));
    const uint32_t rows = static_cast<uint32_t>(std::max(image.rows, 1));
    const uint32_t cw = std::max(w / cols, 1u), ch = std::max(h / rows, 1u);
    const uint32_t c = x / cw, r = y / ch;
    // The half moves the test point to the pixel's centre, which keeps shapes symmetrical within
    // the cell.
    const double lx = x % cw + 0.5, ly = y % ch + 0.5;
    const Pixel clear{0, 0, 0, 0};

    switch (image.shape) {
        case Shape::Backdrop: {
            Pixel p = cell_colour(base, 0, 0);
            // On a 640 x 480 picture the rows above 160 are lighter and those from 400 down are
            // darker.
            if (y < h / 3) p = Pixel{clamp_byte(p.r + 30), clamp_byte(p.g + 30), clamp_byte(p.b + 30), 255};
            if (y >= h * 5 / 6) p = darker(p);
            for (uint32_t i = 0; i < 3; ++i) {
                // Three blocks step down to the right. At 640 x 480 they are 80 x 48 and start at
                // (64, 120), (256, 180) and (448, 240). Each inverts the colour already chosen, so
                // a block that crosses a band edge shows two shades.
                const uint32_t x0 = w * (1 + 3 * i) / 10, y0 = h * (2 + i) / 8;
                if (x >= x0 && x < x0 + w / 8 && y >= y0 && y < y0 + h / 10) {
                    p = Pixel{static_cast<uint8_t>(255 - p.r), static_cast<uint8_t>(255 - p.g),
                              static_cast<uint8_t>(255 - p.b), 255};
                }
            }
            return p;
        }
        case Shape::Sprite: {
            // When the width or height does not divide evenly, the strip left over belongs to no
            // cell. A width of 100 with 3 columns has cells of 33, and x = 99 falls in column 3,
            // which does not exist.
            if (c >= cols || r >= rows) return clear;
            const Pixel body = cell_colour(base, static_cast<int>(c), static_cast<int>(r));
            // sprite_cell_pixel gets the first say and may return a finished pixel, clear or not;
            // without one, the plain body below is drawn.
            if (const auto p = sprite_cell_pixel(image.id, static_cast<int>(c), body, cw, ch, lx, ly)) return *p;
            const double cx = cw / 2.0, cy = ch / 2.0;
            // An ellipse with half axes of 42 and 38 percent of the cell, 33.6 and 30.4 pixels in
            // an 80 x 80 cell. It stays clear of the borders, so neighbouring cells do not touch.
            const double ex = (lx - cx) / (0.42 * cw), ey = (ly - cy) / (0.38 * ch);
            if (ex * ex + ey * ey > 1.0) return clear;
            // A dark square right of and above the centre, so mirrored or upside-down cells can be
            // told apart. In an 80 x 80 cell it is 10 pixels wide.
            const double eye = std::max(1.0, std::min(cw, ch) / 8.0);
            const double eye_x = cx + cw / 6.0, eye_y = cy - ch / 8.0;
            if (lx >= eye_x && lx < eye_x + eye && ly >= eye_y && ly < eye_y + eye) return Pixel{30, 30, 30, 255};
            return cell_colour(base, static_cast<int>(c), static_cast<int>(r));
        }
        case Shape::Buttons: {
            if (c >= cols || r >= rows) return clear;
            const double radius = std::max(1.0, std::min(cw, ch) / 5.0);
            if (!inside_rounded(lx, ly, cw, ch, radius)) return clear;
            // Tripling the column widens the step between button states: red rises by 24 per frame
            // instead of 8, before clamping.
            const Pixel p = cell_colour(base, static_cast<int>(3 * c), static_cast<int>(r));
            // Since lx and ly are pixel centres, these limits mark two pixels on each side.
            const bool rim = lx < 2 || ly < 2 || lx > cw - 2 || ly > ch - 2;
            return rim ? darker(p) : p;
        }
        case Shape::Panel: {
            // The frame follows the whole picture and ignores cells. For 240 x 300, m is 240, so
            // the corner radius is 30 and the rim 20 wide.
            const double m = std::min(w, h);
            if (!inside_rounded(x + 0.5, y + 0.5, w, h, std::max(2.0, m / 8))) return clear;
            const double rim = std::max(2.0, m / 12);
            const Pixel p = cell_colour(base, 0, 0);
            const bool edge = x + 0.5 < rim || y + 0.5 < rim || x + 0.5 > w - rim || y + 0.5 > h - rim;
            return edge ? darker(p) : p;
        }
        case Shape::Glow: {
            if (c >= cols || r >= rows) return clear;
            const Pixel p = cell_colour(base, static_cast<int>(c), static_cast<int>(r));
            // Halfway between the cell colour and white; the alpha of 0 here is a filler that the
            // return below replaces.
            const Pixel light{clamp_byte((p.r + 255) / 2), clamp_byte((p.g + 255) / 2), clamp_byte((p.b + 255) / 2), 0};
            // The middle half of the cell's height is stronger than the rest. Both alphas are
            // partial, so such a picture needs PNG or a separate mask: encode_gif_picture throws
            // on them.
            const bool band = ly >= ch / 4.0 && ly < ch * 3 / 4.0;
            return Pixel{light.r, light.g, light.b, static_cast<uint8_t>(band ? 150 : 60)};
        }
        case Shape::Mask: {
            // Rocks along the bottom: the lower third, and two mounds.
            bool rock = y >= h * 2 / 3;
            // The mounds are circles centred on the bottom edge at one and three fifths of the
            // width. At a height of 115 their radius is 80.5, so they rise well above the lower
            // third, which starts at row 76.
            for (double mx : {w / 5.0, w * 3 / 5.0}) {
                const double dx = x + 0.5 - mx, dy = y + 0.5 - h;
                if (dx * dx + dy * dy <= (h * 0.7) * (h * 0.7)) rock = true;
            }
            return Pixel{255, 255, 255, static_cast<uint8_t>(rock ? 255 : 0)};
        }
        case Shape::Crease: {
            // The longer side gives the direction of the line, and a square counts as vertical.
            const bool across_x = h >= w;  // a vertical crease: the line runs down
            const uint32_t across = across_x ? x : y, along = across_x ? y : x;
            const uint32_t size = across_x ? w : h;
            // Two pixels in the middle, 3 and 4 for a size of 8. The size must be at least 2,
            // because the subtraction is unsigned.
            const bool line = across >= size / 2 - 1 && across < size / 2 + 1;
            const Pixel p = line ? Pixel{40, 30, 20, 0} : Pixel{200, 190, 170, 0};
            // The alpha climbs from 60 to 231 over 20 pixels along the line and then starts again,
            // so it shows how the picture is tiled.
            return Pixel{p.r, p.g, p.b, static_cast<uint8_t>(60 + 9 * (along % 20))};
        }
    }
    return clear;
}

// A fine pattern over the colours of the visible pixels, so that JPEG files
// carry the detail of real pictures.
Pixel textured(Pixel p, uint32_t x, uint32_t y) {
    // Clear pixels pass through unchanged, which keeps the area around a shape uniform.
    if (p.a == 0) return p;
    // The low five bits minus 16 give a shift from -16 to 15; at (3, 2) it is 47 & 31 = 15, so -1.
    // The three channels share the shift, which alters brightness more than hue.
    const int t = static_cast<int>(((x * 7 + y * 13) ^ ((x * y) >> 4)) & 31) - 16;
    return Pixel{clamp_byte(p.r + t), clamp_byte(p.g + t), clamp_byte(p.b + t), p.a};
}

// ---- Encoding ----

PixelImage alpha_as_grey(const PixelImage& picture) {
    // Opaque areas become white and clear ones black. The alpha is copied to three channels
    // because the GIF path reads them all, and the result is fully opaque, so that path accepts
    // partial alphas as shades of grey.
    PixelImage grey = vexo::new_pixel_image(picture.width, picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint8_t a = picture.pixels[i].a;
        grey.pixels[i] = Pixel{a, a, a, 255};
    }
    return grey;
}

// A GIF of the picture: one palette entry per colour, pixels of alpha 0
// under the transparent index.
Bytes encode_gif_picture(const PixelImage& picture) {
    // Works in two passes: the first collects the colours, the second writes indices. The palette
    // has to be complete in between, since a colour's index is not known before then.
    GifRecipe content;
    content.width = static_cast<uint16_t>(picture.width);
    content.height = static_cast<uint16_t>(picture.height);
    GifFrame frame;
    frame.width = content.width;
    frame.height = content.height;
    // The map is sorted by colour, so the palette order depends on which colours occur and not on
    // where they first appear.
    std::map<std::array<uint8_t, 3>, uint8_t> index_of;
    bool any_clear = false;
    for (const Pixel& p : picture.pixels) {
        if (p.a == 0) {
            any_clear = true;
        } else if (p.a != 255) {
            // GIF marks one index as transparent and has no degrees in between.
            throw std::runtime_error("gif: alpha between 0 and 255");
        } else {
            index_of.emplace(std::array<uint8_t, 3>{p.r, p.g, p.b}, 0);
        }
    }
    // The clear entry takes one of the 256 places, which leaves 255 for colours when it is needed.
    // Checking here also guarantees that the indices below fit in a byte.
    if (index_of.size() + (any_clear ? 1 : 0) > 256) throw std::runtime_error("gif: too many colours");
    for (auto& [rgb, index] : index_of) {
        index = static_cast<uint8_t>(content.global_palette.size());
        content.global_palette.push_back(Rgb{rgb[0], rgb[1], rgb[2]});
    }
    // The clear entry follows the last colour. With exactly 256 colours and no clear pixel this
    // wraps to 0, but then the value is not used.
    const uint8_t clear_index = static_cast<uint8_t>(content.global_palette.size());
    if (any_clear) {
        content.global_palette.push_back(Rgb{0, 0, 0});
        frame.transparent = clear_index;
    }
    frame.indices.reserve(picture.pixels.size());
    for (const Pixel& p : picture.pixels) {
        frame.indices.push_back(p.a == 0 ? clear_index : index_of.at({p.r, p.g, p.b}));
    }
    content.frames.push_back(std::move(frame));
    return encode_gif(content);
}

Bytes encode_colour(const PixelImage& picture, ImageFormat format, bool full_size) {
    switch (format) {
        // Quality 100 keeps colours close to what was drawn; a full-size install uses 90, which
        // makes smaller files. JPEG drops the alpha, so it has to travel in the mask.
        case ImageFormat::Jpeg: return encode_jpeg(picture, {full_size ? 90 : 100, false, false});
        case ImageFormat::Png: return encode_png(picture);
        case ImageFormat::Gif: return encode_gif_picture(picture);
    }
    return {};
}

Bytes encode_mask(const PixelImage& grey, ImageFormat format, bool full_size) {
    switch (format) {
        // The last flag selects grayscale, which stores the red channel only; that is enough
        // because grey has three equal channels.
        case ImageFormat::Jpeg: return encode_jpeg(grey, {full_size ? 90 : 100, false, true});
        case ImageFormat::Png: return encode_png(grey, {PngKind::Gray, 8, false});
        case ImageFormat::Gif: return encode_gif_picture(grey);
    }
    return {};
}

// ---- Sounds and manifest ----

Bytes sound_bytes(const InstallSound& sound, size_t index) {
    // Gives 960 frames at 8000 Hz and 2646 at 22050 Hz, so sounds last equally long at either
    // rate.
    const size_t frames = sound.sample_rate * 12 / 100;  // 0.12 s
    const std::vector<int16_t> mono = tone_samples(frames, static_cast<uint32_t>(20 + 3 * index), 9000);
    std::vector<int16_t> samples;
    samples.reserve(mono.size() * sound.channels);
    // Repeats each sample once per channel, which interleaves the channels with the same signal in
    // each.
    for (int16_t s : mono) samples.insert(samples.end(), sound.channels, s);
    AuHeader header = AuHeader{}.with_rate(sound.sample_rate).with_channels(sound.channels);
    switch (sound.format) {
        case SoundFormat::AuMulaw: return au_mulaw(samples, header);
        case SoundFormat::AuPcm16: return au_pcm16(samples, header);
        case SoundFormat::Ogg: {
            std::vector<float> f;
            f.reserve(samples.size());
            // Dividing by 32768 maps 16-bit samples into the range from -1 up to just below 1 that
            // Vorbis takes.
            for (int16_t s : samples) f.push_back(static_cast<float>(s) / 32768.0f);
            return encode_ogg_vorbis(f, static_cast<int>(sound.channels), static_cast<long>(sound.sample_rate));
        }
    }
    return {};
}

// "images/food" becomes "food". Without a slash, find returns npos, adding 1 wraps to 0 and the
// whole string comes back.
std::string after_folder(const std::string& path) { return path.substr(path.find('/') + 1); }

ManifestEntry image_manifest_entry(const InstallImage& image) {
    // Entries of the plain group carry full ids and paths. The others are shortened, because their
    // group supplies the folder and prefix as defaults.
    const bool plain = image.group == kPlainGroup;
    Attributes more;
    // Single columns and rows are left out, so a missing attribute stands for 1.
    if (image.cols != 1) more.emplace_back("cols", std::to_string(image.cols));
    if (image.rows != 1) more.emplace_back("rows", std::to_string(image.rows));
    const std::string mask_name = image.mask_file.substr(0, image.mask_file.rfind('.'));
    const std::string mask_ref = plain ? mask_name : after_folder(mask_name);
    // Only these two kinds of mask are named in the manifest. Leading, trailing and mask-only
    // files get no attribute and are tied to their image by the underscore in the file name.
    if (image.mask == MaskKind::AlphaImage) more.emplace_back("alphaimage", mask_ref);
    if (image.mask == MaskKind::AlphaGrid) more.emplace_back("alphagrid", mask_ref);
    if (plain) return image_entry(image.id, image.path, std::move(more));
    // The 6 is the length of "IMAGE_", so an id in these groups must begin with that prefix.
    return image_entry(image.id.substr(6), after_folder(image.path), std::move(more));
}

std::string manifest_for(const std::vector<InstallImage>& images, const std::vector<InstallSound>& sounds,
                         const InstallOptions& options) {
    std::vector<ManifestGroupRecipe> groups;
    // Finds a group or appends a new one, so groups first appear in the order of the images. The
    // returned reference points into the vector and is valid only until the next call that adds a
    // group.
    auto group_of = [&](const std::string& id, const char* folder, const char* prefix) -> ManifestGroupRecipe& {
        for (ManifestGroupRecipe& g : groups) {
            if (g.id == id) return g;
        }
        ManifestGroupRecipe g;
        g.id = id;
        if (id != kPlainGroup) {
            g.default_path = folder;
            g.id_prefix = prefix;
        }
        groups.push_back(std::move(g));
        return groups.back();
    };
    for (const InstallImage& image : images) {
        group_of(image.group, "images", "IMAGE_").entries.push_back(image_manifest_entry(image));
    }
    // The last call of group_of, so this reference holds through the loop. The group is created
    // even when there are no sounds.
    ManifestGroupRecipe& sound_group = group_of("Sounds", "sounds", "SOUND_");
    for (const InstallSound& sound : sounds) {
        sound_group.entries.push_back(sound_entry(sound.id.substr(6), after_folder(sound.path)));
    }
    // Keep the extra images last, after the groups of the looked-up data.
    std::stable_partition(groups.begin(), groups.end(), [](const ManifestGroupRecipe& g) { return g.id != "Extra"; });
    // Runs after the partition above, so the huge group ends up behind the extra one. Being
    // stable, both keep the other groups in order.
    std::stable_partition(groups.begin(), groups.end(), [](const ManifestGroupRecipe& g) { return g.id != kHugeGroup; });
    // Puts an image entry that has an id but no path in front of the first group, so a reader
    // meets it before any good entry of that group.
    if (options.broken_manifest && !groups.empty()) {
        groups.front().entries.insert(groups.front().entries.begin(), ManifestEntry{"Image", {{"id", "BROKEN"}}});
    }
    return manifest_text(groups);
}

}  // namespace

std::vector<InstallImage> install_images(const InstallOptions& options) {
    std::vector<InstallImage> out;
    // The list is built in a fixed order: table, small pet pictures, fillers, huge images. Removal
    // comes last, so leaving out an entry does not change which others are generated.
    for (const Row& row : kRows) out.push_back(describe(row, options.full_size));
    // A small picture of every pet: 60 x 60 cells (ZUZ's are 64 x 24).
    for (size_t n = 0; n < kPetNames.size(); ++n) {
        const std::string id = "SCL_" + std::string(kPetNames[n]);
        const bool zuz = kPetNames[n] == "ZUZ";
        // Pets at even positions get a JPEG with a leading GIF mask; those at odd positions get a
        // PNG that carries its own alpha. Both are strips of ten cells.
        const Row row{"Pets", id, lower(id), zuz ? 640u : 600u, zuz ? 24u : 60u, 10, 1, Shape::Sprite,
                      n % 2 == 0 ? J : P, n % 2 == 0 ? MaskKind::Leading : MaskKind::None, G};
        out.push_back(describe(row, options.full_size));
    }
    if (options.full_size) {
        // The fillers depend on what is in the list now, so they are computed in full before being
        // moved onto its end.
        std::vector<InstallImage> extra = extra_images(out);
        out.insert(out.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    }
    for (uint32_t n = 0; n < options.huge_images; ++n) {
        // Only the names and the size matter here, as write_install recognises the group and does
        // not draw these through install_picture.
        InstallImage huge;
        huge.group = kHugeGroup;
        huge.id = "IMAGE_HUGE" + std::to_string(n);
        huge.path = "images/huge" + std::to_string(n);
        huge.file = huge.path + ".png";
        huge.width = huge.height = HUGE_IMAGE_SIZE;
        out.push_back(std::move(huge));
    }
    // Removes an image from the files and the manifest alike, as both come from this list.
    // options.without works differently: it holds back a file that the manifest still names.
    std::erase_if(out, [&](const InstallImage& i) { return listed(options.without_entries, i.id); });
    return out;
}

std::vector<InstallSound> install_sounds(const InstallOptions& options) {
    std::vector<InstallSound> out;
    for (size_t i = 0; i < kSoundNames.size(); ++i) {
        InstallSound s;
        s.id = "SOUND_" + std::string(kSoundNames[i]);
        s.path = "sounds/" + lower(kSoundNames[i]);
        // The formats take turns: sound 0 is Ogg, 1 is mu-law at 8000 Hz and 2 is 16-bit PCM. Of
        // the PCM sounds, those at even positions are stereo, so 2 has two channels and 5 has one.
        s.format = i % 3 == 0 ? SoundFormat::Ogg : i % 3 == 1 ? SoundFormat::AuMulaw : SoundFormat::AuPcm16;
        s.sample_rate = s.format == SoundFormat::AuMulaw ? 8000 : 22050;
        s.channels = s.format == SoundFormat::AuPcm16 && i % 2 == 0 ? 2 : 1;
        std::string stem = lower(kSoundNames[i]);
        std::string ext = s.format == SoundFormat::Ogg ? "ogg" : "au";
        // Sound 3 is stored as "sounds/Slurp3.OGG", while its path in the manifest stays
        // "sounds/slurp3".
        if (i % 8 == 3) {  // a few files in capitals, as a Windows install may have them
            stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
            ext = upper(ext);
        }
        s.file = "sounds/" + stem + "." + ext;
        out.push_back(std::move(s));
    }
    // Done after the loop, so the remaining sounds keep the format and rate that their place in
    // the full table gave them.
    std::erase_if(out, [&](const InstallSound& s) { return listed(options.without_entries, s.id); });
    return out;
}

// Gives the picture before encoding, with its alpha even when the file format cannot hold one;
// write_install takes both the colour file and the mask from this result.
vexo::PixelImage install_picture(const InstallImage& image) {
    PixelImage out = vexo::new_pixel_image(image.width, image.height);
    const Colour base = base_colour(image);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            Pixel p = draw_pixel(image, base, x, y);
            if (image.textured) p = textured(p, x, y);
            // Gives clear pixels one common value, whatever colour the shape left under them, such
            // as the white of a mask.
            if (p.a == 0) p = Pixel{};
            out.pixels[static_cast<size_t>(y) * image.width + x] = p;
        }
    }
    // Comes after the texture so that the label stays plain. It changes only the options buttons
    // and the menu bar.
    add_button_label(image.id, out);
    if (image.mask == MaskKind::MaskOnly) {
        // The shape of a mask-only image lies wholly in its alpha; the colours are made white.
        for (Pixel& p : out.pixels) p = Pixel{255, 255, 255, p.a};
    }
    return out;
}

void write_install(const fs::path& dir, const InstallOptions& options) {
    // The folders are created even if the files meant for them are held back, and music gets its
    // folder in every install.
    for (const char* sub : {"images", "sounds", "data", "music", "properties"}) {
        fs::create_directories(dir / sub);
    }
    // Files named in options.without are dropped here. The names are relative to dir and must
    // match exactly; fonts do not pass through here and are handled near the end.
    auto put = [&](const std::string& relative, const Bytes& bytes) {
        if (!listed(options.without, relative)) write_file(dir / relative, bytes);
    };

    const std::vector<InstallImage> images = install_images(options);
    Bytes huge_png;  // one file for all of them
    for (const InstallImage& image : images) {
        // Skips the costly drawing and encoding when both files are held back; put still decides
        // about each one separately.
        const bool wanted = !listed(options.without, image.file) || !listed(options.without, image.mask_file);
        if (!wanted) continue;
        if (image.group == kHugeGroup) {
            // Encoded on first use and then written again for the others. That works because huge
            // images share one size and one colour.
            if (huge_png.empty()) {
                PixelImage one_colour = vexo::new_pixel_image(image.width, image.height);
                for (Pixel& p : one_colour.pixels) p = Pixel{30, 90, 150, 255};
                huge_png = encode_png(one_colour);
            }
            put(image.file, huge_png);
            continue;
        }
        const PixelImage picture = install_picture(image);
        if (!image.file.empty()) {
            // Writes plain text under a picture's name, so decoding fails although the file
            // exists. Its mask, if it has one, is still written as usual.
            if (options.broken_image && image.file == BROKEN_IMAGE_FILE) {
                const std::string junk = "this is no picture\n";
                put(image.file, Bytes(junk.begin(), junk.end()));
            } else {
                put(image.file, encode_colour(picture, image.format, options.full_size));
            }
        }
        if (image.mask_file.empty()) continue;
        PixelImage grey = alpha_as_grey(picture);
        // A grid mask covers a single cell, taken from the top left and shared by the whole sheet:
        // an 800 x 400 sheet of 10 x 5 cells gets a mask of 80 x 80. Without the crop the mask
        // would have the wrong size for its kind.
        if (image.mask == MaskKind::AlphaGrid) {
            grey = vexo::crop_image(grey, 0, 0, image.width / static_cast<uint32_t>(image.cols),
                                    image.height / static_cast<uint32_t>(image.rows));
        }
        put(image.mask_file, encode_mask(grey, image.mask_format, options.full_size));
    }

    const std::vector<InstallSound> sounds = install_sounds(options);
    // The index is the position in the list after removals, so leaving out one sound changes the
    // tones of those behind it.
    for (size_t i = 0; i < sounds.size(); ++i) put(sounds[i].file, sound_bytes(sounds[i], i));

    put(ALIEN_MODULE_FILE, protracker_module());
    put(FINWH2_MODULE_FILE, protracker_module());

    // The fonts are found by their file names under "data", not through the
    // manifest.
    write_fonts(dir);
    for (const std::string& relative : options.without) {
        // write_fonts knows nothing of the options, so unwanted files under "data" are deleted
        // afterwards. The rfind test asks whether the name starts with "data/", and removing a
        // file that is not there does no harm.
        if (relative.rfind("data/", 0) == 0) fs::remove(dir / relative);
    }

    // Built from the full lists, so it also names files that options.without held back. The
    // manifest goes through put as well and can itself be left out.
    const std::string manifest = manifest_for(images, sounds, options);
    put("properties/resources.xml", Bytes(manifest.begin(), manifest.end()));
}

}  // namespace gendata
