// The player's progress and the game flow between screens.
#include "finwhirl/profile.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace finwhirl {

namespace {

// Channel 4 carries the music of the current screen and channel 1 that of an attack. Changing
// screens silences 0 to 3 and restarts 4, which is why the silencing loop can use kTankChannel as
// its end.
constexpr size_t kAlienChannel = 1;
constexpr size_t kTankChannel = 4;
constexpr uint32_t kTitleMusic = 45;
constexpr uint32_t kLevelCompleteMusic = 49;
constexpr uint32_t kOtherTankMusic = 37;

// One more than kHurryTick on purpose: hurrying sets the timer to 140, the same tick raises it to
// 141, and the next tick reports the reveal. Were hurrying to jump past this value, the reveal
// would be lost.
constexpr int32_t kRevealTick = 141;
constexpr int32_t kHurryTick = 140;
constexpr int32_t kContinueTick = 171;
constexpr int32_t kHighlightSteps = 7;
constexpr int32_t kMaxChoice = 4;
constexpr int32_t kPetSelectAfter = 4;  // pets found before a tank starts with the selection

// (Re)starts a channel: new music from `order` on, playing, kept when silent.
void restart_channel(Fader& f, double step, uint32_t order, uint32_t added_changes) {
    // The gain is left alone. Callers set it first when they want a jump or a fade from 0;
    // otherwise the channel goes on from its current loudness.
    f.step = step;
    f.start_order = order;
    f.changes += added_changes;
    f.playing = true;
    f.stop_when_silent = false;
}

void silence_channels_0_to_3(Faders& faders) {
    for (size_t i = 0; i < kTankChannel; ++i) {
        faders[i].gain = 0.0;
        faders[i].playing = false;
    }
}

void start_title_music(Faders& faders) {
    silence_channels_0_to_3(faders);
    Fader& tank = faders[kTankChannel];
    tank.gain = 0.0;
    restart_channel(tank, 1.0, kTitleMusic, 1);
}

int32_t count_found(const std::array<bool, PET_COUNT>& found) {
    return static_cast<int32_t>(std::count(found.begin(), found.end(), true));
}

// The end is exclusive and also capped at PET_COUNT, so a caller may pass a larger one. Ids come
// out in ascending order.
std::vector<PetId> flagged_ids(const std::array<bool, PET_COUNT>& flags, PetId begin, PetId end) {
    std::vector<PetId> ids;
    for (PetId id = begin; id < end && id < static_cast<PetId>(PET_COUNT); ++id) {
        if (flags[id]) ids.push_back(id);
    }
    return ids;
}

Board* playing_board(GameFlow& flow) {
    if (flow.mode != FlowMode::Playing) return nullptr;
    return std::get_if<Board>(&flow.screen);
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < PET_COUNT; }

}  // namespace

uint32_t tank_music(int32_t tank) {
    if (tank >= 1 && tank <= 3) return TANK_MUSIC[static_cast<size_t>(tank - 1)];
    return kOtherTankMusic;
}

void apply_music_cue(Faders& faders, MusicCue cue, int32_t tank) {
    Fader& alien = faders[kAlienChannel];
    Fader& music = faders[kTankChannel];
    switch (cue) {
    // The tank music fades out at 0.008 a step, about 125 steps from full, while the alien channel
    // rises from 0 in about 500. The music channel keeps playing when silent.
    case MusicCue::AlienWarning:
        if (music.gain != 0.0) {
            music.step = -0.008;
            music.stop_when_silent = false;
        }
        alien.gain = 0.0;
        restart_channel(alien, 0.002, 0, 2);
        break;
    // The second order starts at full gain with no fade, cutting off any rise still under way from
    // the warning.
    case MusicCue::AttackBegins:
        alien.gain = 1.0;
        restart_channel(alien, 0.0, 1, 1);
        break;
    case MusicCue::AliensGone:
        // Here the alien channel does stop once silent. The tank music climbs from whatever gain
        // it has left, so an interrupted fade-out turns around without a jump.
        if (alien.gain != 0.0) {
            alien.step = -0.008;
            alien.stop_when_silent = true;
        }
        restart_channel(music, 0.002, tank_music(tank), 1);
        break;
    case MusicCue::None:
        break;
    }
}

