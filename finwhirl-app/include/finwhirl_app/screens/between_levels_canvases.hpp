#pragma once
// The canvases of the level-complete screen ("You have found:") and of the
// pet selection ("Choose Your Pets"): composed into the FontSet's caches,
// once for each thing they show, for the scenes to place; the pet
// selection's "Select More Pets?" question also leaves the screen
// rectangles of its YES and NO buttons there for the mouse input.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "finwhirl/profile.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/render/text.hpp"

namespace finwhirl::app {

// The name and the description lines of a pet that the screens describe.
struct PetDescription {
    std::string_view title;
    std::array<std::string_view, 3> lines;
    size_t line_count = 0;
};

// The pets 0 to 4 by PetId.
inline constexpr std::array<PetDescription, 5> PET_DESCRIPTIONS = {{
    {"DEVUZU the Snail",
     {"DEVUZU roams around the", "bottom of your tank, catching",
      "any coins you may have missed."},
     3},
    {"VARA the Oyster",
     {"VARA produces pearls that", "you can click on for a", "hefty sum of money."},
     3},
    {"DUROR the Swordfish", {"DUROR helps you by attacking", "aliens when they appear.", ""}, 2},
    {"ZEZOR the Momma Fish",
     {"ZEZOR helps populate your", "tank by giving birth to a new",
      "baby guppy every so often."},
     3},
    {"VOZO the Sea Horse", {"VOZO gives you a hand in", "keeping your fish fed.", ""}, 2},
}};

// The description of a pet: an empty title and no lines for any pet
// outside 0 to 4 (and for NO_PET).
const PetDescription& pet_description(int64_t pet);

// The text with its first character kept and every later ASCII capital
// made small ("DUROR" gives "Duror").
std::string name_case(std::string_view text);

// The x at which a text of this font stands centred on the screen:
// (650 - width) / 2 - 3, halving toward minus infinity.
int32_t centred_x(const BitmapFont& font, std::string_view text);

// The top-left corner of a pet button of the pet-selection grid, slot 0 to
// 23 (the slot being the PetId): slots 0 to 19 in four columns of five
// (x 25, 119, 425, 519), slots 20 and 21 at x 226 and 22 and 23 at x 323 in
// the two lowest rows; row r at y 41 + 83 r. Any other slot gives (0, 0).
struct PetSlotOrigin {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PetSlotOrigin&) const = default;
};
PetSlotOrigin pet_slot_origin(int32_t slot);

// The pet selection's question.
inline constexpr std::string_view MORE_PETS_TITLE = "Select More Pets?";
inline constexpr std::string_view MORE_PETS_BODY =
    "Are you sure you want to continue to the next level without selecting 3 pets?";

// A question with YES and NO buttons, with the screen rectangles of the two
// buttons as they lie when the scene places the dialog at (143, 142). Its
// width is the title's + 150 (at least 348), its height follows the body
// wrapped to the width - 76; each side at most kMaxCanvasSide. `fonts` are
// the dialog fonts: title, body, button labels. None without "IMAGE_DIALOG"
// or "IMAGE_DIALOGBUTTON".
std::optional<YesNoCanvas> yes_no_dialog(const ImageBank& images,
                                         const std::array<BitmapFont, 3>& fonts,
                                         std::string_view title, std::string_view body);

// Brings the level-complete canvases up to date for the state's pet: the
// title, the pet's name, its description, the "Please Wait..." and the
// "Click Here to Continue" buttons. Composed again only for another pet;
// nothing without the screen fonts.
void compose_level_complete(FontSet& fonts, const finwhirl::LevelCompleteState& state,
                            const ImageBank& images);

// Brings the pet-selection canvases up to date: the question (once per
// run), the frame with its holes for the pet buttons (once per run, when
// all its pictures are there), the description of the hovered pet (once
// per slot) and the more-pets label (once per text). Nothing without the
// screen fonts and the small font.
void compose_pet_select(FontSet& fonts, const finwhirl::PetSelectState& state,
                        const ImageBank& images);

}  // namespace finwhirl::app
