#pragma once
// Mouse input: the pointer in game pixels, and the presses and releases of
// each frame turned into the events of the current screen and dialog.

#include <cstdint>
#include <optional>

#include "finwhirl/profile.hpp"
#include "vexo/image.hpp"

namespace finwhirl::app {

struct FontSet;
struct MenuFonts;
struct ImageBank;
struct WindowState;

// The pointer of this frame in game pixels (origin at the top left of the
// 640 x 480 screen). Written only by collect_input.
struct Cursor {
    int32_t inside = 0;  // 1 when the pointer is inside the window in this frame
    int32_t x = 0;       // meaningful only while inside
    int32_t y = 0;
    bool left_held = false;
    // On the level-complete screen: a left press began outside the continue
    // button and the button is still held.
    bool hurry = false;

    bool operator==(const Cursor&) const = default;
};

// The continue button of the level-complete screen, and the continue and
// menu buttons of the pet selection.
inline constexpr vexo::Rect LEVEL_COMPLETE_CONTINUE_RECT{186, 445, 264, 29};
inline constexpr vexo::Rect PET_SELECT_CONTINUE_RECT{225, 250, 186, 29};
inline constexpr vexo::Rect PET_SELECT_MENU_RECT{525, 4, 80, 29};

// One frame of mouse input. `window` is the primary window, null when the
// engine reports none (then nothing changes). The cursor becomes the pointer
// in game pixels; while it is inside the window, the button edges, tested
// against the hit boxes of the current screen and dialog, append events to
// the queues of the flow's current screen and of the overlay.
//
// The dialog layouts come from `menu_fonts` and `images`; the pet-selection
// question's YES and NO and the board dialog's button from the rectangles
// that the previous frame's drawing stored in `fonts`. A dialog whose button
// rectangles cannot be made takes a click anywhere as its harmless answer
// (resume, NO, cancel). `last_hovered_pet` is the pet slot last seen under
// the cursor on the pet selection; it is forgotten on every other screen, so
// that each visit of the pet selection starts with nothing hovered, as its
// record does.
void collect_input(const WindowState* window, const finwhirl::GameFlow& flow, const FontSet& fonts,
                   const MenuFonts& menu_fonts, const ImageBank& images, Cursor& cursor,
                   finwhirl::FlowEvents& queues, std::optional<int32_t>& last_hovered_pet);

// The window's pointer in game pixels: a coordinate as a 32-bit float
// divided by the scale factor, truncated toward zero into the 32-bit range
// (NaN gives 0).
int32_t game_pixel(double physical, double scale_factor);

}  // namespace finwhirl::app
