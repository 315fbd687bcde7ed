#pragma once
// The program's entry: start-up, the engine stages and the game systems.

#include <cstdint>
#include <iosfwd>

#include "finwhirl_app/startup/cmdline.hpp"
#include "finwhirl_app/startup/loading.hpp"
#include "finwhirl_app/systems.hpp"

namespace finwhirl::app {

// Runs the whole program and returns its exit code.
int run_main(int argc, char** argv);

// The game state at start: the application's generator seeded with `seed`
// after its one draw, and the game flow: the title screen, or with "--level"
// (given a value) or "--finish" the start level at once, its boards seeded
// from that draw and from a copy of the generator. Levels before the start
// level count as finished; with "--finish" a start on the board has money
// 10000, two of the three egg pieces bought and the egg-piece slot shown.
GameState starting_game_state(const CommandLine& options, uint32_t seed);

// The world of the systems from what start-up loaded: the menu fonts, the
// sprite sheets (a missing sheet image warns on `warnings`), the images, the
// dump folder (created now; a failure is ignored), the sounds, the music
// bank and the fonts. The font files are found through `lookup` (the
// start-up's), or given none through one made for the call.
GameWorld make_game_world(LoadedGame game, GameState state, const CommandLine& options,
                          std::ostream& warnings, vexo::PathLookup* lookup = nullptr);

}  // namespace finwhirl::app