// Two separate results: the profile moves on from its own tank and level, while the pet returned
// depends on the tank and level passed in.
PetId finish_level(Profile& p, uint32_t tank, uint32_t level) {
    const int64_t t = p.tank;
    const int64_t l = p.level;
    p.level = static_cast<int32_t>(l + 1);
    if (t == 4 && l == 5) {
        p.tank = 5;
        p.level = 1;
    } else {
        bool tank_finished = false;
        if (t == 5 && l >= 1) {
            p.tank5_reached = true;
            tank_finished = l == 5;
        } else {
            // Finishing 2-5 normally leaves the profile at tank 2, level 6, and start_level turns
            // that into 3-1. Once tank5_reached is set, the move to 3-1 happens here at once.
            tank_finished = l == 5 && p.tank5_reached;
        }
        if (l + 1 > 6 || tank_finished) {
            p.tank = static_cast<int32_t>(t + 1);
            p.level = 1;
        }
    }

    // Level 4-5 gives no pet, and any level of tank 5 gives pet 19.
    if (tank == 4 && level == 5) return NO_PET;
    if (tank == 5) {
        p.found[19] = true;
        return 19;
    }
    // Five pets per tank, counted from 0: 1-1 gives 5 + 1 - 6 = 0, 2-3 gives 7 and 4-4 gives 18. A
    // number outside the table marks nothing as found, though it is still returned.
    const int64_t pet = 5 * static_cast<int64_t>(tank) + static_cast<int64_t>(level) - 6;
    if (pet >= 0 && pet < PET_COUNT) p.found[static_cast<size_t>(pet)] = true;
    return static_cast<PetId>(pet);
}

std::vector<PetId> found_pet_ids(const Profile& p, PetId begin, PetId end) {
    return flagged_ids(p.found, begin, end);
}

std::vector<PetId> chosen_pet_ids(const Profile& p, PetId begin, PetId end) {
    return flagged_ids(p.chosen, begin, end);
}

std::vector<PetId> board_pet_ids(const Profile& p) {
    // From four found pets on, only the chosen ones go to the board, even if none are. Below that,
    // all found ones with ids up to 18 go.
    if (count_found(p.found) >= kPetSelectAfter) return chosen_pet_ids(p, 0, 24);
    return found_pet_ids(p, 0, 19);
}

bool past_preview(const GameFlow& flow) {
    const Profile& p = flow.progress;
    // Tank decides before level, and the preview's own last level does not count as past it.
    return p.tank > flow.preview_tank ||
           (p.tank == flow.preview_tank && p.level > flow.preview_level);
}

void advance_faders(Faders& faders) {
    for (Fader& f : faders) {
        if (f.step == 0.0) continue;
        f.gain += f.step;
        // Landing exactly on a limit does not end a fade. From 0 with step 1.0 the first call
        // gives 1.0, and the second overshoots, clamps and clears the step. The same holds at 0,
        // so stop_when_silent takes effect only once the gain would go negative.
        if (f.gain > 1.0) {
            f.gain = 1.0;
            f.step = 0.0;
        } else if (f.gain < 0.0) {
            f.gain = 0.0;
            f.step = 0.0;
            if (f.stop_when_silent) f.playing = false;
        }
    }
}

void to_title(GameFlow& flow) {
    flow.overlay = Overlay::Hidden;
    // This destroys any Board or other screen state, so callers must not use pointers into it
    // afterwards. Progress is kept.
    flow.screen = std::monostate{};
    flow.mode = FlowMode::Title;
    flow.quit_dialog = false;
    start_title_music(flow.faders);
}

void start_board(GameFlow& flow, const vexo::MersenneTwister& first,
                 const vexo::MersenneTwister& second) {
    const Profile& p = flow.progress;
    flow.screen = board_new(first, second, static_cast<uint32_t>(p.tank),
                            static_cast<uint32_t>(p.level), board_pet_ids(p));
    flow.mode = FlowMode::Playing;
    silence_channels_0_to_3(flow.faders);
    Fader& music = flow.faders[kTankChannel];
    // A gain of 0 with a step of 1.0 brings the tank's music to full on the next fader advance.
    music.gain = 0.0;
    restart_channel(music, 1.0, tank_music(p.tank), 1);
}

