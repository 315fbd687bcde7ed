#pragma once
// A coin for the tests of the passes and steps that meet coins.

#include <cstdint>

#include "finwhirl/items.hpp"
#include "finwhirl/pixel.hpp"

namespace finwhirl::testing {

// A coin of `kind` at (x, y), falling at the usual factor 1.5, its box
// refreshed from the position.
inline Coin coin_at(int32_t kind, double x, double y) {
    Coin c;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.factor = 1.5;
    refresh_box(c);
    return c;
}

}  // namespace finwhirl::testing
