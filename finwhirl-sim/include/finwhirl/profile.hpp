#pragma once
// The player's progress and the game flow between screens: the title screen,
// the level being played, the level-complete screen, the pet selection and
// the end-of-preview screen, with the in-game dialogs and the five music
// channels. The application builds one GameFlow, steps it once per fixed
// step with that step's events and reads its fields to draw and to play.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/pet.hpp"
#include "vexo/rand.hpp"

namespace finwhirl {

inline constexpr int32_t PET_COUNT = 24;
// The PetId that stands for no pet.
inline constexpr PetId NO_PET = 999;

// The player's progress through the adventure; kept in memory only. The
// default value is the progress of a new adventure.
struct Profile {
    std::array<bool, PET_COUNT> found{};   // by PetId
    std::array<bool, PET_COUNT> chosen{};  // for the boards of the coming tank
    int32_t tank = 1;
    int32_t level = 1;  // 6: the tank is finished, the next level is level 1 of the next tank
    int32_t pet_limit = 3;
    bool tank5_reached = false;  // finishing level 5 of any tank then moves to the next tank

    bool operator==(const Profile&) const = default;
};

// One music channel. Channel 1 plays the alien music, channel 4 the tank and
// menu music; channels 0, 2 and 3 are only ever silenced.
struct Fader {
    double gain = 0.0;  // volume 0 to 1
    double step = 0.0;  // added to gain at every advance; 0 holds it
    uint32_t start_order = 0;
    uint32_t changes = 0;  // every change restarts the channel's music at start_order
    bool playing = false;
    bool stop_when_silent = false;

    bool operator==(const Fader&) const = default;
};

inline constexpr size_t FADER_COUNT = 5;
using Faders = std::array<Fader, FADER_COUNT>;

enum class FlowMode : uint8_t {
    Playing = 0,
    LevelComplete = 1,
    PetSelect = 2,
    Title = 3,
    PreviewEnd = 4,
};

// The in-game dialog.
enum class Overlay : uint8_t {
    Options = 0,    // the options dialog is open
    LeaveGame = 1,  // the leave dialog is open over it
    Hidden = 2,
};

// Start order of a tank's music, tanks 1 to 3; any other tank uses 37.
inline constexpr std::array<uint32_t, 3> TANK_MUSIC{0, 12, 25};
uint32_t tank_music(int32_t tank);

// The record of the level-complete screen.
struct LevelCompleteState {
    vexo::MersenneTwister rng_a;  // the finished board's generators
    vexo::MersenneTwister rng_b;
    int32_t pet = static_cast<int32_t>(NO_PET);  // the PetId found
    int32_t timer = 0;     // ticks of the screen
    int32_t pick4 = 0;     // 0 to 3, drawn every step
    int32_t pick2 = 0;     // 0 or 1, drawn every step

    bool operator==(const LevelCompleteState&) const = default;
};

// The record of the pet-selection screen.
struct PetSelectState {
    vexo::MersenneTwister rng_a;  // handed on to the next board
    vexo::MersenneTwister rng_b;
    std::array<bool, PET_COUNT> found{};
    std::array<bool, PET_COUNT> chosen{};
    int32_t steps = 0;
    int32_t chosen_count = 0;
    int32_t hovered = -1;  // slot under the cursor, -1 none
    int32_t choice_limit = 0;
    int32_t highlight = 0;  // fading highlight after the cursor left a slot
    bool confirm_open = false;  // "choose fewer pets?" dialog

    bool operator==(const PetSelectState&) const = default;
};

// The record of the current screen: a Board while playing, nothing on the
// title and end-of-preview screens.
using Screen = std::variant<std::monostate, Board, LevelCompleteState, PetSelectState>;

struct GameFlow {
    Profile progress;
    Faders faders{};
    FlowMode mode = FlowMode::Title;
    bool quit_dialog = false;  // the title screen's quit dialog is open
    Screen screen;
    int32_t preview_tank = 1;  // the last level that may be played
    int32_t preview_level = 5;
    Overlay overlay = Overlay::Hidden;

    bool operator==(const GameFlow&) const = default;
};

// Events of the title and end-of-preview screens.
enum class TitleEvent : uint8_t {
    StartAdventure = 0,
    Quit = 1,  // opens the quit dialog
    QuitConfirmed = 2,
    QuitCancelled = 3,
    LeavePreviewEnd = 4,
};

enum class TitleResult : uint8_t {
    Nothing = 0,
    NewGame = 1,
    Quit = 2,
};

// Events of the in-game dialogs.
enum class OverlayEvent : uint8_t {
    OpenOptions = 0,
    Ok = 1,
    BackToMenu = 2,
    LeaveGame = 3,
    CancelLeave = 4,
};

enum class LevelCompleteEvent : uint8_t {
    Hurry = 0,  // the button is held outside the continue button
    Continue = 1,
};

enum class PetSelectKind : int32_t {
    Enter = 0,  // the cursor entered a slot
    Leave = 1,  // it left a slot
    Toggle = 2,
    Continue = 3,
    Yes = 4,  // in the confirmation dialog
    No = 5,
    BackToMenu = 6,
};

struct PetSelectEvent {
    PetSelectKind kind = PetSelectKind::Enter;
    int32_t slot = 0;  // for Enter, Leave and Toggle