void start_level(GameFlow& flow, const vexo::MersenneTwister& first,
                 const vexo::MersenneTwister& second) {
    Profile& p = flow.progress;
    // Level 6 marks a finished tank that finish_level did not move on, so the step to the next
    // tank is made here before anything reads the level.
    if (p.level == 6) {
        if (p.tank == 5) p.tank5_reached = true;
        p.tank += 1;
        p.level = 1;
    }
    // An earlier selection must not carry over. It also means a tank 5 board, which skips the
    // selection, gets an empty pet list once four pets are found.
    p.chosen.fill(false);
    const int32_t found = count_found(p.found);
    if (found >= kPetSelectAfter && p.tank != 5) {
        PetSelectState s;
        s.rng_a = first;
        s.rng_b = second;
        s.found = p.found;
        // With 6 found and a pet_limit of 3, the player may choose 3; the cap of 4 holds however
        // large both are. The generators wait in this state until the board is made.
        s.choice_limit = std::min({found, p.pet_limit, kMaxChoice});
        flow.screen = std::move(s);
        flow.mode = FlowMode::PetSelect;
        return;
    }
    start_board(flow, first, second);
}

GameFlow new_game_flow(const Profile& progress) {
    GameFlow flow;
    flow.progress = progress;
    start_title_music(flow.faders);
    return flow;
}

GameFlow game_flow_at_level(const Profile& progress, const vexo::MersenneTwister& first,
                            const vexo::MersenneTwister& second) {
    GameFlow flow = new_game_flow(progress);
    start_level(flow, first, second);
    return flow;
}

void restart_game_flow(GameFlow& flow, const vexo::MersenneTwister& first,
                       const vexo::MersenneTwister& second) {
    // A profile beyond the preview starts over from a default Profile; any other continues at its
    // saved tank and level.
    if (past_preview(flow)) flow.progress = Profile{};
    start_level(flow, first, second);
}

// Events that do not fit the current overlay are ignored, and so are all of them when no board is
// being played.
void overlay_event(GameFlow& flow, OverlayEvent event) {
    Board* board = playing_board(flow);
    if (board == nullptr) return;
    switch (flow.overlay) {
    case Overlay::Hidden:
        if (event == OverlayEvent::OpenOptions && board->level_state == LevelState::Running &&
            !board->paused) {
            flow.overlay = Overlay::Options;
        }
        break;
    case Overlay::Options:
        if (event == OverlayEvent::Ok) {
            flow.overlay = Overlay::Hidden;
        } else if (event == OverlayEvent::BackToMenu) {
            // Leaving asks for confirmation only once fish have eaten. After to_title the board
            // pointer is dead, so nothing may follow that uses it.
            if (board->fish_have_eaten) {
                flow.overlay = Overlay::LeaveGame;
            } else {
                to_title(flow);
            }
        }
        break;
    case Overlay::LeaveGame:
        if (event == OverlayEvent::LeaveGame) {
            to_title(flow);
        } else if (event == OverlayEvent::CancelLeave) {
            // Cancelling goes back to the options, not straight to the board.
            flow.overlay = Overlay::Options;
        }
        break;
    }
}

void board_step(GameFlow& flow, const std::vector<InputEvent>& events) {
    Board* board = playing_board(flow);
    if (board == nullptr) return;
    // Tested before the overlay and the tick, so a lost board can be left whatever overlay is
    // open, but only once state_ticks has reached 30.
    if (board->level_state == LevelState::GameOver && board->state_ticks >= 30 &&
        trigger_matches(events, InputEvent{.tag = InputTag::Dismiss})) {
        to_title(flow);
        return;
    }
    // An open overlay freezes the board and the music fades alike, and this step's input is
    // dropped.
    if (flow.overlay != Overlay::Hidden) return;

    board_input(*board, events);
    board_tick(*board);
    // The cue comes from the tick just run and is applied before the faders advance, so a fade
    // starts in the same step.
    apply_music_cue(flow.faders, board->music_cue, board->tank);
    advance_faders(flow.faders);

    if (!board->complete) return;
    // The board's tank, level and generators must be read before flow.screen is replaced below.
    // Handing on the generators continues the random sequence into the next level.
    const PetId pet = finish_level(flow.progress, static_cast<uint32_t>(board->tank),
                                   static_cast<uint32_t>(board->level));
    LevelCompleteState done;
    done.rng_a = board->rng_a;
    done.rng_b = board->rng_b;
    done.pet = static_cast<int32_t>(pet);
    flow.screen = std::move(done);  // drops the Board
    flow.mode = FlowMode::LevelComplete;
    silence_channels_0_to_3(flow.faders);
    Fader& music = flow.faders[kTankChannel];
    music.gain = 1.0;
    restart_channel(music, 0.0, kLevelCompleteMusic, 1);
}

