#include "finwhirl_app/systems.hpp"

#include <png.h>

#include <array>
#include <cstdio>
#include <string_view>
#include <fstream>
#include <utility>
#include <variant>

#include "finwhirl_app/overlays.hpp"
#include "finwhirl_app/scene.hpp"
#include "finwhirl_app/scene_screens.hpp"
#include "vexo/image.hpp"

namespace finwhirl::app {

namespace {

// "SOUND_HATCH": the level-complete screen's reveal.
constexpr finwhirl::SoundId kRevealSound = 26;

const finwhirl::Board* playing_board(const finwhirl::GameFlow& flow) {
    if (flow.mode != finwhirl::FlowMode::Playing) return nullptr;
    return std::get_if<finwhirl::Board>(&flow.screen);
}

}  // namespace

// ---------------------------------------------------------------- start-up

void setup_canvas(GameWorld& world, Frame&) {
    world.canvas = Canvas{world.frame_dump_dir.folder};
}

// ---------------------------------------------------------------- fixed step

void step_game_flow(GameWorld& world, Frame& frame) {
    GameState& state = world.state;
    const finwhirl::FlowStepOutcome outcome = finwhirl::game_flow_step(state.flow, state.events, state.rng);
    state.play_reveal_sound = outcome.reveal_sound;
    if (outcome.quit) frame.request_exit();
}

std::vector<finwhirl::SoundRequest> step_sound_requests(const GameState& state) {
    std::vector<finwhirl::SoundRequest> requests;
    if (state.flow.overlay == finwhirl::Overlay::Hidden) {
        if (const finwhirl::Board* board = playing_board(state.flow)) requests = board->sounds;
    }
    if (state.play_reveal_sound) {
        requests.push_back(finwhirl::SoundRequest{1.0, kRevealSound});
    }
    return requests;
}

void play_sound_effects(GameWorld& world, Frame& frame) {
    for (const finwhirl::SoundRequest& request : step_sound_requests(world.state)) {
        if (request.sound >= SOUND_NAMES.size()) continue;
        const std::string name(SOUND_NAMES[request.sound]);
        SoundRef sound;
        if (auto cached = world.sound_cache.find(name); cached != world.sound_cache.end()) {
            sound = cached->second;
        } else {
            // Only the preloaded sounds have bytes; any other id is silent.
            const std::vector<uint8_t>* bytes = world.sounds.find(name);
            if (bytes == nullptr) continue;
            auto decoded = decode_sound(*bytes);
            if (decoded) sound = *decoded;
            world.sound_cache.emplace(name, sound);
        }
        if (sound) frame.audio().play(sound, static_cast<float>(request.volume));
    }
}

void play_music(GameWorld& world, Frame& frame) {
    play_music(world.state.flow.faders, world.music, frame.audio());
}

// ---------------------------------------------------------------- every frame

void pause_on_focus_loss(GameWorld& world, Frame& frame) {
    GameState& state = world.state;
    for (bool gained : frame.window().focus_changes) {
        if (gained || state.flow.overlay != finwhirl::Overlay::Hidden) continue;
        state.events.input_events.push_back(
            finwhirl::InputEvent{.tag = finwhirl::InputTag::Pause, .payload = 1});
    }
}

void collect_input(GameWorld& world, Frame& frame) {
    GameState& state = world.state;
    collect_input(&frame.window(), state.flow, world.fonts, world.menu_fonts, world.images, world.cursor,
                  state.events, state.last_hovered_pet);
}

namespace {

// The key of a dialog with buttons: the first button, in order, that the
// cursor is over gives the hovered index and its look; none gives nothing
// hovered.
template <class Rects>
MenuKey dialog_key(MenuKind kind, const Rects& rects, const Cursor& cursor) {
    uint64_t index = 0;
    for (const vexo::Rect& rect : rects) {
        const ButtonState state = button_state(rect, cursor, cursor.left_held);
        if (state != ButtonState::Idle) return hovered_menu_key(kind, index, state);
        ++index;
    }
    return plain_menu_key(kind);
}

MenuKey two_button_key(MenuKind kind, std::string_view body, const Cursor& cursor, const MenuFonts& menu_fonts,
                       const ImageBank& images) {
    const auto rects = two_button_rects(menu_fonts, images, body);
    if (!rects) return plain_menu_key(kind);
    return dialog_key(kind, std::array<vexo::Rect, 2>{rects->first, rects->second}, cursor);
}

}  // namespace

std::vector<MenuKey> frame_menu_keys(const finwhirl::GameFlow& flow, const Cursor& cursor,
                                     const MenuFonts& menu_fonts, const ImageBank& images) {
    std::vector<MenuKey> keys;
    switch (flow.mode) {
    case finwhirl::FlowMode::Title: {
        uint8_t hovered = 255;
        if (!flow.quit_dialog && cursor.inside != 0) hovered = main_menu_hit_test(cursor.x, cursor.y);
        if (hovered < MAIN_MENU_BUTTONS.size()) {
            keys.push_back(hovered_menu_key(MenuKind::MainMenu, hovered,
                                            button_state(MAIN_MENU_BUTTONS[hovered].box, cursor, cursor.left_held)));
        } else {
            keys.push_back(plain_menu_key(MenuKind::MainMenu));
        }
        if (flow.quit_dialog) keys.push_back(two_button_key(MenuKind::QuitDialog, QUIT_BODY, cursor, menu_fonts, images));
        break;
    }
    case finwhirl::FlowMode::PreviewEnd:
        keys.push_back(plain_menu_key(MenuKind::PreviewEndScreen));
        break;
    case finwhirl::FlowMode::LevelComplete:
    case finwhirl::FlowMode::PetSelect:
        break;
    case finwhirl::FlowMode::Playing: {
        const finwhirl::Board* board = playing_board(flow);
        if (board == nullptr) break;
        const bool running = board->level_state == finwhirl::LevelState::Running;
        switch (flow.overlay) {
        case finwhirl::Overlay::Options:
            keys.push_back(dialog_key(MenuKind::OptionsDialog, options_button_rects(), cursor));
            break;
        case finwhirl::Overlay::LeaveGame:
            keys.push_back(plain_menu_key(MenuKind::OptionsDialog));
            keys.push_back(two_button_key(MenuKind::LeaveDialog, LEAVE_BODY, cursor, menu_fonts, images));
            break;
        case finwhirl::Overlay::Hidden:
            if (board->paused) {
                if (running) {
                    const auto rect = one_button_rect(menu_fonts, images, PAUSE_BODY);
                    const ButtonState state =
                        rect ? button_state(*rect, cursor, cursor.left_held) : ButtonState::Idle;
                    keys.push_back(state_menu_key(MenuKind::PauseDialog, state));
                }
            } else if (running && board->chooser_state == 2) {
                const ButtonState state = button_state(OPTIONS_BUTTON_RECT, cursor, cursor.left_held);
                if (state != ButtonState::Idle) keys.push_back(state_menu_key(MenuKind::OptionsButton, state));
            }
            break;
        }
        break;
    }
    }
    return keys;
}

void present_frame(GameWorld& world, Frame& frame) {
    const finwhirl::GameFlow& flow = world.state.flow;
    const Cursor& cursor = world.cursor;

    // The screen's own picture.
    DrawList list;
    std::optional<finwhirl::IPoint> point;
    if (cursor.inside != 0) point = finwhirl::IPoint{cursor.x, cursor.y};
    switch (flow.mode) {
    case finwhirl::FlowMode::Playing:
        if (const finwhirl::Board* board = playing_board(flow)) {
            list = build_scene(*board, point, cursor.left_held, world.fonts, world.images);
        }
        break;
    case finwhirl::FlowMode::LevelComplete:
        // The screen's canvases are brought up to date before they are placed.
        if (const auto* state = std::get_if<finwhirl::LevelCompleteState>(&flow.screen)) {
            build_overlay(world.fonts, flow, world.images);
            list = level_complete_scene(*state, world.fonts);
        }
        break;
    case finwhirl::FlowMode::PetSelect:
        if (const auto* state = std::get_if<finwhirl::PetSelectState>(&flow.screen)) {
            build_overlay(world.fonts, flow, world.images);
            list = pet_select_scene(*state, point, cursor.left_held, world.fonts);
        }
        break;
    case finwhirl::FlowMode::Title:
    case finwhirl::FlowMode::PreviewEnd:
        break;
    }

    // The menus and dialogs over it, in the order of their keys.
    const std::vector<MenuKey> keys = frame_menu_keys(flow, cursor, world.menu_fonts, world.images);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::optional<MenuCanvas> menu = menu_canvas(world.menu_fonts, world.images, keys[i]);
        if (!menu || !menu->canvas) continue;
        list.bitmaps.push_back(BitmapItem{menu->canvas, static_cast<float>(menu->x), static_cast<float>(menu->y),
                                          100.0f + static_cast<float>(i), Tint{}});
    }

