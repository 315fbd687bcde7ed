#pragma once
// A deterministic replay of the game flow for the tests: from a seed and a
// script of timed events it drives a GameFlow the way the application's fixed
// step does, and digests the whole state after every step.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "finwhirl/profile.hpp"
#include "vexo/rand.hpp"

namespace finwhirl::replay {

// The application's "--finish" write into a Board: money 10000, two of the
// three egg pieces bought and the egg-piece slot shown at once.
struct FinishWrite {
    bool operator==(const FinishWrite&) const = default;
};

using Action = std::variant<InputEvent, OverlayEvent, TitleEvent, LevelCompleteEvent,
                            PetSelectEvent, FinishWrite>;

// An action queued before fixed step `step` (counted from 0).
struct Timed {
    int32_t step = 0;
    Action action;
};
using Script = std::vector<Timed>;

// How the application starts: the seed, and a level to start at once
// ("--level"; 1 to 6, anything else held to that range) or "--finish".
struct Start {
    uint32_t seed = 0;
    std::optional<int32_t> level = std::nullopt;
    bool finish = false;
};

// What the application's game state holds between fixed steps.
struct ReplayRun {
    GameFlow flow;
    FlowEvents queues;
    vexo::MersenneTwister rng;  // the application's own generator
    int32_t steps = 0;          // fixed steps done
    FlowStepOutcome last;       // of the last step

    bool operator==(const ReplayRun&) const = default;
};

// Start-up: the application's generator seeded and drawn from once; the
// title screen, or the level at once with the Profile of the skipped levels.
ReplayRun start_run(const Start& start);

// Writes "--finish" into a Board.
void finish_write(Board& board);

// Queues an action as the application's input systems would between steps
// (a FinishWrite is applied at once to the Board being played).
void queue(ReplayRun& run, const Action& action);

// Queues the script's actions timed at the next step, in script order, and
// runs that one fixed step.
void step_run(ReplayRun& run, const Script& script = {});

// A 64-bit hash of a canonical serialisation of the whole run: the flow with
// its screen record, the queues, the application's generator and the step
// count.
uint64_t digest(const ReplayRun& run);

// Runs `count` fixed steps with the script; the digest after each.
std::vector<uint64_t> run_digests(ReplayRun& run, const Script& script, int32_t count);

}  // namespace finwhirl::replay