TitleResult title_input(GameFlow& flow, const std::vector<TitleEvent>& events) {
    TitleResult result = TitleResult::Nothing;
    if (flow.mode == FlowMode::Title) {
        // Each event sees the dialog as the previous one left it, so Quit followed by
        // QuitConfirmed in one batch does quit. While the dialog is open, StartAdventure has no
        // effect.
        for (TitleEvent e : events) {
            if (!flow.quit_dialog) {
                if (e == TitleEvent::StartAdventure) result = TitleResult::NewGame;
                if (e == TitleEvent::Quit) flow.quit_dialog = true;
            } else {
                if (e == TitleEvent::QuitConfirmed) result = TitleResult::Quit;
                if (e == TitleEvent::QuitCancelled) flow.quit_dialog = false;
            }
        }
    } else if (flow.mode == FlowMode::PreviewEnd) {
        if (std::find(events.begin(), events.end(), TitleEvent::LeavePreviewEnd) != events.end()) {
            to_title(flow);
        }
    } else {
        return result;
    }
    advance_faders(flow.faders);
    return result;
}

bool level_complete_tick(GameFlow& flow, const std::vector<LevelCompleteEvent>& events) {
    if (flow.mode != FlowMode::LevelComplete) return false;
    auto* s = std::get_if<LevelCompleteState>(&flow.screen);
    if (s == nullptr) return false;

    // Any event other than Hurry asks to continue, but it is ignored, not remembered, until the
    // timer reaches 171.
    const bool wants_continue =
        std::any_of(events.begin(), events.end(),
                    [](LevelCompleteEvent e) { return e != LevelCompleteEvent::Hurry; });
    if (wants_continue && s->timer >= kContinueTick) {
        if (past_preview(flow)) {
            flow.screen = std::monostate{};
            flow.mode = FlowMode::PreviewEnd;
        } else {
            // Copied first, because start_level replaces the screen state that s points into.
            const vexo::MersenneTwister a = s->rng_a;
            const vexo::MersenneTwister b = s->rng_b;
            start_level(flow, a, b);
        }
        return false;
    }

    // Two draws are made on each tick spent here, so the time the player waits affects the
    // generator passed to the next level.
    s->pick4 = static_cast<int32_t>(vexo::mt_next(s->rng_a) & 3u);
    s->pick2 = static_cast<int32_t>(vexo::mt_next(s->rng_a) & 1u);
    const bool hurry = std::find(events.begin(), events.end(), LevelCompleteEvent::Hurry) !=
                       events.end();
    if (hurry && s->timer <= kHurryTick) s->timer = kHurryTick;
    const bool reveal = s->timer == kRevealTick;
    s->timer += 1;
    advance_faders(flow.faders);
    return reveal;
}

PetSelectResult pet_select_step(PetSelectState& s, const std::vector<PetSelectEvent>& events,
                                Profile& progress) {
    for (const PetSelectEvent& e : events) {
        // While the question is open only Yes and No count, so the selection cannot change behind
        // it.
        if (s.confirm_open) {
            if (e.kind == PetSelectKind::No) s.confirm_open = false;
            if (e.kind == PetSelectKind::Yes) {
                s.confirm_open = false;
                return PetSelectResult::StartBoard;
            }
            continue;
        }
        // Only the slot events carry a slot; the others act whatever it holds.
        const bool found_slot = valid_slot(e.slot) && s.found[static_cast<size_t>(e.slot)];
        switch (e.kind) {
        case PetSelectKind::Enter:
            if (found_slot) {
                s.hovered = e.slot;
                s.highlight = 0;
            }
            break;
        case PetSelectKind::Leave:
            // Leaving starts a countdown of 7 steps, this one included, after which the hover is
            // cleared. A chosen pet stays hovered, and entering another slot cancels the
            // countdown.
            if (found_slot && !s.chosen[static_cast<size_t>(e.slot)]) s.highlight = kHighlightSteps;
            break;
        case PetSelectKind::Toggle: {
            if (!found_slot) break;
            bool& chosen = s.chosen[static_cast<size_t>(e.slot)];
            if (chosen) {
                chosen = false;
                // At the limit a further pet is refused without replacing one; another must be
                // unchosen first.
                s.chosen_count -= 1;
            } else if (s.chosen_count < s.choice_limit) {
                chosen = true;
                s.chosen_count += 1;
            }
            break;
        }
        case PetSelectKind::Continue:
            // Stored before the question opens, so a later Yes can start the board without copying
            // again. Three or more pets start at once, and fewer ask first.
            progress.chosen = s.chosen;
            if (s.chosen_count > 2) return PetSelectResult::StartBoard;
            s.confirm_open = true;
            break;
        case PetSelectKind::BackToMenu:
            return PetSelectResult::ToTitle;
        case PetSelectKind::Yes:
        case PetSelectKind::No:
            break;
        }
    }
    if (s.highlight != 0) {
        s.highlight -= 1;
        if (s.highlight == 0) s.hovered = -1;
    }
    s.steps += 1;
    return PetSelectResult::Stay;
}

