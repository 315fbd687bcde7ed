#pragma once
// Fonts and pictures for the text, menu and input tests, made in memory from
// the test-data generator's synthetic fonts and menu images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/render/text.hpp"
#include "gendata/game_fonts.hpp"
#include "vexo/font.hpp"
#include "test_support.hpp"

namespace text_fixtures {

using test_support::at;

// A w x h image of one colour.
inline vexo::PixelImage solid(uint32_t w, uint32_t h, vexo::Pixel p) {
    vexo::PixelImage img = vexo::new_pixel_image(w, h);
    std::fill(img.pixels.begin(), img.pixels.end(), p);
    return img;
}

// The font that a descriptor written from the recipe reads as, with its image.
inline finwhirl::app::BitmapFont font_from_recipe(const gendata::FontRecipe& recipe) {
    const std::string text = gendata::font_descriptor_text(recipe);
    auto parsed = vexo::parse_font_descriptor(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(parsed.ok());
    finwhirl::app::BitmapFont font;
    if (parsed) font.layer = parsed->layers.at(0);
    font.layer_image = gendata::glyph_sheet(recipe);
    return font;
}

// The generator's font of a point size: glyphs for bytes 32 to 126, each a
// white rectangle `size` high at offset (0, 0), size / 2 + byte % 3 wide,
// advancing one more; ascent size, padding size / 5, line spacing offset 2.
inline finwhirl::app::BitmapFont sized_font(int32_t size) {
    return font_from_recipe(gendata::sized_font_recipe(size, "font"));
}

// The menu fonts of the game's sizes (15, 10, 12 and 8), cache empty.
inline finwhirl::app::MenuFonts menu_fonts() {
    finwhirl::app::MenuFonts fonts;
    fonts.title_font = sized_font(15);
    fonts.body_font = sized_font(10);
    fonts.button_font = sized_font(12);
    fonts.tip_font = sized_font(8);
    return fonts;
}

// Every menu picture of the generator ("IMAGE_DIALOG" is 300 high).
inline finwhirl::app::ImageBank menu_bank() {
    finwhirl::app::ImageBank bank;
    for (auto& [id, image] : gendata::menu_images()) bank.image_map[id] = std::move(image);
    return bank;
}

}  // namespace text_fixtures
