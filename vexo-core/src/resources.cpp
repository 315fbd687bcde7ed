#include "vexo/resources.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <system_error>

namespace vexo {

namespace fs = std::filesystem;

namespace {

// The entries every install holds, in the order they are tested.
constexpr std::string_view kRequiredEntries[] = {"properties/resources.xml", "images", "sounds",
                                                 "data"};

// A metadata query that follows links; any failure (not found, access
// denied, a file where a folder is expected) counts as absent.
bool path_exists(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

std::string with_forward_slashes(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Decodes the UTF-8 character at `i` into `code` and returns its length; a
// maximal ill-formed subsequence gives kBadUtf8 with its length, as the usual
// lossy decoders do.
constexpr uint32_t kBadUtf8 = 0xFFFFFFFF;

size_t decode_utf8_at(std::string_view s, size_t i, uint32_t& code) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        code = b;
        return 1;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        code = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        code = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        code = kBadUtf8;
        return 1;
    }
    size_t j = i + 1;
    for (int got = 0; got < need; ++got, ++j) {
        if (j >= s.size()) {
            code = kBadUtf8;
            return j - i;
        }
        const auto c = static_cast<unsigned char>(s[j]);
        if (c < lo || c > hi) {
            code = kBadUtf8;
            return j - i;
        }
        code = (code << 6) | (c & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return j - i;
}

#ifndef _WIN32
// The name as UTF-8 text, each ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t code = 0;
        const size_t len = decode_utf8_at(s, i, code);
        if (code == kBadUtf8) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}
#else
// A Windows name (UTF-16) as UTF-8 text, each unpaired surrogate replaced
// by U+FFFD.
std::string utf8_lossy(std::wstring_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
#endif

// A name of the manifest (UTF-8) as a path. Windows names are UTF-16: each
// ill-formed subsequence becomes U+FFFD there; elsewhere the bytes are kept.
fs::path utf8_path(std::string_view s) {
#ifdef _WIN32
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t code = 0;
        i += decode_utf8_at(s, i, code);
        if (code == kBadUtf8) code = 0xFFFD;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (code >> 10));
            out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code);
        }
    }
    return fs::path(std::move(out));
#else
    return fs::path(s);
#endif
}

}  // namespace

std::optional<fs::path> PathLookup::find_ignoring_case(const fs::path& folder,
                                                       std::string_view component) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto [place, added] = folders_.try_emplace(folder.native());
    Folder& entries = place->second;
    if (added) {
        // Entries in the order the file system returns them, the listing
        // ending at the first entry that cannot be read. Of several names
        // equal ignoring case the first listed is kept.
        ++listings_;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (!ec) {
            entries.listed = true;
            for (; it != fs::directory_iterator(); it.increment(ec)) {
                if (ec) break;
                fs::path name = it->path().filename();
                entries.first_by_folded_name.try_emplace(
                    ascii_lowered(utf8_lossy(name.native())), std::move(name));
            }
        }
    }
    if (!entries.listed) return std::nullopt;
    const auto found = entries.first_by_folded_name.find(ascii_lowered(component));
    if (found == entries.first_by_folded_name.end()) return std::nullopt;
    return folder / found->second;
}

Result<fs::path, DataDirError> check_install(const fs::path& dir) {
    for (std::string_view entry : kRequiredEntries) {
        if (!path_exists(dir / entry)) {
            return err(DataDirError{DataDirError::NotAnInstall{dir, std::string(entry)}});
        }
    }
    return dir;
}

Result<fs::path, DataDirError> data_dir_from(const std::optional<fs::path>& dir) {
    if (dir) return check_install(*dir);
    const char* value = std::getenv(kDataDirVariable);
    if (value == nullptr) return err(DataDirError{DataDirError::NoDirectory{}});
    return check_install(fs::path(value));
}

std::string data_dir_error_text(const DataDirError& error) {
    if (const auto* e = std::get_if<DataDirError::NotAnInstall>(&error.value)) {
        return e->dir.string() + " is not an Finwhirl Marvo install (missing " + e->missing + ")";
    }
    return std::string("no game data directory given; pass --data <path> or set ") +
           kDataDirVariable + " to your Finwhirl Marvo install";
}

fs::path join_data_path(const fs::path& dir, std::string_view name) {
    return dir / utf8_path(with_forward_slashes(name));
}

