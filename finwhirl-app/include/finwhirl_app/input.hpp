#pragma once
// Mouse input: the pointer in game pixels, and the presses and releases of
// each frame turned into the events of the current screen and dialog.

#include <cstdint>

namespace finwhirl::app {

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

}  // namespace finwhirl::app
