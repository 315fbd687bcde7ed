#pragma once
// Helpers of the text module shared with the menus and the tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "finwhirl_app/render/text.hpp"

namespace finwhirl::app::detail {

// The value limited to the signed 32-bit range.
int32_t saturate_i32(int64_t v);

// draw_text with a 64-bit position: glyphs that land beyond the 32-bit
// range are skipped, the others drawn as usual.
void draw_text_at(const BitmapFont& font, vexo::PixelImage& canvas, std::string_view text,
                  int64_t x, int64_t y, uint32_t colour);

// The bytes as UTF-8 text; each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Removes trailing Unicode white space from valid UTF-8 text.
void trim_end_unicode_space(std::string& text);

}  // namespace finwhirl::app::detail
