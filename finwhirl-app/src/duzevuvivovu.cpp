#include "finwhirl_app/duzevuvivovu.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "finwhirl_app/cmdline.hpp"
#include "finwhirl_app/setup.hpp"

namespace finwhirl::app {

int run_main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const CommandLine options = parse_command_line(args);

    // "--version" is answered before anything else, wherever it stands.
    if (options.version) {
        std::fputs("duzevuvivovu 0.1.0\n", stdout);
        return 0;
    }

    std::optional<std::filesystem::path> data;
    if (options.data) data = std::filesystem::path(*options.data);
    auto data_dir = find_data_dir(data, process_discovery_inputs());
    if (!data_dir) {
        show_error_box(data_dir.error());
        return 2;
    }

    // The manifest, images, sounds, music, generators and the engine follow
    // here.
    return 0;
}

}  // namespace finwhirl::app