    bool operator==(const PetSelectEvent&) const = default;
};

enum class PetSelectResult : uint8_t {
    Stay = 0,
    StartBoard = 1,
    ToTitle = 2,
};

// A slot of the pet grid under a point; slot 24 when there is none.
struct PetSlotHit {
    bool hit = false;
    int32_t slot = PET_COUNT;

    bool operator==(const PetSlotHit&) const = default;
};

// Advances the Profile past the given level and marks its pet found. Returns
// the PetId found, NO_PET for none.
PetId finish_level(Profile& progress, uint32_t tank, uint32_t level);

// A game flow on the title screen with the title music.
GameFlow new_game_flow(const Profile& progress);

// A game flow that starts the Profile's level at once (or its pet selection).
GameFlow game_flow_at_level(const Profile& progress, const vexo::MersenneTwister& first,
                            const vexo::MersenneTwister& second);

// A new adventure from the title screen: a Profile past the preview limit
// starts over, then its level starts.
void restart_game_flow(GameFlow& flow, const vexo::MersenneTwister& first,
                       const vexo::MersenneTwister& second);

// The in-game dialogs; only while playing.
void overlay_event(GameFlow& flow, OverlayEvent event);

// The Playing mode's step: the board's input and one tick, the music and the
// end of the level.
void board_step(GameFlow& flow, const std::vector<InputEvent>& events);

// The Title and PreviewEnd modes' step.
TitleResult title_input(GameFlow& flow, const std::vector<TitleEvent>& events);

// The LevelComplete mode's step; true in the one step that asks for the
// reveal sound.
bool level_complete_tick(GameFlow& flow, const std::vector<LevelCompleteEvent>& events);

// The PetSelect mode's step.
void pet_select_input(GameFlow& flow, const std::vector<PetSelectEvent>& events);

// The pet selection's events; a continue copies the choice into the Profile.
PetSelectResult pet_select_step(PetSelectState& state, const std::vector<PetSelectEvent>& events,
                                Profile& progress);

// The slot of the pet grid that holds a point. The slot boxes include their
// right and bottom edges.
PetSlotHit pet_select_hit_test(int32_t x, int32_t y);

// "Choose {} more pets", "Choose 1 more pet", or nothing when no pet is left
// to choose.
std::optional<std::string> more_pets_label(const PetSelectState& state);

// The steps and switches that the operations above are made of.
void start_level(GameFlow& flow, const vexo::MersenneTwister& first,
                 const vexo::MersenneTwister& second);
void start_board(GameFlow& flow, const vexo::MersenneTwister& first,
                 const vexo::MersenneTwister& second);
void to_title(GameFlow& flow);
void advance_faders(Faders& faders);
// The board's music cue turned into fader changes.
void apply_music_cue(Faders& faders, MusicCue cue, int32_t tank);
bool past_preview(const GameFlow& flow);
std::vector<PetId> board_pet_ids(const Profile& progress);
// The PetIds in [begin, end) whose flag is set, in ascending order.
std::vector<PetId> found_pet_ids(const Profile& progress, PetId begin, PetId end);
std::vector<PetId> chosen_pet_ids(const Profile& progress, PetId begin, PetId end);

// The queues of one fixed step, filled by the application between steps.
struct FlowEvents {
    std::vector<InputEvent> input_events;
    std::vector<LevelCompleteEvent> level_complete_events;
    std::vector<PetSelectEvent> pet_select_events;
    std::vector<TitleEvent> title_events;
    std::vector<OverlayEvent> overlay_events;

    bool operator==(const FlowEvents&) const = default;
};

struct FlowStepOutcome {
    bool quit = false;          // the quit was confirmed: end the program
    bool reveal_sound = false;  // play the reveal sound after this step

    bool operator==(const FlowStepOutcome&) const = default;
};

// One fixed step of the whole flow: the overlay events first, then the
// current mode's step with its queue. The board and level-complete queues
// are emptied in every step; the pet-selection and title queues only in
// their modes. A new game from the title draws once on `rng`, the
// application's generator, and seeds the boards from that draw and from a
// copy of `rng` taken after it.
FlowStepOutcome game_flow_step(GameFlow& flow, FlowEvents& events, vexo::MersenneTwister& rng);

}  // namespace finwhirl
