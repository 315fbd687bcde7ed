#pragma once
// The screen overlays: the canvases that the current screen shows, composed
// into the caches of the FontSet only when what they show changes. While a
// level is played: the price, food-quantity and help labels, the hint line,
// the tank label, the money, the pet-transform chooser, the "Revovo" label
// and the board's message dialogs with the screen rectangle of their button.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/profile.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/render/text.hpp"

namespace finwhirl::app {

// The tutorial's help arrow and its two lines of text.
struct HelpArrowText {
    int32_t arrow_x = 0;
    std::string_view first_text;  // always "Click here to", at y 95
    int32_t first_x = 0;
    int32_t first_y = 0;
    std::string_view second_text;  // at y 107
    int32_t second_x = 0;
    int32_t second_y = 0;

    bool operator==(const HelpArrowText&) const = default;
};

// The price label of shop item 0 to 11: "MAX" for food quantity above 8 and
// food quality above 1, the empty text for a price below 1, else "$" and the
// price.
std::string counter_label(const finwhirl::Board& board, finwhirl::ShopItem item);

// counter_label of each item 0 to 11 that the shop shows, in item order.
std::vector<std::string> counter_labels(const finwhirl::Board& board);

// The help arrow of the first tutorial reveal step that is done, if any.
std::optional<HelpArrowText> help_arrow_text(const finwhirl::Board& board);

// The key under which the food-quantity label of the next purchase is
// cached: "#" and the quantity, so that it stays apart from the other
// labels; none when the shop does not show the item or the quantity is full.
std::optional<std::string> food_quantity_key(const finwhirl::Board& board);

// The board's message dialogs by LevelState 0 to 5.
struct BoardDialogText {
    std::string_view title;
    std::string_view body;
};
inline constexpr std::array<BoardDialogText, 6> BOARD_DIALOGS = {{
    {"YOUR LAST FISH HAS DIED!",
     "Normally this would end your game, but this time we'll give you another fish to keep "
     "playing! Make sure you keep it well fed!"},
    {"GAME OVER", "Oops!  All of your fish have died!"},
    {"DANGER!",
     "A vicious alien is about to enter your tank! Defeat it with your laser weapon by clicking "
     "on it!"},
    {"BATTLE TIP", "Shoot the alien's head to push it downwards! Shoot its tail to deflect it upwards!"},
    {"WARNING!",
     "A new breed of alien is fast approaching!  Lasers can't hurt this baddie, so find another "
     "way to defeat it!"},
    {"OUT OF MONEY!",
     "You've run out of money!  Because you're new, we'll float you a loan, but be careful next "
     "time!"},
}};

// Where the board scene places a board dialog.
inline constexpr int32_t BOARD_DIALOG_X = 143;
inline constexpr int32_t BOARD_DIALOG_Y = 142;

// Brings the canvases of the Playing screen up to date in the font set's
// caches. A canvas whose fonts or images are missing is not stored and is
// tried again on the next call.
void build_board_overlay(FontSet& fonts, const finwhirl::Board& board, const ImageBank& images);

// The canvases of the current screen: the board's while a level is played,
// those of the level-complete screen and of the pet selection
// (compose_level_complete, compose_pet_select); the title and the end of the
// preview have none.
void build_overlay(FontSet& fonts, const finwhirl::GameFlow& flow, const ImageBank& images);

}  // namespace finwhirl::app
