#pragma once
// The program's entry: start-up, the engine stages and the game systems.

namespace finwhirl::app {

// Runs the whole program and returns its exit code.
int run_main(int argc, char** argv);

}  // namespace finwhirl::app
