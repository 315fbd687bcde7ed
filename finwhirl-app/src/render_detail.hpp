#pragma once
// Internals of the compositor shared with its tests.

#include "finwhirl_app/render.hpp"

namespace finwhirl::app::detail {

// The same frame as compose_frame, made pixel by pixel straight from the
// drawing rules, without the row kernels and the fast path. The tests hold
// compose_frame to it byte for byte.
vexo::PixelImage compose_frame_general(const DrawList& list, const SpriteSheets& sheets);

}  // namespace finwhirl::app::detail
