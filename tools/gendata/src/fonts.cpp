/*
 * Turns a font recipe into descriptor text, a run of statements that each close with a semicolon,
 * and writes sample descriptors to disk. font_descriptor_text builds only a string and leaves the
 * writing to its caller. write_font_corpus fills one recipe by hand and passes it through that
 * function, then adds short hand-written texts that skip the recipe, many of them malformed on
 * purpose.
 */
#include "gendata/fonts.hpp"

#include "gendata/io.hpp"

namespace gendata {

namespace {

// A quoted byte string; the quote and the backslash are escaped.
std::string quoted(const std::string& bytes, char quote) {
    std::string out(1, quote);
    for (char c : bytes) {
        if (c == quote || c == '\\') out += '\\';
        out += c;
    }
    out += quote;
    return out;
}

std::string num(int32_t v) {
    return std::to_string(v);
}

}  // namespace

std::string font_descriptor_text(const FontRecipe& font) {
    const std::string& l = font.layer;
    std::string out = "// bitmap font\n";
    if (font.default_point_size != 0)
        out += "SetDefaultPointSize " + num(font.default_point_size) + ";\n";
    out += "CreateLayer " + l + ";\n";
    if (!font.image.empty()) out += "LayerSetImage " + l + " " + quoted(font.image, '"') + ";\n";
    out += "LayerSetAscent " + l + " " + num(font.ascent) + ";\n";
    out += "LayerSetAscentPadding " + l + " " + num(font.ascent_padding) + ";\n";
    out += "LayerSetLineSpacingOffset " + l + " " + num(font.line_spacing_offset) + ";\n";
    out += "LayerSetPointSize " + l + " " + num(font.point_size) + ";\n";

    // These four lists grow in one pass, so position i means the same glyph in each of them; a
    // glyph skipped in one would shift every later entry.
    std::string chars, rects, widths, offsets;
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        const GlyphRecipe& g = font.glyphs[i];
        const std::string sep = i == 0 ? "" : ", ";
        // The code goes out as one raw byte, so 0xE9 stays a single byte and is not turned into
        // UTF-8.
        chars += sep + quoted(std::string(1, static_cast<char>(g.ch)), '\'');
        rects += sep + "(" + num(g.x) + ", " + num(g.y) + ", " + num(g.width) + ", " +
                 num(g.height) + ")";
        widths += sep + num(g.advance);
        offsets += sep + "(" + num(g.offset_x) + ", " + num(g.offset_y) + ")";
    }
    // Chars has to be defined before the three statements below refer to it by name. A font
    // without glyphs gives empty lists, "()".
    out += "Define Chars (" + chars + ");\n";
    out += "LayerSetImageMap " + l + " Chars (" + rects + ");\n";
    out += "LayerSetCharWidths " + l + " Chars (" + widths + ");\n";
    out += "LayerSetCharOffsets " + l + " Chars (" + offsets + ");\n";

    // Pairs and values are parallel lists too: the pair A, V with -1 adds "AV" to the first and -1
    // to the second.
    std::string pairs, values;
    for (size_t i = 0; i < font.kerning.size(); ++i) {
        const KerningRecipe& k = font.kerning[i];
        const std::string sep = i == 0 ? "" : ", ";
        pairs +=
            sep + quoted(std::string{static_cast<char>(k.first), static_cast<char>(k.second)}, '"');
        values += sep + num(k.value);
    }
    out += "LayerSetKerningPairs " + l + " (" + pairs + ") (" + values + ");\n";
    return out;
}

void write_font_corpus(const std::filesystem::path& dir) {
    FontRecipe font;
    font.image = "ContinuumBold12.png";
    font.default_point_size = 12;
    font.ascent = 11;
    font.ascent_padding = 1;
    font.line_spacing_offset = -2;
    font.point_size = 12;
    int32_t x = 0;
    for (int c = 32; c < 127; ++c) {
        // Widths run from 4 to 8 and offsets from -1 to 1: 'A' is 65, so it is 4 wide with offset
        // 1 and advance 5.
        const int32_t w = 4 + c % 5;
        font.glyphs.push_back({static_cast<uint8_t>(c), x, 0, w, 14, 0, c % 3 - 1, w + 1});
        x += w;
    }
    font.glyphs.push_back({0xE9, x, 0, 6, 14, 0, 0, 7});
    // The last two pairs hold a quote and a backslash, which makes the escaping in quoted() run.
    font.kerning = {{'A', 'V', -1}, {'T', 'o', -2}, {'\'', '"', 1}, {'\\', 'A', 0}};
    write_text(dir / "game.txt", font_descriptor_text(font));

    const std::string_view corners[] = {
        "",
        "// only a comment",
        ";",
        "Foo;",
        "CreateLayer Main; Foo Main;",
        "Define;",
        "Define A (1, (2, (3)), 'x', \"y\", Z);\nDefine B A;",
        "CreateLayer M; LayerSetCharWidths M ('a', 'b') (1);",
        "CreateLayer M; LayerSetImageMap M ('a') ((1, 2, 3));",
        "CreateLayer M; LayerSetKerningPairs M (\"ab\", \"abc\") (1, 2);",
        "CreateLayer M;\nLayerSetAscent M \"two\nlines\";",
        "((((((((((",
        "X 'unterminated",
        "X -;",
        "X 99999999999;",
        "X +1;",
        "LayerSetAscent M 1",
        "CreateLayer M,",
        "Define W (7);\nCreateLayer M;\nLayerSetCharWidths M ('\\'',) W;",
    };
    write_numbered_texts(dir, "corner", ".txt", corners);
}

}  // namespace gendata
