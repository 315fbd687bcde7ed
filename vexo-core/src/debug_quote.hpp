#pragma once
// The quoting of texts in the debug forms of the image and music errors.

#include <string>
#include <string_view>

namespace vexo {

// The text in double quotes, a backslash put before each double quote and
// backslash in it.
inline std::string debug_quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace vexo
