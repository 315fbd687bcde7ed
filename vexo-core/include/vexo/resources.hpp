#pragma once
// The game-data folder: the install check, and the lookup of names from the
// game's data under that folder. The data was written for a file system that
// ignores case, so names are found component by component, the exact name
// first and otherwise the first entry equal to it ignoring ASCII case.
// Plain functions on caller-owned values; a caller that looks up many names
// may hand them a PathLookup, which remembers the folders already listed.
//
// Also the reader of the resource manifest "properties/resources.xml", which
// lists every image, sound and font of the game in groups.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "vexo/anim.hpp"
#include "vexo/result.hpp"

namespace vexo {

// The name of the environment variable that may name the game-data folder.
inline constexpr const char* kDataDirVariable = "FINWHIRL_DATA";

// Why no usable game-data folder was found.
struct DataDirError {
    // No folder was given and FINWHIRL_DATA is not set.
    struct NoDirectory {
        bool operator==(const NoDirectory&) const = default;
    };
    // The folder lacks `missing`, the first required entry not found.
    struct NotAnInstall {
        std::filesystem::path dir;
        std::string missing;
        bool operator==(const NotAnInstall&) const = default;
    };

    std::variant<NoDirectory, NotAnInstall> value;

    bool operator==(const DataDirError&) const = default;
};

// The folder unchanged when "properties/resources.xml", "images", "sounds"
// and "data" all exist under it (of any kind), else NotAnInstall naming the
// first of them, in that order, that does not.
Result<std::filesystem::path, DataDirError> check_install(const std::filesystem::path& dir);

// The given folder, else the value of FINWHIRL_DATA (an empty value is the
// current folder), else NoDirectory; then check_install on it.
Result<std::filesystem::path, DataDirError> data_dir_from(
    const std::optional<std::filesystem::path>& dir);

// The message shown to the user for the error.
std::string data_dir_error_text(const DataDirError& error);

// The name with every backslash turned into "/", joined to the folder. No
// lookup and no case folding.
std::filesystem::path join_data_path(const std::filesystem::path& dir, std::string_view name);

// The entry names of the folders that lookups had to list, each folder
// listed on its first use and never again. Start-up tries several names for
// every image (three extensions for the picture and for each of its two mask
// names), and most of them miss their exact spelling: without it each miss
// lists the whole folder again.
//
// Owned by the caller and meant for the lookups of one start-up only: what
// the file system holds is taken to stay as it was when a folder was first
// listed, so files added, removed or renamed afterwards go unseen. Keep no
// PathLookup beyond the loading it was made for. Several threads may look
// names up through one PathLookup at once.
class PathLookup {
public:
    // The first entry of the folder, in the order the file system listed it,
    // whose name equals the component ignoring ASCII case (the folder joined
    // with the entry's own name); none when there is none or the folder
    // cannot be listed.
    std::optional<std::filesystem::path> find_ignoring_case(const std::filesystem::path& folder,
                                                            std::string_view component);

    // How many folders have been listed (successfully or not) so far.
    size_t listings() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return listings_;
    }

private:
    struct Folder {
        bool listed = false;  // false: the folder could not be listed
        // The name folded to ASCII lower case -> the first entry's own name.
        std::unordered_map<std::string, std::filesystem::path> first_by_folded_name;
    };
    mutable std::mutex mutex_;  // guards the two below
    std::unordered_map<std::filesystem::path::string_type, Folder> folders_;
    size_t listings_ = 0;
};

// The file that the name stands for under the folder, found component by
// component: the exact component when it exists, else the first entry of the
// listing equal to it ignoring ASCII case. None when a component has no match.
// With a PathLookup the listings come from it; the result is the same.
std::optional<std::filesystem::path> resolve_resource_path(const std::filesystem::path& dir,
                                                           std::string_view name,
                                                           PathLookup* lookup = nullptr);

// resolve_resource_path on "<name>.<extension>" for each extension in order;
// the first that is found.
std::optional<std::filesystem::path> resolve_first_candidate(
    const std::filesystem::path& dir, std::string_view name,
    std::span<const std::string_view> extensions, PathLookup* lookup = nullptr);

// ---- The resource manifest ----

// One entry of a manifest group. `id` is the group's current id prefix
// followed by the entry's id attribute; `path` (and an image's mask paths) is
// the attribute with backslashes turned into "/", joined to the group's
// current default folder.
struct ManifestResource {
    struct Image {
        std::string id;
        std::string path;
        AnimParams anim_params;
        std::optional<std::string> alphaimage;
        std::optional<std::string> alphagrid;
        int32_t cols = 1;  // at least 1
        int32_t rows = 1;  // at least 1
        bool ddsurface = false;
        bool operator==(const Image&) const = default;
    };
    struct Sound {
        std::string id;
        std::string path;
        std::optional<double> volume;
        std::optional<std::string> alias;
        bool operator==(const Sound&) const = default;
    };
    struct Font {
        std::string id;
        std::string path;
        bool operator==(const Font&) const = default;
    };

    std::variant<Image, Sound, Font> value;

    const std::string& id() const;
    const std::string& path() const;
    bool operator==(const ManifestResource&) const = default;
};

struct ManifestGroup {
    std::string id;  // the Resources tag's id attribute as written
    std::vector<ManifestResource> entries;
    bool operator==(const ManifestGroup&) const = default;
};

struct Manifest {
    std::vector<ManifestGroup> groups;  // in the order of their Resources tags
    bool operator==(const Manifest&) const = default;
};

// The first fault of a manifest; `line` is the 1-based line of the "<" that
// opens the offending tag or comment.
struct ManifestError {
    // "unterminated tag", "unterminated comment" or "unknown element <name>".
    struct Syntax {
        uint64_t line;
        std::string msg;
        bool operator==(const Syntax&) const = default;
    };
    // An element without its "id" or "path".
    struct MissingAttr {
        uint64_t line;
        std::string tag;
        std::string attr;
        bool operator==(const MissingAttr&) const = default;
    };
    // A value that does not read; `attr` in lower case, `value` as written.
    struct BadValue {
        uint64_t line;
        std::string attr;
        std::string value;
        bool operator==(const BadValue&) const = default;
    };
    // An entry while no group is open.
    struct OutsideGroup {
        uint64_t line;
        std::string tag;
        bool operator==(const OutsideGroup&) const = default;
    };

    std::variant<Syntax, MissingAttr, BadValue, OutsideGroup> value;

    uint64_t line() const;
    bool operator==(const ManifestError&) const = default;
};

// The most bytes that the ids and paths (path, alphaimage, alphagrid) of all
// entries of a manifest may hold together, prefix and default folder
// included: far beyond any real manifest (a few hundred entries with short
// paths), so that a long SetDefaults before many entries cannot grow into
// gigabytes. The entry that crosses it fails with a Syntax error.
inline constexpr size_t kManifestTextLimit = size_t{1} << 24;

// Reads the whole text of a manifest. Pure: no files, no state.
Result<Manifest, ManifestError> parse_resource_manifest(std::string_view text);

// The first entry with exactly this id, over the groups in order and each
// group's entries in order, whatever its kind; nullptr when there is none.
const ManifestResource* find_resource(const Manifest& manifest, std::string_view id);

// The error for the fatal start-up message, such as
// MissingAttr { line: 7, tag: "Image", attr: "path" }.
std::string manifest_error_debug(const ManifestError& error);

}  // namespace vexo
