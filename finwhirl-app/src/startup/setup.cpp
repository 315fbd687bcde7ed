// Game-data folder discovery: the places searched in order, and the error box when none holds the data.
#include "finwhirl_app/startup/setup.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "finwhirl_app/platform/os.hpp"
#include "vexo/resources.hpp"

namespace finwhirl::app {

namespace fs = std::filesystem;

namespace {

using DirResult = vexo::Result<fs::path, std::string>;

// Larger files are taken as unreadable: the files read here are a few lines.
constexpr uintmax_t kMaxTextFile = 16u << 20;

// The whole file, or none when it is not a regular file (a folder, a pipe,
// a device) or cannot be read.
std::optional<std::string> read_file(const fs::path& file) {
    auto bytes = platform::read_file(file, kMaxTextFile);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The whole file as UTF-8 text, or none when it cannot be read or is not
// UTF-8.
std::optional<std::string> read_text_file(const fs::path& file) {
    auto bytes = read_file(file);
    if (!bytes || !is_utf8(*bytes)) return std::nullopt;
    return bytes;
}

// Writes the text as the file's whole content; false on any failure.
bool write_file(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// check_install for a folder that comes from a file's text. Such a text may
// hold a NUL character, which no file-system path can: the system calls would
// see only the part before it and could accept a folder that was never named.
// Such a path fails at its first required entry instead.
vexo::Result<fs::path, vexo::DataDirError> check_named_install(const fs::path& dir) {
    if (dir.native().find(fs::path::value_type{0}) != fs::path::string_type::npos) {
        return vexo::err(vexo::DataDirError{
            vexo::DataDirError::NotAnInstall{dir, "properties/resources.xml"}});
    }
    return vexo::check_install(dir);
}

// The outcome of a folder named by a "data-path.txt" file: the folder, or
// the message that names the file; none when the file has no path line.
std::optional<DirResult> from_path_file(const fs::path& file) {
    auto folder = read_path_file(file);
    if (!folder) return std::nullopt;
    auto checked = check_named_install(*folder);
    if (checked) return DirResult(*folder);
    return DirResult(vexo::err(path_file_message(vexo::data_dir_error_text(checked.error()), file)));
}

// The folders where an installed copy may lie, in the order they are tried.
std::vector<fs::path> install_candidates(const DiscoveryInputs& in) {
    std::vector<fs::path> candidates;
    std::vector<fs::path> steam;
    for (const auto* root : {&in.program_files_x86, &in.program_files}) {
        if (!*root) continue;
        candidates.push_back(**root / "Pebblefizz Games" / "Finwhirl Marvo");
        steam.push_back(**root / "Steam");
    }
    std::vector<fs::path> libraries = steam;
    for (const fs::path& s : steam) {
        if (auto text = read_text_file(s / "steamapps" / "libraryfolders.vdf")) {
            for (const std::string& folder : vdf_library_paths(*text)) {
                libraries.push_back(path_from_utf8(folder));
            }
        }
    }
    for (const fs::path& lib : libraries) {
        candidates.push_back(lib / "steamapps" / "common" / "Finwhirl Marvo");
    }
    return candidates;
}

// Writes the template alone to `file` unless the file exists; the file to
// name in the message, or none when it neither exists nor could be written.
std::optional<fs::path> leave_template(const fs::path& file) {
    if (path_exists(file)) return file;
    if (write_file(file, PATH_FILE_TEMPLATE)) return file;
    return std::nullopt;
}

}  // namespace

DiscoveryInputs process_discovery_inputs() {
    DiscoveryInputs in;
    in.program_dir = platform::executable_dir();
    in.finwhirl_data = platform::env_path("FINWHIRL_DATA");
    in.appdata = platform::env_path("APPDATA");
    in.program_files_x86 = platform::env_path("ProgramFiles(x86)");
    in.program_files = platform::env_path("ProgramFiles");
    return in;
}

std::optional<fs::path> read_path_file(const fs::path& file) {
    auto text = read_text_file(file);
    if (!text) return std::nullopt;
    auto line = first_path_line(*text);
    if (!line) return std::nullopt;
    return path_from_utf8(*line);
}

std::optional<fs::path> appdata_path_file(const DiscoveryInputs& inputs) {
    if (!inputs.appdata) return std::nullopt;
    return *inputs.appdata / "duzevuvivovu" / "data-path.txt";
}

DirResult find_data_dir(const std::optional<fs::path>& data, const DiscoveryInputs& in) {
    // An explicit folder, from the command line or else the environment,
    // decides alone.
    if (data || in.finwhirl_data) {
        auto r = vexo::data_dir_from(data ? data : in.finwhirl_data);
        if (r) return DirResult(*r);
        return DirResult(vexo::err(vexo::data_dir_error_text(r.error())));
    }

    const std::optional<fs::path> own_file =
        in.program_dir ? std::optional(*in.program_dir / "data-path.txt") : std::nullopt;
    const std::optional<fs::path> game_data =
        in.program_dir ? std::optional(*in.program_dir / "gameData") : std::nullopt;
    const std::optional<fs::path> user_file = appdata_path_file(in);

    if (own_file) {
        if (auto r = from_path_file(*own_file)) return std::move(*r);
    }
    if (game_data && vexo::check_install(*game_data)) return DirResult(*game_data);
    if (user_file) {
        if (auto r = from_path_file(*user_file)) return std::move(*r);
    }

    for (const fs::path& candidate : install_candidates(in)) {
        if (!check_named_install(candidate)) continue;
        // Remember the folder so that the next start finds it at once.
        if (user_file) {
            std::error_code ec;
            fs::create_directories(user_file->parent_path(), ec);
            if (!ec) {
                std::string text(PATH_FILE_TEMPLATE);
                text += path_display(candidate);
                text += '\n';
                write_file(*user_file, text);
            }
        }
        return DirResult(candidate);
    }

    // Nothing found: leave the template where the user can fill it in.
    std::optional<fs::path> named;
    if (own_file) named = leave_template(*own_file);
    if (!named && user_file) {
        std::error_code ec;
        fs::create_directories(user_file->parent_path(), ec);
        if (!ec) named = leave_template(*user_file);
    }
    return DirResult(vexo::err(missing_data_message(game_data, named)));
}

std::vector<std::string> message_box_arguments() {
    const std::string command =
        std::string("Add-Type -AssemblyName PresentationFramework; "
                    "[void][System.Windows.MessageBox]::Show($env:") +
        MESSAGE_BOX_VARIABLE + ", 'DuzeVuvivovu')";
    return {"-NoProfile", "-WindowStyle", "Hidden", "-Command", command};
}

void show_error_box(const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (platform::run_and_wait(MESSAGE_BOX_PROGRAM, message_box_arguments(), MESSAGE_BOX_VARIABLE,
                               message)) {
        return;
    }
    if (platform::display_available()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "DuzeVuvivovu", message.c_str(), nullptr);
    }
}

}  // namespace finwhirl::app