std::optional<fs::path> resolve_resource_path(const fs::path& dir, std::string_view name,
                                              PathLookup* lookup) {
    // Without the caller's PathLookup, one for this name alone: each folder
    // is still listed at most once.
    PathLookup own_lookup;
    PathLookup& folders = lookup ? *lookup : own_lookup;
    const std::string slashed = with_forward_slashes(name);
    fs::path current = dir;
    std::string_view rest = slashed;
    while (true) {
        const size_t cut = rest.find('/');
        const std::string_view component = rest.substr(0, cut);
        // An empty component (a leading, trailing or doubled "/") changes nothing.
        if (!component.empty()) {
            fs::path exact = current / utf8_path(component);
            if (path_exists(exact)) {
                current = std::move(exact);
            } else if (auto found = folders.find_ignoring_case(current, component)) {
                current = std::move(*found);
            } else {
                return std::nullopt;
            }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return current;
}

std::optional<fs::path> resolve_first_candidate(const fs::path& dir, std::string_view name,
                                                std::span<const std::string_view> extensions,
                                                PathLookup* lookup) {
    for (std::string_view extension : extensions) {
        std::string candidate(name);
        candidate += '.';
        candidate += extension;
        if (auto found = resolve_resource_path(dir, candidate, lookup)) return found;
    }
    return std::nullopt;
}

// ---- The resource manifest ----

namespace {

// The record that the first pass makes of each tag. Texts are slices of the
// manifest text, except the attribute names, which are lower-cased copies.
struct ManifestTag {
    std::string_view name;
    // Lower-cased name to value; nullopt for an attribute written bare.
    std::map<std::string, std::optional<std::string_view>, std::less<>> attributes;
    uint64_t line = 0;
    bool closing = false;
};

// The byte length of the Unicode white-space character at `i`, 0 when there
// is none: tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
size_t unicode_space_at(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const size_t left = s.size() - i;
    const unsigned char b = at(0);
    if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
    if (b == 0xC2 && left >= 2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
    if (left < 3) return 0;
    if (b == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;
    if (b == 0xE2 && at(1) == 0x80) {
        const unsigned char c = at(2);
        if ((c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF) return 3;
    }
    if (b == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;
    if (b == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;
    return 0;
}

// The text without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view s) {
    while (!s.empty()) {
        const size_t n = unicode_space_at(s, 0);
        if (n == 0) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        size_t n = 0;
        for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
            if (unicode_space_at(s, s.size() - len) == len) {
                n = len;
                break;
            }
        }
        if (n == 0) break;
        s.remove_suffix(n);
    }
    return s;
}

// White space between attributes: ASCII space, tab, line feed, form feed and
// carriage return (not vertical tab). The same set ends an attribute name and
// an unquoted value; other Unicode white space is part of them.
bool attr_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Reads the attributes of a tag from the text after its element name.
void read_attributes(std::string_view rest, ManifestTag& tag) {
    size_t p = 0;
    const size_t n = rest.size();
    const auto skip_space = [&] {
        while (p < n && attr_space(rest[p])) ++p;
    };
    while (true) {
        skip_space();
        if (p == n) return;
        const size_t name_start = p;
        while (p < n && !attr_space(rest[p]) && rest[p] != '=') ++p;
        // An "=" where a name should begin ends the reading of attributes.
        if (p == name_start) return;
        std::string name = ascii_lowered(rest.substr(name_start, p - name_start));
        skip_space();
        std::optional<std::string_view> value;
        if (p < n && rest[p] == '=') {
            ++p;
            skip_space();
            if (p == n) {
                value = std::string_view();
            } else if (rest[p] == '"' || rest[p] == '\'') {
                const size_t start = p + 1;
                const size_t close = rest.find(rest[p], start);
                if (close == std::string_view::npos) {
                    value = rest.substr(start);
                    p = n;
                } else {
                    value = rest.substr(start, close - start);
                    p = close + 1;
                }
            } else {
                const size_t start = p;
                while (p < n && !attr_space(rest[p])) ++p;
                value = rest.substr(start, p - start);
            }
        }
        tag.attributes.insert_or_assign(std::move(name), value);
    }
}

// Makes a tag record from the text between "<" and ">"; false for a
// declaration or processing instruction, which is dropped.
bool make_tag(std::string_view inner, uint64_t line, ManifestTag& tag) {
    tag = ManifestTag{};
    tag.line = line;
    if (inner.empty()) return true;
    if (inner.front() == '!' || inner.front() == '?') return false;
    if (inner.front() == '/') {
        tag.closing = true;
        inner.remove_prefix(1);
    }
    if (!inner.empty() && inner.back() == '/') inner.remove_suffix(1);
    size_t name_end = 0;
    while (name_end < inner.size() && unicode_space_at(inner, name_end) == 0) ++name_end;
    tag.name = inner.substr(0, name_end);
    read_attributes(inner.substr(name_end), tag);
    return true;
}

// First pass: cuts the text into tags. Lines are counted as the scan moves
// on, so the pass stays linear in the length of the text.
Result<std::vector<ManifestTag>, ManifestError> scan_manifest_tags(std::string_view text) {
    std::vector<ManifestTag> tags;
    size_t pos = 0;
    size_t counted = 0;  // line feeds before this offset are in `line`
    uint64_t line = 1;
    while (true) {
        const size_t open = text.find('<', pos);
        if (open == std::string_view::npos) break;
        for (; counted < open; ++counted) {
            if (text[counted] == '\n') ++line;
        }
        if (text.substr(open, 4) == "<!--") {
            // The end marker may share its dashes with the opener: "<!-->" is whole.
            const size_t close = text.find("-->", open);
            if (close == std::string_view::npos) {
                return err(ManifestError{ManifestError::Syntax{line, "unterminated comment"}});
            }
            pos = close + 3;
            continue;
        }
        const size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) {
            return err(ManifestError{ManifestError::Syntax{line, "unterminated tag"}});
        }
        pos = close + 1;
        ManifestTag tag;
        if (make_tag(text.substr(open + 1, close - open - 1), line, tag)) {
            tags.push_back(std::move(tag));
        }
    }
    return tags;
}

// The attribute's value; none when it is absent or bare.
std::optional<std::string_view> element_attr(const ManifestTag& tag, std::string_view name) {
    const auto it = tag.attributes.find(name);
    if (it == tag.attributes.end()) return std::nullopt;
    return it->second;
}

bool has_attr(const ManifestTag& tag, std::string_view name) {
    return tag.attributes.find(name) != tag.attributes.end();
}

ManifestError bad_value_error(std::string_view name, std::string_view value,
                              const ManifestTag& tag) {
    return ManifestError{ManifestError::BadValue{tag.line, std::string(name), std::string(value)}};
}

// An optional sign and one or more decimal digits, within the signed 32-bit
// range; the text is trimmed first.
std::optional<int32_t> read_int32(std::string_view s) {
    s = trim_unicode_space(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > int64_t{1} << 31) return std::nullopt;
    }
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

Result<int32_t, ManifestError> int_attr(const ManifestTag& tag, std::string_view name,
                                        int32_t fallback) {
    const auto value = element_attr(tag, name);
    if (!value) return fallback;
    if (auto v = read_int32(*value)) return *v;
    return err(bad_value_error(name, *value, tag));
}

Result<std::vector<int32_t>, ManifestError> int_list_attr(const ManifestTag& tag,
                                                          std::string_view name) {
    const auto value = element_attr(tag, name);
    std::vector<int32_t> list;
    if (!value) return list;
    std::string_view rest = *value;
    while (true) {
        const size_t comma = rest.find(',');
        const auto v = read_int32(rest.substr(0, comma));
        if (!v) return err(bad_value_error(name, *value, tag));
        list.push_back(*v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return list;
}

// A decimal floating-point number: an optional sign, digits with at most one
// point and at least one digit, an optional exponent; or inf, infinity or
// nan in any case. Too large reads as infinity, too small as zero.
std::optional<double> read_float64(std::string_view s) {
    s = trim_unicode_space(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    const std::string lowered = ascii_lowered(s);
    if (lowered == "inf" || lowered == "infinity") {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (lowered == "nan") return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

    size_t i = 0;
    const size_t n = s.size();
    size_t digits = 0;
    // The decimal order of the first non-zero digit, to tell an overflow
    // from an underflow.
    int64_t order = 0;
    bool seen_nonzero = false;
    int64_t int_digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        if (s[i] != '0' && !seen_nonzero) {
            seen_nonzero = true;
            order = -int_digits;
        }
        ++int_digits;
        ++digits;
        ++i;
    }
    if (seen_nonzero) order += int_digits - 1;
    if (i < n && s[i] == '.') {
        ++i;
        int64_t frac_index = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            if (s[i] != '0' && !seen_nonzero) {
                seen_nonzero = true;
                order = -(frac_index + 1);
            }
            ++frac_index;
            ++digits;
            ++i;
        }
    }
    if (digits == 0) return std::nullopt;
    int64_t exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            ++i;
        }
        const size_t exp_start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;

    double value = 0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + n, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != s.data() + n) {
        return std::nullopt;
    }
    return sign * value;
}

// The value with backslashes turned into "/", under the default folder.
std::string join_default_path(std::string_view default_folder, std::string_view value) {
    std::string joined = with_forward_slashes(value);
    if (default_folder.empty()) return joined;
    return std::string(default_folder) + "/" + joined;
}

struct EntryContext {
    std::string_view default_folder;
    std::string_view id_prefix;
};

Result<ManifestResource, ManifestError> read_entry(const ManifestTag& tag,
                                                   const EntryContext& ctx) {
    const auto id_value = element_attr(tag, "id");
    if (!id_value) {
        return err(
            ManifestError{ManifestError::MissingAttr{tag.line, std::string(tag.name), "id"}});
    }
    std::string id = std::string(ctx.id_prefix) + std::string(*id_value);
    const auto path_value = element_attr(tag, "path");
    if (!path_value) {
        return err(
            ManifestError{ManifestError::MissingAttr{tag.line, std::string(tag.name), "path"}});
    }
    std::string path = join_default_path(ctx.default_folder, *path_value);

    if (tag.name == "Image") {
        ManifestResource::Image image;
        image.id = std::move(id);
        image.path = std::move(path);
        if (auto v = element_attr(tag, "alphaimage")) {
            image.alphaimage = join_default_path(ctx.default_folder, *v);
        }
        if (auto v = element_attr(tag, "alphagrid")) {
            image.alphagrid = join_default_path(ctx.default_folder, *v);
        }
        auto cols = int_attr(tag, "cols", 1);
        if (!cols) return err(cols.error());
        image.cols = std::max(*cols, int32_t{1});
        auto rows = int_attr(tag, "rows", 1);
        if (!rows) return err(rows.error());
        image.rows = std::max(*rows, int32_t{1});
        if (auto v = element_attr(tag, "anim")) {
            const std::string lowered = ascii_lowered(*v);
            if (lowered == "none") {
                image.anim_params.anim = AnimType::none;
            } else if (lowered == "once") {
                image.anim_params.anim = AnimType::once;
            } else if (lowered == "loop") {
                image.anim_params.anim = AnimType::loop;
            } else if (lowered == "pingpong") {
                image.anim_params.anim = AnimType::pingpong;
            } else {
                return err(bad_value_error("anim", *v, tag));
            }
        }
        auto framedelay = int_attr(tag, "framedelay", 0);
        if (!framedelay) return err(framedelay.error());
        image.anim_params.framedelay = *framedelay;
        auto begindelay = int_attr(tag, "begindelay", 0);
        if (!begindelay) return err(begindelay.error());
        image.anim_params.begindelay = *begindelay;
        auto perframedelay = int_list_attr(tag, "perframedelay");
        if (!perframedelay) return err(perframedelay.error());
        image.anim_params.perframedelay = std::move(*perframedelay);
        auto framemap = int_list_attr(tag, "framemap");
        if (!framemap) return err(framemap.error());
        image.anim_params.framemap = std::move(*framemap);
        image.ddsurface = has_attr(tag, "ddsurface");
        return ManifestResource{std::move(image)};
    }
    if (tag.name == "Sound") {
        ManifestResource::Sound sound;
        sound.id = std::move(id);
        sound.path = std::move(path);
        if (auto v = element_attr(tag, "volume")) {
            sound.volume = read_float64(*v);
            if (!sound.volume) return err(bad_value_error("volume", *v, tag));
        }
        if (auto v = element_attr(tag, "alias")) sound.alias = std::string(*v);
        return ManifestResource{std::move(sound)};
    }
    return ManifestResource{ManifestResource::Font{std::move(id), std::move(path)}};
}

// The bytes of an entry's id and paths, which count against the limit.
size_t entry_text_bytes(const ManifestResource& entry) {
    size_t n = entry.id().size() + entry.path().size();
    if (const auto* image = std::get_if<ManifestResource::Image>(&entry.value)) {
        if (image->alphaimage) n += image->alphaimage->size();
        if (image->alphagrid) n += image->alphagrid->size();
    }
    return n;
}

// Writes a text as a quoted literal: a backslash before a quote or a
// backslash, \t \r \n \0 for those four, and \u{hex} for the other control
// characters (U+0001 to U+001F, U+007F to U+009F) and for U+FFFD, which also
// stands for bytes that are not UTF-8. Every other character counts as
// printable and is written as it is.
void append_quoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size();) {
        uint32_t code = 0;
        const size_t len = decode_utf8_at(s, i, code);
        if (code == kBadUtf8) code = 0xFFFD;
        switch (code) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xFFFD) {
                    std::string digits;
                    for (uint32_t v = code; digits.empty() || v != 0; v >>= 4) {
                        digits.insert(digits.begin(), kHex[v & 0xF]);
                    }
                    out += "\\u{" + digits + "}";
                } else {
                    out.append(s.substr(i, len));
                }
        }
        i += len;
    }
    out += '"';
}

}  // namespace

