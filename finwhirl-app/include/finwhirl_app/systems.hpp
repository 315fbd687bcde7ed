#pragma once
// The game's systems in the engine's schedule, and the world they share.
//
// Each fixed step of 28 ms runs step_game_flow, play_sound_effects and
// play_music in this order; each frame then runs pause_on_focus_loss,
// collect_input, present_frame and update_window_title in this order.
// Input gathered by a frame is consumed whole by the first fixed step of a
// later frame; sounds and music follow the step that asked for them; the
// picture shows the state after the frame's fixed steps.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "finwhirl/profile.hpp"
#include "finwhirl_app/platform/audio.hpp"
#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/screens/input.hpp"
#include "finwhirl_app/startup/loading.hpp"
#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/render/render.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/song.hpp"
#include "finwhirl_app/render/text.hpp"
#include "vexo/image.hpp"
#include "vexo/rand.hpp"

namespace finwhirl::app {

// All game state: the five event queues, the game flow with the record of
// the current screen, the application's own generator and the request for
// the reveal sound.
struct GameState {
    finwhirl::FlowEvents events;
    // The pet-selection slot last under the cursor.
    std::optional<int32_t> last_hovered_pet;
    finwhirl::GameFlow flow;
    vexo::MersenneTwister rng;
    // Set by the one fixed step in which the level-complete screen asks for
    // the reveal sound; cleared by the next.
    bool play_reveal_sound = false;
};

// The folder of "--dump-frames", none when frames are not dumped.
struct FrameDumpDir {
    std::optional<std::filesystem::path> folder;
};

// The on-screen canvas, made by setup_canvas before the first frame. The
// picture itself is the engine's frame; this keeps where changed frames are
// dumped.
struct Canvas {
    std::optional<std::filesystem::path> dump_dir;
};

// The decoded sounds by resource id, made when a sound is first played. An
// entry stays for the rest of the run; a null entry is a sound whose bytes
// do not decode (it plays nothing and is not decoded again).
using SoundCache = std::unordered_map<std::string, SoundRef>;

// Everything the systems use.
struct GameWorld {
    GameState state;
    MenuFonts menu_fonts;
    SpriteSheets sheets;
    ImageBank images;
    FrameDumpDir frame_dump_dir;
    Cursor cursor;
    SoundBank sounds;
    MusicBank music;
    FontSet fonts;

    // Made by setup_canvas.
    std::optional<Canvas> canvas;
    // Kept by play_sound_effects between its runs.
    SoundCache sound_cache;
    // Where present_frame composes: the storage of a frame the engine gave
    // back, drawn over in the next frame.
    vexo::PixelImage frame_buffer;
    // present_frame has composed a frame from the state as it is now: until
    // a fixed step runs or the window reports an event, another would be the
    // same.
    bool frame_composed = false;
    // The menu keys of the last composed frame when it showed menus alone
    // (the title and end-of-preview screens).
    std::optional<std::vector<MenuKey>> composed_menus;
};

using GameEngine = Engine<GameWorld>;

// Start-up: the Canvas with the dump folder. The engine shows a blank frame
// until the first one is presented.
void setup_canvas(GameWorld& world, Frame& frame);

// Fixed step 1: the overlay events, then the current screen's step with the
// queues taken whole; a confirmed quit asks the engine to end.
void step_game_flow(GameWorld& world, Frame& frame);

// Fixed step 2: the board's sound requests of this step (only while the
// board plays without a dialog), then the reveal sound, each as a player
// that ends with its sound.
void play_sound_effects(GameWorld& world, Frame& frame);

// Fixed step 3: the faders applied to the music channels.
void play_music(GameWorld& world, Frame& frame);

// Frame 1: a focus loss while no dialog is open queues a pause.
void pause_on_focus_loss(GameWorld& world, Frame& frame);

// Frame 2: the mouse turned into the cursor and the current screen's events.
void collect_input(GameWorld& world, Frame& frame);

// Frame 3: the frame composed and shown when its pixels changed; a changed
// frame is dumped when a dump folder is set. In a quiet frame (Frame::quiet)
// after one that composed, nothing is composed: the picture would be the same.
void present_frame(GameWorld& world, Frame& frame);

// Frame 4: the window's title.
void update_window_title(GameWorld& world, Frame& frame);

// The menu and dialog pictures that go over the screen: the main menu and
// its quit dialog on the title screen, the end-of-preview screen, and on the
// board the options and leave dialogs, the pause dialog and the hovered
// options button; each in the look that the cursor gives its buttons.
std::vector<MenuKey> frame_menu_keys(const finwhirl::GameFlow& flow, const Cursor& cursor,
                                     const MenuFonts& menu_fonts, const ImageBank& images);

// Registers the systems above in their stages and orders.
void add_game_systems(GameEngine& engine);

// The requests that play after a fixed step: the board's (playing, no
// dialog open), then the reveal sound at volume 1 when it was asked for.
std::vector<finwhirl::SoundRequest> step_sound_requests(const GameState& state);

// "DuzeVuvivovu", or "DuzeVuvivovu — tank {tank}-{level}" while a level is
// played.
std::string window_title(const finwhirl::GameFlow& flow);

// The number a dumped frame is named by: the board's finished ticks while a
// level is played, else 0.
int32_t frame_number(const finwhirl::GameFlow& flow);

// "{:08}.png": the number zero-padded to at least 8 digits.
std::string frame_dump_name(int32_t number);

// A 640 x 480 RGBA frame as an 8-bit RGBA PNG, compressed for speed; false
// when the bytes are not one frame or the file cannot be written.
bool write_frame_png(const std::filesystem::path& path, std::span<const uint8_t> rgba);

}  // namespace finwhirl::app
