#pragma once
// The reader of bitmap-font descriptors: small statement files under "data"
// that name layers, give each layer an image, and list for every character
// byte its rectangle in that image, its drawing offset, its advance and the
// kerning of character pairs. The language works on bytes; where bytes
// become text, each byte stands for the character of the same code (Latin-1).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vexo/result.hpp"

namespace vexo {

struct Glyph {
    // The rectangle in the layer image (LayerSetImageMap).
    int32_t rect_x = 0;
    int32_t rect_y = 0;
    int32_t rect_width = 0;
    int32_t rect_height = 0;
    // The drawing offset (LayerSetCharOffsets).
    int32_t offset_x = 0;
    int32_t offset_y = 0;
    // The advance width (LayerSetCharWidths).
    int32_t advance = 0;

    bool operator==(const Glyph&) const = default;
};

struct FontLayer {
    std::string name;
    std::optional<std::string> image_name;
    int32_t ascent = 0;
    int32_t ascent_padding = 0;
    int32_t line_spacing_offset = 0;
    int32_t point_size = 0;
    std::map<uint8_t, Glyph> glyphs;
    // (first byte, second byte) to the kerning value.
    std::map<std::pair<uint8_t, uint8_t>, int32_t> kerning;

    bool operator==(const FontLayer&) const = default;
};

struct FontDescriptor {
    std::vector<FontLayer> layers;  // in the order of their CreateLayer statements
    int32_t default_point_size = 0;

    bool operator==(const FontDescriptor&) const = default;
};

// The first fault of a descriptor, with the 1-based line of its statement
// (for a fault of the text's form, the line where the scanner stood).
struct FontError {
    // The text does not cut into statements, a statement has no command word,
    // or the command is not one of the language's.
    struct Parse {
        uint64_t line;
        std::string msg;
        bool operator==(const Parse&) const = default;
    };
    // An identifier read as a value that no Define has given a value.
    struct UndefinedName {
        uint64_t line;
        std::string name;
        bool operator==(const UndefinedName&) const = default;
    };
    // A layer command naming a layer that no CreateLayer has made.
    struct UnknownLayer {
        uint64_t line;
        std::string name;
        bool operator==(const UnknownLayer&) const = default;
    };
    // Wrong arguments of a command.
    struct Command {
        uint64_t line;
        std::string command;
        std::string msg;
        bool operator==(const Command&) const = default;
    };

    std::variant<Parse, UndefinedName, UnknownLayer, Command> value;

    uint64_t line() const;
    bool operator==(const FontError&) const = default;
};

// What one descriptor may make, far beyond any real font (a handful of
// layers, a few thousand kerning pairs), so that a small file cannot grow
// into gigabytes by giving many layers one shared list or string. Past
// either, the statement that crosses it fails with a Command error.
// Glyphs plus kerning pairs over all layers; a layer's kerning counts the
// distinct pairs of each distinct list it is given, at least what it keeps.
inline constexpr size_t kFontEntryLimit = size_t{1} << 20;
// Bytes of image names (as stored text) over all layers.
inline constexpr size_t kFontImageNameLimit = size_t{1} << 20;

// Reads a descriptor from the file's bytes. Pure: no files, no state.
Result<FontDescriptor, FontError> parse_font_descriptor(std::span<const uint8_t> bytes);

// The error as text, beginning "line {}: ".
std::string font_error_text(const FontError& error);

}  // namespace vexo