    const vexo::PixelImage image = compose_frame(list, world.sheets);
    const std::span<const uint8_t> bytes = vexo::pixel_bytes(image);
    if (!frame.show_frame(bytes)) return;  // unchanged: neither uploaded nor dumped
    if (world.canvas && world.canvas->dump_dir) {
        // A frame that cannot be written is skipped.
        (void)write_frame_png(*world.canvas->dump_dir / frame_dump_name(frame_number(flow)), bytes);
    }
}

std::string window_title(const finwhirl::GameFlow& flow) {
    if (const finwhirl::Board* board = playing_board(flow)) {
        return "DuzeVuvivovu \u2014 tank " + std::to_string(board->tank) + "-" + std::to_string(board->level);
    }
    return "DuzeVuvivovu";
}

void update_window_title(GameWorld& world, Frame& frame) { frame.set_title(window_title(world.state.flow)); }

void add_game_systems(GameEngine& engine) {
    engine.add_startup_system(setup_canvas);
    engine.add_fixed_system(step_game_flow);
    engine.add_fixed_system(play_sound_effects);
    engine.add_fixed_system([](GameWorld& world, Frame& frame) { play_music(world, frame); });
    engine.add_frame_system(pause_on_focus_loss);
    engine.add_frame_system([](GameWorld& world, Frame& frame) { collect_input(world, frame); });
    engine.add_frame_system(present_frame);
    engine.add_frame_system(update_window_title);
}

// ---------------------------------------------------------------- frame dumps

int32_t frame_number(const finwhirl::GameFlow& flow) {
    const finwhirl::Board* board = playing_board(flow);
    return board ? board->ticks_done : 0;
}

std::string frame_dump_name(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%08d.png", static_cast<int>(number));
    return name;
}

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// Encodes one frame; only plain C locals live across the error jump.
bool encode_frame_png(const uint8_t* rgba, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, kLogicalWidth, kLogicalHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Dumping runs on the frame path: the fastest compression, one filter.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (uint32_t y = 0; y < kLogicalHeight; ++y) {
        png_write_row(png, rgba + std::size_t{y} * kLogicalWidth * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_frame_png(const std::filesystem::path& path, std::span<const uint8_t> rgba) {
    if (rgba.size() != kFrameBytes) return false;
    std::vector<uint8_t> encoded;
    encoded.reserve(kFrameBytes / 4);
    if (!encode_frame_png(rgba.data(), &encoded)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
    return static_cast<bool>(file);
}

}  // namespace finwhirl::app