const std::string& ManifestResource::id() const {
    return std::visit([](const auto& r) -> const std::string& { return r.id; }, value);
}

const std::string& ManifestResource::path() const {
    return std::visit([](const auto& r) -> const std::string& { return r.path; }, value);
}

uint64_t ManifestError::line() const {
    return std::visit([](const auto& e) { return e.line; }, value);
}

Result<Manifest, ManifestError> parse_resource_manifest(std::string_view text) {
    auto scanned = scan_manifest_tags(text);
    if (!scanned) return err(scanned.error());
    const std::vector<ManifestTag>& tags = *scanned;

    Manifest manifest;
    std::optional<ManifestGroup> open;
    std::string default_folder;
    std::string id_prefix;
    size_t entry_text = 0;  // counted against kManifestTextLimit
    const auto finish_group = [&] {
        if (open) {
            manifest.groups.push_back(std::move(*open));
            open.reset();
        }
    };
    for (const ManifestTag& tag : tags) {
        if (tag.closing) {
            if (tag.name == "Resources") finish_group();
            continue;
        }
        if (tag.name == "ResourceManifest") continue;
        if (tag.name == "Resources") {
            finish_group();
            const auto id = element_attr(tag, "id");
            if (!id) {
                return err(ManifestError{ManifestError::MissingAttr{tag.line, "Resources", "id"}});
            }
            open = ManifestGroup{std::string(*id), {}};
            default_folder.clear();
            id_prefix.clear();
        } else if (tag.name == "SetDefaults") {
            const auto path = element_attr(tag, "path");
            default_folder = path ? with_forward_slashes(*path) : std::string();
            const auto prefix = element_attr(tag, "idprefix");
            id_prefix = prefix ? std::string(*prefix) : std::string();
        } else if (tag.name == "Image" || tag.name == "Sound" || tag.name == "Font") {
            auto entry = read_entry(tag, EntryContext{default_folder, id_prefix});
            if (!entry) return err(entry.error());
            if (!open) {
                return err(
                    ManifestError{ManifestError::OutsideGroup{tag.line, std::string(tag.name)}});
            }
            const size_t bytes = entry_text_bytes(*entry);
            // No variant names a manifest that is too large; it is a fault of the text.
            if (bytes > kManifestTextLimit - entry_text) {
                return err(ManifestError{ManifestError::Syntax{tag.line, "ids and paths too long"}});
            }
            entry_text += bytes;
            open->entries.push_back(std::move(*entry));
        } else {
            return err(ManifestError{ManifestError::Syntax{
                tag.line, "unknown element <" + std::string(tag.name) + ">"}});
        }
    }
    finish_group();
    return manifest;
}

