#pragma once
// The game's fonts and menu pictures made from code: the synthetic font of
// the tests, whose glyphs are solid white rectangles; a descriptor and a
// glyph image for every font file that the program loads, whose glyphs are
// letters; and plain pictures for the menus and dialogs.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gendata/fonts.hpp"
#include "vexo/image.hpp"

namespace gendata {

// The synthetic font of a size: glyphs for the bytes 32 to 126 laid out in
// one row of the layer image, each `size` high with offset_y 0 and as wide
// as size / 2 + the byte modulo 3 (the space has an empty rectangle), an
// advance one more than that width, ascent `size`, ascent padding size / 5,
// line-spacing offset 2 and the kerning pair ("A", "V") of -1.
FontRecipe sized_font_recipe(int32_t size, std::string image_name);

// The layer image of a FontRecipe: opaque white rectangles at the glyph
// rectangles, transparent elsewhere.
vexo::PixelImage glyph_sheet(const FontRecipe& font);

// Writes the descriptor at `path` under the folder, and the FontRecipe's image
// beside it as "<image>.png".
void write_font(const std::filesystem::path& dir, std::string_view path, const FontRecipe& font);

// Every descriptor file that the program loads ("data/ContinuumBold12.txt",
// ...) with its glyph image. Each font has the metrics of sized_font_recipe
// for its point size (ascent, advances, kerning), so texts take the same
// room; its glyphs are the letters of "gendata/letters.hpp" stretched to the
// size, bold from 12 up, drawn centred in the columns of their advance less
// one. The "outline" fonts draw white letters in a black outline, the
// "outback" font the letters grown by a pixel (the layer behind
// ContinuumBold14, which leaves the same one-pixel margin); the others
// plain white letters.
void write_fonts(const std::filesystem::path& dir);

// The labels that the game's pictures carry themselves: "Menu" on the
// board's options button ("IMAGE_OPTIONSBUTTON", "IMAGE_OPTIONSBUTTOND") and
// on the menu bar ("IMAGE_MENUBAR"), which also shows the button there, at
// (525, 3, 101, 29). Other pictures are left as they are.
void add_button_label(std::string_view id, vexo::PixelImage& picture);

// The menu pictures by manifest id ("IMAGE_DIALOG" 60 x 300 in three bands
// of slices, "IMAGE_DIALOGBUTTON" a strip of three grey frames, the selector
// screen 640 x 480, ...), each in colours of its own.
std::vector<std::pair<std::string, vexo::PixelImage>> menu_images();

}  // namespace gendata
