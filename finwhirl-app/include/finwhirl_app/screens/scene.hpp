#pragma once
// The board scene: the draw list of the Playing screen, its tank with its
// effects and creatures, the shop bar and the board's canvases over them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/pixel.hpp"
#include "finwhirl/profile.hpp"
#include "finwhirl_app/render/render.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/render/text.hpp"
#include "vexo/anim.hpp"
#include "vexo/image.hpp"

namespace finwhirl::app {

// The surface waves' timing: 12 frames played up and back down, 4 ticks
// each, the first entry of a cycle 6.
vexo::Animation make_wave_anim();

// The process-wide wave animation, made on first use (thread-safe).
const vexo::Animation& wave_anim();

// The row of "IMAGE_MONEY" by coin kind; -1 for the kinds that are not drawn
// (6, 7 and 13 and above).
inline constexpr std::array<int32_t, 13> COIN_ROWS = {-1, 0, 1, 2, 3, 3, -1, -1, 0, 1, 2, 3, 3};

// The row of "IMAGE_MONEY" for a coin kind, or -1 when the coin is not drawn.
int32_t coin_row(int32_t kind);

// The two tints of the laser flash: the beam and its core.
struct LaserTint {
    Tint beam;
    Tint core;
    bool operator==(const LaserTint&) const = default;
};

// Laser tints of weapon levels 3 to 12.
inline constexpr std::array<LaserTint, 10> LASER_TINTS = {{
    {{255, 0, 0}, {255, 255, 255}},
    {{255, 55, 0}, {255, 255, 100}},
    {{255, 200, 0}, {255, 255, 255}},
    {{125, 255, 90}, {255, 255, 0}},
    {{10, 200, 35}, {255, 255, 100}},
    {{5, 150, 250}, {255, 255, 255}},
    {{160, 0, 255}, {255, 255, 255}},
    {{255, 0, 0}, {100, 255, 255}},
    {{50, 180, 200}, {180, 225, 70}},
    {{235, 0, 215}, {0, 255, 0}},
}};

// The laser tints of a weapon level; any level outside 3 to 12 (2 at start)
// gets the beam (50, 180, 200) and a white core.
LaserTint laser_tint(int32_t weapon);

// The first row of the laser flash in "IMAGE_LASERS" (its core is the row
// below): 0 below level 7, 2 for 7 to 9, 4 from 10.
int32_t laser_row(int32_t weapon);

// The frame's draw list of the current screen: first the screen's canvases
// are brought up to date in the font set (build_overlay); then, while a
// level is played, board_scene and shop_bar_scene push the items of the
// board, on the level-complete screen level_complete_scene and on the pet
// selection pet_select_scene; the title and the end of the preview have
// none of their own (their pictures are menu canvases). `cursor` is the
// pointer in game pixels, absent while it is outside the window;
// `left_held` that the left button is held.
DrawList build_scene(const finwhirl::GameFlow& flow, std::optional<finwhirl::IPoint> cursor,
                     bool left_held, FontSet& fonts, const ImageBank& images);

// The tank: background, surface waves, lighting, floor mask, shadows and every
// entity of the board, appended to `sprites` in drawing order.
void board_scene(const finwhirl::Board& board, std::vector<SpriteItem>& sprites);

// What lies over and beside the tank: the menubar, the shop buttons, the
// money flash, the help arrow and the board's canvases (money, prices, help
// texts, tank label, hint line, dialogs, "Revovo" labels, pet chooser).
// Each canvas is placed only while the font set's cache holds it.
void shop_bar_scene(const finwhirl::Board& board, std::optional<finwhirl::IPoint> cursor,
                    bool left_held, const FontSet& fonts, std::vector<SpriteItem>& sprites,
                    std::vector<BitmapItem>& bitmaps);

// The "Revovo" label over every transforming pet: first the swimming pets
// (REVOVO itself excepted), then the other pets, at z 3.9; red while the pet
// recharges, green when it is ready. Nothing without a canvas.
void revovo_labels(const finwhirl::Board& board,
                   const std::shared_ptr<const vexo::PixelImage>& canvas,
                   std::vector<BitmapItem>& bitmaps);

}  // namespace finwhirl::app