const ManifestResource* find_resource(const Manifest& manifest, std::string_view id) {
    for (const ManifestGroup& group : manifest.groups) {
        for (const ManifestResource& entry : group.entries) {
            if (entry.id() == id) return &entry;
        }
    }
    return nullptr;
}

std::string manifest_error_debug(const ManifestError& error) {
    std::string out;
    const auto field = [&](const char* name, std::string_view text) {
        out += ", ";
        out += name;
        out += ": ";
        append_quoted(out, text);
    };
    const auto head = [&](const char* variant, uint64_t line) {
        out += variant;
        out += " { line: ";
        out += std::to_string(line);
    };
    if (const auto* e = std::get_if<ManifestError::Syntax>(&error.value)) {
        head("Syntax", e->line);
        field("msg", e->msg);
    } else if (const auto* e = std::get_if<ManifestError::MissingAttr>(&error.value)) {
        head("MissingAttr", e->line);
        field("tag", e->tag);
        field("attr", e->attr);
    } else if (const auto* e = std::get_if<ManifestError::BadValue>(&error.value)) {
        head("BadValue", e->line);
        field("attr", e->attr);
        field("value", e->value);
    } else if (const auto* e = std::get_if<ManifestError::OutsideGroup>(&error.value)) {
        head("OutsideGroup", e->line);
        field("tag", e->tag);
    }
    out += " }";
    return out;
}

}  // namespace vexo
