#pragma once
// The game-data folder: the install check, and the lookup of names from the
// game's data under that folder. The data was written for a file system that
// ignores case, so names are found component by component, the exact name
// first and otherwise the first entry equal to it ignoring ASCII case.
// Plain functions on caller-owned values; nothing is cached.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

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

// The file that the name stands for under the folder, found component by
// component: the exact component when it exists, else the first entry of the
// listing equal to it ignoring ASCII case. None when a component has no match.
std::optional<std::filesystem::path> resolve_resource_path(const std::filesystem::path& dir,
                                                           std::string_view name);

// resolve_resource_path on "<name>.<extension>" for each extension in order;
// the first that is found.
std::optional<std::filesystem::path> resolve_first_candidate(
    const std::filesystem::path& dir, std::string_view name,
    std::span<const std::string_view> extensions);

}  // namespace vexo