void pet_select_input(GameFlow& flow, const std::vector<PetSelectEvent>& events) {
    if (flow.mode != FlowMode::PetSelect) return;
    auto* s = std::get_if<PetSelectState>(&flow.screen);
    if (s == nullptr) return;
    switch (pet_select_step(*s, events, flow.progress)) {
    case PetSelectResult::Stay:
        advance_faders(flow.faders);
        break;
    case PetSelectResult::StartBoard: {
        // The generators are copied out because start_board overwrites the selection state that
        // holds them.
        const vexo::MersenneTwister a = s->rng_a;
        const vexo::MersenneTwister b = s->rng_b;
        start_board(flow, a, b);
        break;
    }
    case PetSelectResult::ToTitle:
        to_title(flow);
        break;
    }
}

PetSlotHit pet_select_hit_test(int32_t x, int32_t y) {
    constexpr int32_t kWidth = 90;
    constexpr int32_t kHeight = 83;
    constexpr int32_t kTop = 41;
    constexpr int32_t kColumns[4] = {25, 119, 425, 519};
    for (int32_t slot = 0; slot < PET_COUNT; ++slot) {
        int32_t left = 0;
        int32_t row = 0;
        // Slots 0 to 19 fill four columns of five; the rest sit in two middle columns at rows 3
        // and 4. Slot 7 is column 1, row 2, covering x 119 to 208 and y 41 + 2 * 83 = 207 to 289,
        // both ends included.
        if (slot < 20) {
            left = kColumns[slot / 5];
            row = slot % 5;
        } else {
            left = slot < 22 ? 226 : 323;
            row = 3 + slot % 2;
        }
        const int32_t top = kTop + row * kHeight;
        if (x >= left && x <= left + kWidth - 1 && y >= top && y <= top + kHeight - 1) {
            return PetSlotHit{true, slot};
        }
    }
    return PetSlotHit{};
}

std::optional<std::string> more_pets_label(const PetSelectState& s) {
    // Once the limit is reached nothing is left to choose, and there is no label.
    const int64_t left = static_cast<int64_t>(s.choice_limit) - s.chosen_count;
    if (left >= 2) return "Choose " + std::to_string(left) + " more pets";
    if (left == 1) return std::string("Choose 1 more pet");
    return std::nullopt;
}

FlowStepOutcome game_flow_step(GameFlow& flow, FlowEvents& events, vexo::MersenneTwister& rng) {
    FlowStepOutcome outcome;
    // Overlay events go first, so closing the options lets the board run in this same step, and a
    // return to the title is already seen by the switch below.
    const std::vector<OverlayEvent> overlay = std::exchange(events.overlay_events, {});
    for (OverlayEvent e : overlay) overlay_event(flow, e);
    // These two queues are emptied in every mode, so a click made on one screen cannot act on a
    // later one. The selection and title queues are taken only in their own modes.
    const std::vector<InputEvent> input = std::exchange(events.input_events, {});
    const std::vector<LevelCompleteEvent> level_complete =
        std::exchange(events.level_complete_events, {});

    switch (flow.mode) {
    case FlowMode::Playing:
        board_step(flow, input);
        break;
    case FlowMode::LevelComplete:
        outcome.reveal_sound = level_complete_tick(flow, level_complete);
        break;
    case FlowMode::PetSelect:
        pet_select_input(flow, std::exchange(events.pet_select_events, {}));
        break;
    case FlowMode::Title:
    case FlowMode::PreviewEnd: {
        const TitleResult result = title_input(flow, std::exchange(events.title_events, {}));
        if (result == TitleResult::Quit) {
            outcome.quit = true;
        } else if (result == TitleResult::NewGame) {
            // The first generator is seeded from one draw and the second is a copy of rng taken
            // after it. Swapping the two lines would change the second, and the draw makes the
            // next new game differ.
            const vexo::MersenneTwister first = vexo::mt_seed(vexo::mt_next(rng));
            const vexo::MersenneTwister second = rng;
            restart_game_flow(flow, first, second);
        }
        break;
    }
    }
    return outcome;
}

}  // namespace finwhirl
