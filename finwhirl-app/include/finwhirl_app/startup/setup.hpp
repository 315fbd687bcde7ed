#pragma once
// Start-up: the game-data folder discovery, its messages and its text readers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexo/result.hpp"

namespace finwhirl::app {

// ---------------------------------------------------------------------------
// Game-data folder discovery
// ---------------------------------------------------------------------------

// What the discovery reads from outside the file system: the folder of the
// program and the environment variables it consults (none when not set).
struct DiscoveryInputs {
    std::optional<std::filesystem::path> program_dir;
    std::optional<std::filesystem::path> finwhirl_data;      // FINWHIRL_DATA
    std::optional<std::filesystem::path> appdata;            // APPDATA
    std::optional<std::filesystem::path> program_files_x86;  // ProgramFiles(x86)
    std::optional<std::filesystem::path> program_files;      // ProgramFiles
};

// The inputs of this process.
DiscoveryInputs process_discovery_inputs();

// The game-data folder: from `data` (the value of "--data") when given, else
// FINWHIRL_DATA, the "data-path.txt" beside the program, its "gameData"
// folder, the user's "data-path.txt" and the install places. The error is
// the message for the user. May create folders and write "data-path.txt"
// files (the remembered folder, the template).
vexo::Result<std::filesystem::path, std::string> find_data_dir(
    const std::optional<std::filesystem::path>& data, const DiscoveryInputs& inputs);

// Writes the message and a LF to standard error and shows it in a message
// box; returns when the box is closed, or at once when none can be shown.
void show_error_box(const std::string& message);

// The child that shows the box: "powershell" from the search path with these
// arguments. The command is fixed; the message reaches it only through the
// environment variable MESSAGE_BOX_VARIABLE, set for the child alone.
inline constexpr const char* MESSAGE_BOX_PROGRAM = "powershell";
inline constexpr const char* MESSAGE_BOX_VARIABLE = "DUZEVUVIVOVU_MESSAGE";
std::vector<std::string> message_box_arguments();

// The folder named by a "data-path.txt" file; none when the file is missing,
// unreadable, not UTF-8 or has no path line.
std::optional<std::filesystem::path> read_path_file(const std::filesystem::path& file);

// The user's "data-path.txt": APPDATA/duzevuvivovu/data-path.txt.
std::optional<std::filesystem::path> appdata_path_file(const DiscoveryInputs& inputs);

// --- Pure text helpers (setup_text.cpp; no file system) ---

// The template that a "data-path.txt" starts with: six comment lines.
extern const std::string_view PATH_FILE_TEMPLATE;

// True when the bytes are well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// True for the code points with the Unicode White_Space property.
bool is_white_space(uint32_t cp);

// The path line of a "data-path.txt" text: the first line that, trimmed of
// white space, is neither empty nor begins with "#", with its double quotes
// taken off both ends. A byte-order mark at the start of the text is skipped.
std::optional<std::string> first_path_line(std::string_view text);

// The pieces of a line cut at double quotes that are neither empty nor all
// white space, in order.
std::vector<std::string_view> vdf_quoted_tokens(std::string_view line);

// The library folder of a "path" line of "libraryfolders.vdf", with each
// pair of backslashes made one.
std::optional<std::string> vdf_path_line(std::string_view line);

// Every library folder of a "libraryfolders.vdf" text, in file order.
std::vector<std::string> vdf_library_paths(std::string_view text);

// A path as text, as the platform displays it (UTF-8).
std::string path_display(const std::filesystem::path& path);

// A path from UTF-8 text.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as displayed, or "(not available)".
std::string path_or_unavailable(const std::optional<std::filesystem::path>& path);

// The message for a folder from a "data-path.txt" file that is not usable.
std::string path_file_message(std::string_view error_text, const std::filesystem::path& file);

// The message when no folder is found: it names the program's "gameData"
// folder and the file that holds the template.
std::string missing_data_message(const std::optional<std::filesystem::path>& game_data,
                                 const std::optional<std::filesystem::path>& path_file);

}  // namespace finwhirl::app
