#pragma once
// What the synthetic install draws in the cells of its sprite sheets:
// fish, pets and aliens as creatures facing left (the game mirrors them to
// face right), the shop's weapon and egg-piece icons as small pictures, the
// help arrow as an arrow pointing up.

#include <optional>
#include <string_view>

#include "vexo/image.hpp"

namespace gendata {

// The pixel at the cell point (x, y) (pixel centres, from the cell's
// top-left corner) of a w x h cell of the sheet with that manifest id, in
// the body colour `body`; transparent black outside the picture. None for
// sheets that keep the plain oval with an eye.
std::optional<vexo::Pixel> sprite_cell_pixel(std::string_view id, int column, vexo::Pixel body, double w,
                                             double h, double x, double y);

}  // namespace gendata
