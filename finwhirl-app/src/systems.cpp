// The game's systems in the engine's schedule and the world they share.
#include "finwhirl_app/systems.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <fstream>
#include <utility>
#include <variant>

#include "finwhirl_app/screens/scene.hpp"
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
    // The picture is made of the game's state and the cursor alone; neither
    // changes without a fixed step or an event of the window.
    if (frame.quiet() && world.frame_composed) return;
    world.frame_composed = true;
    const finwhirl::GameFlow& flow = world.state.flow;
    const Cursor& cursor = world.cursor;

    // The menus and dialogs, in the order of their keys. The title and the
    // end-of-preview screens show them alone: the same keys as the last
    // frame make the same picture.
    std::vector<MenuKey> keys = frame_menu_keys(flow, cursor, world.menu_fonts, world.images);
    const bool menus_alone = flow.mode == finwhirl::FlowMode::Title || flow.mode == finwhirl::FlowMode::PreviewEnd;
    if (menus_alone && world.composed_menus && world.composed_menus->size() == keys.size() &&
        std::equal(keys.begin(), keys.end(), world.composed_menus->begin(), menu_key_eq)) {
        return;
    }

    // The screen's own picture.
    std::optional<finwhirl::IPoint> point;
    if (cursor.inside != 0) point = finwhirl::IPoint{cursor.x, cursor.y};
    DrawList list = build_scene(flow, point, cursor.left_held, world.fonts, world.images);

    // The menus and dialogs over it.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::optional<MenuCanvas> menu = menu_canvas(world.menu_fonts, world.images, keys[i]);
        if (!menu || !menu->canvas) continue;
        list.bitmaps.push_back(BitmapItem{menu->canvas, static_cast<float>(menu->x), static_cast<float>(menu->y),
                                          100.0f + static_cast<float>(i), Tint{}});
    }

    if (menus_alone) world.composed_menus = std::move(keys);
    else world.composed_menus.reset();
    compose_frame_into(list, world.sheets, world.frame_buffer);
    if (!frame.show_frame(world.frame_buffer)) return;  // unchanged: neither uploaded nor dumped
    if (world.canvas && world.canvas->dump_dir) {
        // A frame that cannot be written is skipped.
        (void)write_frame_png(*world.canvas->dump_dir / frame_dump_name(frame_number(flow)), frame.shown_frame());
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

// The PNG of a frame is written here directly: the signature, the header,
// one IDAT chunk holding the zlib stream of the filtered rows, and the end
// chunk. Every row takes the Sub filter; libdeflate's fastest level
// compresses them.

constexpr std::size_t kRowBytes = std::size_t{kLogicalWidth} * 4;
constexpr std::size_t kFilteredBytes = (kRowBytes + 1) * kLogicalHeight;
constexpr uint8_t kFilterSub = 1;

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderChunkBytes = 4 + 4 + 13 + 4;
constexpr std::size_t kDataStart = kPngSignature.size() + kHeaderChunkBytes + 8;  // the compressed bytes
constexpr std::size_t kEndChunkBytes = 12;

uint8_t* put_u32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
    return at + 4;
}

// Writes a chunk's length and type at `at`; its data follows.
uint8_t* chunk_start(uint8_t* at, uint32_t length, const char (&type)[5]) {
    at = put_u32(at, length);
    std::memcpy(at, type, 4);
    return at + 4;
}

// Writes the CRC of a chunk whose type starts at `type` and whose data ends
// at `end`.
uint8_t* chunk_end(uint8_t* end, const uint8_t* type) {
    return put_u32(end, libdeflate_crc32(0, type, static_cast<std::size_t>(end - type)));
}

// The compressor and the buffers, kept from one dump to the next.
struct FrameEncoder {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor{
        libdeflate_alloc_compressor(1), &libdeflate_free_compressor};
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> png;
};

// The rows, each with its filter byte: Sub keeps a row's first pixel and
// gives every later byte less the byte of the pixel before it.
void filter_rows(const uint8_t* rgba, uint8_t* out) {
    for (uint32_t y = 0; y < kLogicalHeight; ++y) {
        const uint8_t* __restrict row = rgba + std::size_t{y} * kRowBytes;
        uint8_t* __restrict line = out + std::size_t{y} * (kRowBytes + 1);
        *line++ = kFilterSub;
        std::memcpy(line, row, 4);
        for (std::size_t i = 4; i < kRowBytes; ++i) line[i] = static_cast<uint8_t>(row[i] - row[i - 4]);
    }
}

// The PNG of one frame in `encoder.png`; false when it could not be made.
bool encode_frame_png(const uint8_t* rgba, FrameEncoder& encoder) {
    if (!encoder.compressor) return false;
    encoder.filtered.resize(kFilteredBytes);
    filter_rows(rgba, encoder.filtered.data());

    const std::size_t bound = libdeflate_zlib_compress_bound(encoder.compressor.get(), kFilteredBytes);
    encoder.png.resize(kDataStart + bound + 4 + kEndChunkBytes);
    uint8_t* const png = encoder.png.data();

    std::memcpy(png, kPngSignature.data(), kPngSignature.size());
    uint8_t* at = chunk_start(png + kPngSignature.size(), 13, "IHDR");
    uint8_t* const header_type = at - 4;
    at = put_u32(at, kLogicalWidth);
    at = put_u32(at, kLogicalHeight);
    const uint8_t header_tail[5] = {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    std::memcpy(at, header_tail, sizeof header_tail);
    at = chunk_end(at + sizeof header_tail, header_type);

    const std::size_t compressed = libdeflate_zlib_compress(encoder.compressor.get(), encoder.filtered.data(),
                                                            kFilteredBytes, png + kDataStart, bound);
    if (compressed == 0 || compressed > UINT32_MAX) return false;
    uint8_t* const data_type = chunk_start(at, static_cast<uint32_t>(compressed), "IDAT") - 4;
    at = chunk_end(png + kDataStart + compressed, data_type);

    uint8_t* const end_type = chunk_start(at, 0, "IEND") - 4;
    at = chunk_end(end_type + 4, end_type);
    encoder.png.resize(static_cast<std::size_t>(at - png));
    return true;
}

}  // namespace

bool write_frame_png(const std::filesystem::path& path, std::span<const uint8_t> rgba) {
    if (rgba.size() != kFrameBytes) return false;
    thread_local FrameEncoder encoder;
    if (!encode_frame_png(rgba.data(), encoder)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(encoder.png.data()), static_cast<std::streamsize>(encoder.png.size()));
    return static_cast<bool>(file);
}

}  // namespace finwhirl::app
