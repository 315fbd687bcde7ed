#pragma once
// Writers of bitmap-font descriptors (the statement files under "data").

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gendata {

struct GlyphRecipe {
    uint8_t ch = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;  // rectangle in the layer image
    int32_t offset_x = 0, offset_y = 0;
    int32_t advance = 0;
};

struct KerningRecipe {
    uint8_t first = 0, second = 0;
    int32_t value = 0;
};

// One layer with its image, metrics, glyphs and kerning.
struct FontRecipe {
    std::string layer = "Main";      // an identifier
    std::string image;               // LayerSetImage, left out when empty
    int32_t default_point_size = 0;  // SetDefaultPointSize, left out when 0
    int32_t ascent = 0, ascent_padding = 0, line_spacing_offset = 0, point_size = 0;
    std::vector<GlyphRecipe> glyphs;
    std::vector<KerningRecipe> kerning;
};

// The descriptor text: the layer made and set up, its characters defined
// once and used by the image map, widths and offsets, then its kerning.
std::string font_descriptor_text(const FontRecipe& font);

// A seed corpus for the descriptor reader: a descriptor of the game's shape
// and small texts around the reader's corners.
void write_font_corpus(const std::filesystem::path& dir);

}  // namespace gendata
