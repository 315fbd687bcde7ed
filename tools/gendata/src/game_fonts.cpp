#include "gendata/game_fonts.hpp"

#include <algorithm>

#include "gendata/images.hpp"
#include "gendata/io.hpp"

namespace gendata {

namespace {

struct FontFile {
    const char* path;
    int32_t size;
};

constexpr FontFile kFontFiles[] = {
    {"data/ContinuumBold12.txt", 12},        {"data/JungleFever15outline.txt", 15},
    {"data/JungleFever10outline.txt", 10},   {"data/JungleFever12outline.txt", 12},
    {"data/JungleFever17outline.txt", 17},   {"data/Pix118.txt", 8},
    {"data/ContinuumBold12outline.txt", 12}, {"data/ContinuumBold14outback.txt", 14},
    {"data/ContinuumBold14.txt", 14},        {"data/BlambotPro8.txt", 8},
};

vexo::PixelImage solid(uint32_t w, uint32_t h, vexo::Pixel p) {
    vexo::PixelImage img = vexo::new_pixel_image(w, h);
    std::fill(img.pixels.begin(), img.pixels.end(), p);
    return img;
}

// A nine-slice picture: a border of a third of each side in one colour
// around a centre of another.
vexo::PixelImage framed(uint32_t w, uint32_t h, vexo::Pixel border, vexo::Pixel centre) {
    vexo::PixelImage img = solid(w, h, border);
    for (uint32_t y = h / 3; y < h - h / 3; ++y)
        for (uint32_t x = w / 3; x < w - w / 3; ++x) img.pixels[y * w + x] = centre;
    return img;
}

// Three frames side by side.
vexo::PixelImage strip(uint32_t frame_w, uint32_t h, vexo::Pixel a, vexo::Pixel b, vexo::Pixel c) {
    vexo::PixelImage img = vexo::new_pixel_image(frame_w * 3, h);
    const vexo::Pixel frames[] = {a, b, c};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < frame_w * 3; ++x) img.pixels[y * frame_w * 3 + x] = frames[x / frame_w];
    return img;
}

}  // namespace

FontSpec sized_font_spec(int32_t size, std::string image_name) {
    FontSpec font;
    font.image = std::move(image_name);
    font.default_point_size = size;
    font.ascent = size;
    font.ascent_padding = size / 5;
    font.line_spacing_offset = 2;
    font.point_size = size;
    int32_t x = 0;
    for (int c = 32; c < 127; ++c) {
        const int32_t w = size / 2 + c % 3;
        const int32_t rect_w = c == ' ' ? 0 : w;
        font.glyphs.push_back({static_cast<uint8_t>(c), x, 0, rect_w, size, 0, 0, w + 1});
        x += rect_w;
    }
    font.kerning = {{'A', 'V', -1}};
    return font;
}

vexo::PixelImage glyph_sheet(const FontSpec& font) {
    int32_t w = 1, h = 1;
    for (const GlyphSpec& g : font.glyphs) {
        w = std::max(w, g.x + g.width);
        h = std::max(h, g.y + g.height);
    }
    vexo::PixelImage img = vexo::new_pixel_image(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    for (const GlyphSpec& g : font.glyphs)
        for (int32_t y = g.y; y < g.y + g.height; ++y)
            for (int32_t x = g.x; x < g.x + g.width; ++x)
                img.pixels[static_cast<size_t>(y) * img.width + x] = vexo::Pixel{255, 255, 255, 255};
    return img;
}

void write_font(const std::filesystem::path& dir, std::string_view path, const FontSpec& font) {
    const std::filesystem::path file = dir / std::string(path);
    write_text(file, font_descriptor_text(font));
    if (!font.image.empty())
        write_file(file.parent_path() / (font.image + ".png"), encode_png(glyph_sheet(font)));
}

void write_fonts(const std::filesystem::path& dir) {
    for (const FontFile& f : kFontFiles) {
        const std::string stem = std::filesystem::path(f.path).stem().string();
        write_font(dir, f.path, sized_font_spec(f.size, stem));
    }
}

std::vector<std::pair<std::string, vexo::PixelImage>> menu_images() {
    using vexo::Pixel;
    std::vector<std::pair<std::string, vexo::PixelImage>> out;
    out.emplace_back("IMAGE_DIALOG", framed(60, 300, Pixel{40, 60, 120, 255}, Pixel{20, 30, 60, 255}));
    out.emplace_back("IMAGE_DIALOGBUTTON", strip(30, 33, Pixel{80, 80, 80, 255},
                                                 Pixel{120, 120, 120, 255}, Pixel{160, 160, 160, 255}));
    out.emplace_back("IMAGE_SELECTORSCREEN", solid(640, 480, Pixel{10, 40, 80, 255}));
    out.emplace_back("IMAGE_SELECTORSPEECHBUBBLE", solid(260, 110, Pixel{230, 230, 200, 255}));
    out.emplace_back("IMAGE_BATTLETANKBUTTON", solid(217, 66, Pixel{0, 100, 0, 255}));
    out.emplace_back("IMAGE_BATTLETANKBUTTOND", solid(217, 66, Pixel{0, 150, 0, 255}));
    out.emplace_back("IMAGE_MIDDLEBUTTON", solid(213, 48, Pixel{0, 0, 100, 255}));
    out.emplace_back("IMAGE_MIDDLEBUTTOND", solid(213, 48, Pixel{0, 0, 150, 255}));
    for (const char* id : {"IMAGE_MAINBUTTON", "IMAGE_LEFTBUTTON", "IMAGE_CENTERBUTTON", "IMAGE_RIGHTBUTTON"}) {
        out.emplace_back(id, strip(30, 29, Pixel{100, 0, 0, 255}, Pixel{150, 0, 0, 255},
                                   Pixel{200, 0, 0, 255}));
    }
    out.emplace_back("IMAGE_OPTIONSBUTTON", solid(101, 29, Pixel{90, 90, 0, 255}));
    out.emplace_back("IMAGE_OPTIONSBUTTOND", solid(101, 29, Pixel{140, 140, 0, 255}));
    out.emplace_back("IMAGE_SLIDERTRACK", solid(30, 9, Pixel{0, 90, 90, 255}));
    out.emplace_back("IMAGE_SLIDERTHUMB", solid(14, 21, Pixel{0, 140, 140, 255}));
    out.emplace_back("IMAGE_CHECKED", solid(30, 30, Pixel{0, 200, 0, 255}));
    out.emplace_back("IMAGE_UNCHECKED", solid(30, 30, Pixel{200, 0, 200, 255}));
    return out;
}

}  // namespace gendata
