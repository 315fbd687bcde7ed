#pragma once
// Internals of the compositor shared with its tests.

#include "finwhirl_app/render/render.hpp"

namespace finwhirl::app::detail {

// The row kernels that compose a frame: the widest that the processor runs
// (AVX2 where present), or the SSE2 ones that every x86-64 processor runs.
enum class RowKernels { best, baseline };

// compose_frame with a chosen set of row kernels.
vexo::PixelImage compose_frame_using(const DrawList& list, const SpriteSheets& sheets,
                                     RowKernels kernels);
void compose_frame_using(const DrawList& list, const SpriteSheets& sheets, RowKernels kernels,
                         vexo::PixelImage& frame);

// The same frame as compose_frame, made pixel by pixel straight from the
// drawing rules, without the row kernels and the fast path. The tests hold
// compose_frame to it byte for byte.
vexo::PixelImage compose_frame_general(const DrawList& list, const SpriteSheets& sheets);

}  // namespace finwhirl::app::detail
