// The text readers and messages of the game-data folder discovery. Pure
// functions on text, kept apart from the file system so that the fuzz build
// can compile this file alone.
#include <cstdint>
#include <string>

#include "finwhirl_app/startup/setup.hpp"

namespace finwhirl::app {

const std::string_view PATH_FILE_TEMPLATE =
    "# DuzeVuvivovu: where is your Finwhirl Marvo?\n"
    "# Put the path of the game folder (the one with \"images\", \"sounds\" and\n"
    "# \"properties\" in it) on a line below, for example:\n"
    "#   C:\\Program Files (x86)\\Steam\\steamapps\\common\\Finwhirl Marvo\n"
    "# Or leave this file alone and copy the game's files into the \"gameData\"\n"
    "# folder next to the program. Lines starting with # are ignored.\n";

namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFF;

// Decodes the character at `pos`: its code point (kInvalid for a malformed
// sequence, which then counts as one byte) and its length in bytes.
uint32_t decode(std::string_view s, size_t pos, size_t& len) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t b0 = byte(pos);
    len = 1;
    if (b0 < 0x80) return b0;
    size_t n;
    uint32_t cp, min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, cp = b0 & 0x1Fu, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, cp = b0 & 0x0Fu, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, cp = b0 & 0x07u, min = 0x10000;
    } else {
        return kInvalid;
    }
    if (s.size() - pos < n) return kInvalid;
    for (size_t i = 1; i < n; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return kInvalid;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
    len = n;
    return cp;
}

std::string_view trim_white_space(std::string_view s) {
    size_t first = s.size(), end = 0;
    for (size_t pos = 0, len = 0; pos < s.size(); pos += len) {
        if (!is_white_space(decode(s, pos, len))) {
            if (first == s.size()) first = pos;
            end = pos + len;
        }
    }
    if (first == s.size()) return {};
    return s.substr(first, end - first);
}

bool all_white_space(std::string_view s) { return trim_white_space(s).empty(); }

// Calls `f` on each line: lines end at each LF, and a CR just before the LF
// is not part of the line. The text after the last LF is a line as well.
template <class F>
void for_each_line(std::string_view text, F f) {
    while (true) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!f(line)) return;
        if (lf == std::string_view::npos) return;
        text.remove_prefix(lf + 1);
    }
}

}  // namespace

bool is_white_space(uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool is_utf8(std::string_view bytes) {
    for (size_t pos = 0, len = 0; pos < bytes.size(); pos += len) {
        if (decode(bytes, pos, len) == kInvalid) return false;
    }
    return true;
}

std::optional<std::string> first_path_line(std::string_view text) {
    // Editors on Windows may put a byte-order mark before the first line; it
    // is not part of the path or the comment.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    std::optional<std::string> found;
    for_each_line(text, [&](std::string_view line) {
        line = trim_white_space(line);
        if (line.empty() || line.front() == '#') return true;
        const size_t first = line.find_first_not_of('"');
        if (first == std::string_view::npos) {
            found = std::string();
        } else {
            const size_t last = line.find_last_not_of('"');
            found = std::string(line.substr(first, last - first + 1));
        }
        return false;
    });
    return found;
}

std::vector<std::string_view> vdf_quoted_tokens(std::string_view line) {
    std::vector<std::string_view> pieces;
    while (true) {
        const size_t quote = line.find('"');
        const std::string_view piece = line.substr(0, quote);
        if (!piece.empty() && !all_white_space(piece)) pieces.push_back(piece);
        if (quote == std::string_view::npos) return pieces;
        line.remove_prefix(quote + 1);
    }
}

std::optional<std::string> vdf_path_line(std::string_view line) {
    const auto pieces = vdf_quoted_tokens(line);
    if (pieces.size() < 2 || pieces[0] != "path") return std::nullopt;
    const std::string_view value = pieces[1];
    std::string folder;
    folder.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        folder.push_back(value[i]);
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
    }
    return folder;
}

std::vector<std::string> vdf_library_paths(std::string_view text) {
    std::vector<std::string> folders;
    for_each_line(text, [&](std::string_view line) {
        if (auto folder = vdf_path_line(line)) folders.push_back(std::move(*folder));
        return true;
    });
    return folders;
}

std::string path_display(const std::filesystem::path& path) {
#ifdef _WIN32
    // A name that is not valid UTF-16 cannot be converted; show it with its
    // non-ASCII characters replaced rather than fail.
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (...) {
        std::string out;
        for (wchar_t c : path.native()) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
#else
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#endif
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_or_unavailable(const std::optional<std::filesystem::path>& path) {
    return path ? path_display(*path) : std::string("(not available)");
}

std::string path_file_message(std::string_view error_text, const std::filesystem::path& file) {
    std::string m(error_text);
    m += "\n\nThe folder comes from ";
    m += path_display(file);
    m += ". Fix the path there.";
    return m;
}

std::string missing_data_message(const std::optional<std::filesystem::path>& game_data,
                                 const std::optional<std::filesystem::path>& path_file) {
    std::string m =
        "DuzeVuvivovu needs your own copy of Finwhirl Marvo.\n"
        "\n"
        "Do one of these, then start it again:\n"
        "\n"
        "1. Copy the game's files (the folders \"images\", \"sounds\", \"properties\", \"data\" "
        "and the rest) into:\n"
        "   ";
    m += path_or_unavailable(game_data);
    m += "\n"
         "\n"
         "2. Or put the game folder's path into:\n"
         "   ";
    m += path_or_unavailable(path_file);
    m += "\n"
         "\n"
         "3. Or start it with:  duzevuvivovu --data \"<game folder>\"\n";
    return m;
}

}  // namespace finwhirl::app
