#include "gendata/game_fonts.hpp"

#include <algorithm>
#include <array>

#include "gendata/images.hpp"
#include "gendata/io.hpp"
#include "gendata/letters.hpp"

namespace gendata {

namespace {

// How a font's glyphs are drawn: white letters; letters in a one-pixel black
// outline; or the letters grown by a pixel on every side, all white (the
// layer drawn behind a face font of the same size, tinted by the game).
enum class Look : uint8_t { Plain, Outlined, Backing };

struct FontFile {
    const char* path;
    int32_t size;
    Look look;
    int32_t margin;  // clear pixels around the letters in their rectangles
};

// ContinuumBold14 keeps the margin of its backing layer so that the two
// line up when drawn at the same point.
constexpr FontFile kFontFiles[] = {
    {"data/ContinuumBold12.txt", 12, Look::Plain, 0},
    {"data/JungleFever15outline.txt", 15, Look::Outlined, 1},
    {"data/JungleFever10outline.txt", 10, Look::Outlined, 1},
    {"data/JungleFever12outline.txt", 12, Look::Outlined, 1},
    {"data/JungleFever17outline.txt", 17, Look::Outlined, 1},
    {"data/Pix118.txt", 8, Look::Plain, 0},
    {"data/ContinuumBold12outline.txt", 12, Look::Outlined, 1},
    {"data/ContinuumBold14outback.txt", 14, Look::Backing, 1},
    {"data/ContinuumBold14.txt", 14, Look::Plain, 1},
    {"data/BlambotPro8.txt", 8, Look::Plain, 0},
};

// The letter of a character as a width x rows grid of inked cells, scaled
// from the 5 x 9 shapes: rows stretched to `rows` by nearest neighbour or
// squeezed by merging neighbours, columns thickened to the right when `bold`, and squeezed to 4
// by merging the second and third column when `narrow`.
std::vector<std::vector<bool>> letter_cells(uint8_t ch, int32_t rows, bool bold, bool narrow) {
    const std::array<uint8_t, kLetterHeight> shape = letter_rows(ch);
    const int32_t width = narrow ? 4 : bold ? kLetterWidth + 1 : kLetterWidth;
    std::vector<std::vector<bool>> cells(static_cast<size_t>(rows), std::vector<bool>(static_cast<size_t>(width)));
    auto inked = [](uint8_t row, int32_t col) {
        return col >= 0 && col < kLetterWidth && (row >> (kLetterWidth - 1 - col) & 1) != 0;
    };
    for (int32_t y = 0; y < rows; ++y) {
        // Each row takes the shape rows that fall in it: one when stretched,
        // the last two together when squeezed to 8 rows.
        const int32_t first = y * kLetterHeight / rows;
        const int32_t end = std::max(first + 1, (y + 1) * kLetterHeight / rows);
        uint8_t row = 0;
        for (int32_t r = first; r < end; ++r) row = static_cast<uint8_t>(row | shape[static_cast<size_t>(r)]);
        for (int32_t x = 0; x < width; ++x) {
            bool on = false;
            if (narrow) {
                on = x == 0 ? inked(row, 0) : x == 1 ? inked(row, 1) || inked(row, 2) : inked(row, x + 1);
            } else {
                on = inked(row, x) || (bold && inked(row, x - 1));
            }
            cells[static_cast<size_t>(y)][static_cast<size_t>(x)] = on;
        }
    }
    return cells;
}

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

FontRecipe sized_font_recipe(int32_t size, std::string image_name) {
    FontRecipe font;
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

vexo::PixelImage glyph_sheet(const FontRecipe& font) {
    int32_t w = 1, h = 1;
    for (const GlyphRecipe& g : font.glyphs) {
        w = std::max(w, g.x + g.width);
        h = std::max(h, g.y + g.height);
    }
    vexo::PixelImage img = vexo::new_pixel_image(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    for (const GlyphRecipe& g : font.glyphs)
        for (int32_t y = g.y; y < g.y + g.height; ++y)
            for (int32_t x = g.x; x < g.x + g.width; ++x)
                img.pixels[static_cast<size_t>(y) * img.width + x] = vexo::Pixel{255, 255, 255, 255};
    return img;
}

namespace {

// A font's descriptor and the layer image that it names.
struct ReadableFont {
    FontRecipe recipe;
    vexo::PixelImage sheet;
};

// The readable font of a size: letters of the 5 x 9 shapes, scaled to the
// size less its margins, bold from 12 up.
ReadableFont readable_font(int32_t size, std::string image_name, Look look, int32_t margin) {
    // The metrics of the synthetic font of the size, so that texts take the
    // same room; only the rectangles, their offsets and their pixels differ.
    ReadableFont font{sized_font_recipe(size, std::move(image_name)), {}};
    const int32_t rows = size - 2 * margin;
    const bool bold = size >= 12;
    std::vector<std::vector<std::vector<bool>>> letters;
    int32_t sheet_w = 0;
    for (GlyphRecipe& g : font.recipe.glyphs) {
        const bool narrow = g.advance <= 5;
        letters.push_back(letter_cells(g.ch, rows, bold, narrow));
        const int32_t face_w = static_cast<int32_t>(letters.back().front().size());
        g.x = sheet_w;
        g.width = g.ch == ' ' ? 0 : face_w + 2 * margin;
        g.height = size;
        g.offset_x = (g.advance - 1 - face_w) / 2 - margin;
        sheet_w += g.width;
    }
    font.sheet = vexo::new_pixel_image(static_cast<uint32_t>(std::max(sheet_w, 1)), static_cast<uint32_t>(size));
    const vexo::Pixel white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (size_t i = 0; i < letters.size(); ++i) {
        const GlyphRecipe& g = font.recipe.glyphs[i];
        const auto& cells = letters[i];
        const int32_t face_w = static_cast<int32_t>(cells.front().size());
        auto face = [&](int32_t x, int32_t y) {  // rectangle coordinates
            x -= margin;
            y -= margin;
            return x >= 0 && y >= 0 && x < face_w && y < rows && cells[static_cast<size_t>(y)][static_cast<size_t>(x)];
        };
        for (int32_t y = 0; y < g.height; ++y) {
            for (int32_t x = 0; x < g.width; ++x) {
                bool near = false;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) near = near || face(x + dx, y + dy);
                vexo::Pixel p{};
                if (face(x, y)) p = white;
                else if (near && look == Look::Outlined) p = black;
                else if (near && look == Look::Backing) p = white;
                font.sheet.pixels[static_cast<size_t>(y) * font.sheet.width + static_cast<size_t>(g.x + x)] = p;
            }
        }
    }
    return font;
}

}  // namespace

namespace {

// The descriptor at `path` under the folder, and the sheet beside it as the
// font's "<image>.png".
void write_font_files(const std::filesystem::path& dir, std::string_view path, const FontRecipe& font,
                      const vexo::PixelImage& sheet) {
    const std::filesystem::path file = dir / std::string(path);
    write_text(file, font_descriptor_text(font));
    if (!font.image.empty()) write_file(file.parent_path() / (font.image + ".png"), encode_png(sheet));
}

}  // namespace

void write_font(const std::filesystem::path& dir, std::string_view path, const FontRecipe& font) {
    write_font_files(dir, path, font, glyph_sheet(font));
}

void write_fonts(const std::filesystem::path& dir) {
    for (const FontFile& f : kFontFiles) {
        const std::string stem = std::filesystem::path(f.path).stem().string();
        const ReadableFont font = readable_font(f.size, stem, f.look, f.margin);
        write_font_files(dir, f.path, font.recipe, font.sheet);
    }
}

namespace {

// Draws a text centred in the box (x, y, w, h) of the image, in bold
// letters as tall as the box allows (at most 12 rows) of the colour, in a
// black outline; the rest of the image stays.
void stamp_label(vexo::PixelImage& image, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text,
                 vexo::Pixel colour) {
    const int32_t rows = std::min(h - 2, kLetterHeight + 3);
    std::vector<std::vector<std::vector<bool>>> letters;
    int32_t width = 0;
    for (char c : text) {
        letters.push_back(letter_cells(static_cast<uint8_t>(c), rows, true, false));
        width += static_cast<int32_t>(letters.back().front().size()) + 2;
    }
    int32_t pen = x + (w - width) / 2;
    const int32_t top = y + (h - rows) / 2;
    auto put = [&](int32_t px, int32_t py, vexo::Pixel p) {
        if (px >= 0 && py >= 0 && px < static_cast<int32_t>(image.width) && py < static_cast<int32_t>(image.height))
            image.pixels[static_cast<size_t>(py) * image.width + static_cast<size_t>(px)] = p;
    };
    for (const auto& cells : letters) {
        const int32_t face_w = static_cast<int32_t>(cells.front().size());
        // The outline first, so that the next letter's outline never covers
        // this one's face.
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < face_w; ++c)
                if (cells[static_cast<size_t>(r)][static_cast<size_t>(c)])
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx) put(pen + c + dx, top + r + dy, vexo::Pixel{0, 0, 0, 255});
        pen += face_w + 2;
    }
    pen = x + (w - width) / 2;
    for (const auto& cells : letters) {
        const int32_t face_w = static_cast<int32_t>(cells.front().size());
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < face_w; ++c)
                if (cells[static_cast<size_t>(r)][static_cast<size_t>(c)]) put(pen + c, top + r, colour);
        pen += face_w + 2;
    }
}

}  // namespace

void add_button_label(std::string_view id, vexo::PixelImage& picture) {
    const vexo::Pixel yellow{255, 240, 0, 255};
    if (id == "IMAGE_OPTIONSBUTTON" || id == "IMAGE_OPTIONSBUTTOND") {
        stamp_label(picture, 0, 0, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height), "Menu",
                    yellow);
    } else if (id == "IMAGE_MENUBAR" && picture.width >= 626 && picture.height >= 32) {
        // The options button as the bar shows it while the pointer is away.
        for (uint32_t y = 3; y < 32; ++y) {
            for (uint32_t x = 525; x < 626; ++x) {
                const bool rim = x == 525 || x == 625 || y == 3 || y == 31;
                picture.pixels[y * picture.width + x] = rim ? vexo::Pixel{20, 30, 50, 255} : vexo::Pixel{60, 90, 140, 255};
            }
        }
        stamp_label(picture, 525, 3, 101, 29, "Menu", yellow);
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
