#include "vexo/resources.hpp"

#include <cstdlib>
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

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The name as UTF-8 text: every maximal ill-formed subsequence becomes one
// U+FFFD, as the usual lossy decoders do.
std::string utf8_lossy(std::string_view s) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const auto c = static_cast<unsigned char>(s[j]);
            if (c < lo || c > hi) break;
            lo = 0x80;
            hi = 0xBF;
            ++j;
            ++got;
        }
        if (got == need) {
            out.append(s.substr(i, j - i));
        } else {
            out += kReplacement;
        }
        i = j;
    }
    return out;
}

// The first entry of the folder's listing whose name equals the component
// ignoring ASCII case; none when there is none or the folder cannot be listed.
std::optional<fs::path> find_entry_ignoring_case(const fs::path& dir, std::string_view component) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path name = it->path().filename();
        if (equal_ignoring_ascii_case(utf8_lossy(name.native()), component)) return dir / name;
    }
    return std::nullopt;
}

}  // namespace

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
    return dir / with_forward_slashes(name);
}

std::optional<fs::path> resolve_resource_path(const fs::path& dir, std::string_view name) {
    const std::string slashed = with_forward_slashes(name);
    fs::path current = dir;
    std::string_view rest = slashed;
    while (true) {
        const size_t cut = rest.find('/');
        const std::string_view component = rest.substr(0, cut);
        // An empty component (a leading, trailing or doubled "/") changes nothing.
        if (!component.empty()) {
            fs::path exact = current / component;
            if (path_exists(exact)) {
                current = std::move(exact);
            } else if (auto found = find_entry_ignoring_case(current, component)) {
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
                                                std::span<const std::string_view> extensions) {
    for (std::string_view extension : extensions) {
        std::string candidate(name);
        candidate += '.';
        candidate += extension;
        if (auto found = resolve_resource_path(dir, candidate)) return found;
    }
    return std::nullopt;
}

}  // namespace vexo
