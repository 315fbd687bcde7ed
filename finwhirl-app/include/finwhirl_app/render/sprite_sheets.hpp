#pragma once
// Sprite sheets: the images that may be drawn as sprites, each cut into its grid of cells.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "finwhirl_app/render/image_bank.hpp"
#include "vexo/image.hpp"

namespace finwhirl::app {

// One image that may be drawn as sprites, cut into a grid of equal cells. Cell
// (column, row) is the rectangle at (column * cell_width, row * cell_height)
// of cell_width x cell_height pixels.
struct SpriteSheet {
    std::shared_ptr<const vexo::PixelImage> sheet_image;
    int32_t cell_width = 0;
    int32_t cell_height = 0;
    uint32_t grid_columns = 0;
    uint32_t grid_rows = 0;
};

// The sheets by image id. The keys are the texts of SHEET_IDS, which live as
// long as the program.
struct SpriteSheets {
    std::unordered_map<std::string_view, SpriteSheet> sheets;

    // The sheet of an image id (exact text), or null.
    const SpriteSheet* find(std::string_view image_id) const;
};

// The images that may be drawn as sprites, in the order in which missing ones
// are reported.
inline constexpr std::array<std::string_view, 74> SHEET_IDS = {
    "IMAGE_AQUARIUM1",    "IMAGE_SMALLSWIM",       "IMAGE_SMALLTURN",
    "IMAGE_SMALLEAT",     "IMAGE_HUNGRYSWIM",      "IMAGE_HUNGRYTURN",
    "IMAGE_HUNGRYEAT",    "IMAGE_FOOD",            "IMAGE_MONEY",
    "IMAGE_MENUBAR",      "IMAGE_MENUBTNU",        "IMAGE_MENUBTND",
    "IMAGE_MENUBTNO",     "IMAGE_MENUBUTTONREFLECTION", "IMAGE_EGGPIECES",
    "IMAGE_HELPARROW",    "IMAGE_MONEYFLASH",      "IMAGE_HATCHANIMATION",
    "IMAGE_SHADOW",       "IMAGE_DEVUZU",          "IMAGE_ZZZ",
    "IMAGE_DADI",         "IMAGE_DADAZA",          "IMAGE_WARPHOLE",
    "IMAGE_WARPGLOW",     "IMAGE_LASERS",          "IMAGE_CHOMP",
    "IMAGE_EXPLOSION",    "IMAGE_EXPLOSIONSMALL",  "IMAGE_EXPLOSIONTINY",
    "IMAGE_SMOKETINY",    "IMAGE_SMOKESMALL",      "IMAGE_SMOKEMISSILE",
    "IMAGE_HATCHSCREEN",  "IMAGE_HATCHREFLECTION", "IMAGE_EGGCRACK1",
    "IMAGE_EGGCRACK2",    "IMAGE_EGGSHARDS",       "IMAGE_VARA",
    "IMAGE_DUROR",        "IMAGE_ZEZOR",           "IMAGE_VOZO",
    "IMAGE_DARO",         "IMAGE_VUROD",           "IMAGE_VEZEZAVOD",
    "IMAGE_RIVEV",        "IMAGE_VEROV",           "IMAGE_REVOVO",
    "IMAGE_ZOZIZODE",     "IMAGE_REVEVEVORER",     "IMAGE_ROZEZIZ",
    "IMAGE_BALLS",        "IMAGE_ZIRAZI",          "IMAGE_STARCATCHER",
    "IMAGE_ZOVAD",        "IMAGE_DEZIROV",         "IMAGE_MISSILE",
    "IMAGE_CROSSHAIR",    "IMAGE_PETBUTTON",       "IMAGE_PETBUTTONRING",
    "IMAGE_PETBUTTONREFLECT", "IMAGE_SCL_DEVUZU",  "IMAGE_SCL_VARA",
    "IMAGE_SCL_DUROR",    "IMAGE_SCL_ZEZOR",       "IMAGE_SCL_VOZO",
    "IMAGE_WAVE",         "IMAGE_WAVESIDE",        "IMAGE_TANKLIGHTING",
    "IMAGE_TANKMASK1",    "IMAGE_SMALLDIE",        "IMAGE_PEARL",
    "IMAGE_SCL_RUZAZ",    "IMAGE_LASERUPGRADES",
};

// The grid written in an image's manifest entry.
struct ManifestGrid {
    int32_t cols = 1;
    int32_t rows = 1;
};

// Gives the grid of the first manifest entry with an id when that entry is an
// Image entry, and nothing otherwise.
using ManifestGridLookup = std::function<std::optional<ManifestGrid>(std::string_view id)>;

// Builds the sheet of every id of SHEET_IDS from the bank's image_map. An id
// whose image is not loaded gets no sheet and one "warning: missing <id>" line
// on `warnings`, in table order.
SpriteSheets build_sprite_sheets(const ImageBank& images, const ManifestGridLookup& grids,
                                 std::ostream& warnings);

}  // namespace finwhirl::app
