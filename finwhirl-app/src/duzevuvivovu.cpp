#include "finwhirl_app/duzevuvivovu.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "finwhirl_app/cmdline.hpp"
#include "finwhirl_app/loading.hpp"
#include "finwhirl_app/render.hpp"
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

    // The manifest, every image with the derived ones, the preloaded sounds,
    // the music library and the module files.
    auto loaded = load_game(*data_dir, options.no_music, std::cerr);
    if (!loaded) {
        std::cerr << load_error_line(loaded.error()) << '\n';
        return 101;
    }
    LoadedGame& game = *loaded;

    // ---- Still to come here: the seed and the generators, the Profile and
    // the GameFlow, and the engine's application with its window settings,
    // plug-ins and fixed step. Then the resources are inserted in this
    // order: the clock, GameState, MenuFonts, the sprite sheets (below),
    // ImageBank, FrameDumpDir, Cursor, SoundBank, MusicBank and FontSet. ----

    // The sprite-sheet table; an image that the manifest lacks gets its
    // "warning: missing" line here.
    const SpriteSheets sheets =
        build_sprite_sheets(game.images, manifest_grid_lookup(game.manifest), std::cerr);
    (void)sheets;

    // ---- Still to come here: the remaining resources, the systems and the
    // engine's run loop. ----
    return 0;
}

}  // namespace finwhirl::app
