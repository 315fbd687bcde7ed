#pragma once
// Whole-pixel positions of the moving entities. Every moving record keeps its
// position as doubles and beside them box_x/box_y, refreshed last by its step:
// click boxes, searches, contact tests and drawing read the whole pixels.

#include <cmath>
#include <cstdint>
#include <limits>

namespace finwhirl {

// A point on the screen in whole pixels.
struct IPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const IPoint&) const = default;
};

// Truncates toward zero, saturating to the int32 range; NaN gives 0.
constexpr int32_t whole_pixel(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The squared distance from (bx, by) to (ax, ay) as the nearest searches
// compare it: each difference truncated to whole pixels before squaring;
// unsigned, so that even the widest differences cannot overflow.
constexpr uint64_t squared_pixel_distance(double ax, double ay, double bx, double by) {
    const int64_t dx = whole_pixel(ax - bx);
    const int64_t dy = whole_pixel(ay - by);
    return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
}

// Refreshes box_x/box_y of any record with x, y, box_x and box_y.
template <class Entity>
constexpr void refresh_box(Entity& e) {
    e.box_x = whole_pixel(e.x);
    e.box_y = whole_pixel(e.y);
}

}  // namespace finwhirl
