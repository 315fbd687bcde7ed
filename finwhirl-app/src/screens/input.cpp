// Mouse input: the pointer and the presses and releases of a frame, turned into screen and dialog events.
#include "finwhirl_app/screens/input.hpp"

#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/render/text.hpp"

namespace finwhirl::app {

using finwhirl::FlowMode;
using finwhirl::InputEvent;
using finwhirl::InputTag;
using finwhirl::LevelCompleteEvent;
using finwhirl::OverlayEvent;
using finwhirl::PetSelectEvent;
using finwhirl::PetSelectKind;
using finwhirl::TitleEvent;

// Converts a window position to a game pixel by dividing by the scale and dropping the fraction
// towards zero: 301 at scale 2 is 150.5 and gives 150, while -1 at scale 2 gives 0, not -1. The
// function returns a value for every input, including a scale of zero.
int32_t game_pixel(double physical, double scale_factor) {
    const float v = static_cast<float>(physical) / static_cast<float>(scale_factor);
    // Zero divided by zero is NaN, which fails both limit tests below and has no defined
    // conversion to an integer, so it is answered first.
    if (std::isnan(v)) return 0;
    // 2^31 is exact as a float; every float below it truncates into range.
    constexpr float kLimit = 2147483648.0f;
    // Converting a float outside the int32_t range is undefined behaviour, so both ends saturate
    // before the cast. Infinity from a zero scale also ends here.
    if (v >= kLimit) return std::numeric_limits<int32_t>::max();
    if (v <= -kLimit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

namespace {

// What one frame's input is tested against.
struct InputFrame {
    // The members are references to collect_input's arguments, so an InputFrame must not outlive
    // that call. Handlers write through the last three: cursor, queues and last_hovered_pet.
    const WindowState& window;
    const finwhirl::GameFlow& flow;
    const FontSet& fonts;
    const MenuFonts& menu_fonts;
    const ImageBank& images;
    Cursor& cursor;
    finwhirl::FlowEvents& queues;
    std::optional<int32_t>& last_hovered_pet;

    int32_t x() const { return cursor.x; }
    int32_t y() const { return cursor.y; }
    // A click is the release of the left button, not its press. Dialogs and menus act on this,
    // while the running board acts on the press edge.
    bool click() const { return window.left.released; }
    bool in(const vexo::Rect& r) const { return rect_holds(r, cursor.x, cursor.y); }
};

// A click on a two-button dialog with this body: `first` or `second` for a
// click on that button, nothing elsewhere. A dialog whose buttons cannot be
// laid out takes any click as `second`, its harmless answer.
template <class Event>
void answer_two_buttons(const InputFrame& f, std::string_view body, Event first, Event second,
                        std::vector<Event>& out) {
    // The button height depends on how many lines the body wraps to, so the body given here must
    // be the text the dialog was drawn with. Another text would shift the hit boxes away from the
    // picture.
    const auto rects = two_button_rects(f.menu_fonts, f.images, body);
    if (!rects) {
        out.push_back(second);
    } else if (f.in(rects->first)) {
        out.push_back(first);
    } else if (f.in(rects->second)) {
        out.push_back(second);
    }
}

void on_title(InputFrame& f) {
    if (!f.click()) return;
    auto& out = f.queues.title_events;
    // The quit dialog lies over the menu, so its branch returns even when the click hit neither
    // button. Without that return the click would also reach the menu button underneath.
    if (f.flow.quit_dialog) {
        answer_two_buttons(f, QUIT_BODY, TitleEvent::QuitConfirmed, TitleEvent::QuitCancelled, out);
        return;
    }
    // The result is an index into MAIN_MENU_BUTTONS, or 255 for a miss. Only 0 and 7 lead to an
    // event; a click on another button is ignored.
    const uint8_t button = main_menu_hit_test(f.x(), f.y());
    if (button == 0) out.push_back(TitleEvent::StartAdventure);
    if (button == 7) out.push_back(TitleEvent::Quit);
}

void on_leave_dialog(InputFrame& f) {
    if (!f.click()) return;
    answer_two_buttons(f, LEAVE_BODY, OverlayEvent::LeaveGame, OverlayEvent::CancelLeave,
                       f.queues.overlay_events);
}

void on_options_dialog(InputFrame& f) {
    if (!f.click()) return;
    // Help has no action; the sliders and check boxes have no hit boxes.
    const auto rects = options_button_rects();
    // The indices follow the order in which compose_options_dialog draws its buttons: 0 is Help, 1
    // is Back to Main Menu and 2 is OK.
    if (f.in(rects[1])) {
        f.queues.overlay_events.push_back(OverlayEvent::BackToMenu);
    } else if (f.in(rects[2])) {
        f.queues.overlay_events.push_back(OverlayEvent::Ok);
    }
}

void on_level_complete(InputFrame& f) {
    const bool on_button = f.in(LEVEL_COMPLETE_CONTINUE_RECT);
    // A press away from the button starts hurrying, and the flag then stays set while the button
    // is held, even if the pointer moves onto Continue. It clears on the first frame with neither
    // a press nor a hold.
    if (f.window.left.pressed) {
        f.cursor.hurry = !on_button;
    } else if (!f.window.left.held) {
        f.cursor.hurry = false;
    }
    // Continue wins over Hurry, so a frame queues at most one of them. Hurry is queued again on
    // each frame that the flag is set.
    if (f.click() && on_button) {
        f.queues.level_complete_events.push_back(LevelCompleteEvent::Continue);
    } else if (f.cursor.hurry) {
        f.queues.level_complete_events.push_back(LevelCompleteEvent::Hurry);
    }
}

void on_pet_select(InputFrame& f) {
    const auto* state = std::get_if<finwhirl::PetSelectState>(&f.flow.screen);
    if (!state) return;
    std::vector<PetSelectEvent> events;
    const finwhirl::PetSlotHit hit = finwhirl::pet_select_hit_test(f.x(), f.y());
    // An open confirmation switches hovering off, so a slot recorded earlier gets its Leave below
    // even though the pointer has not moved.
    const bool hovering = hit.hit && !state->confirm_open;

    std::optional<int32_t>& recorded = f.last_hovered_pet;
    if (hovering) {
        if (!recorded) {
            events.push_back({PetSelectKind::Enter, hit.slot});
        } else if (*recorded != hit.slot) {
            // Leave goes before Enter, so moving straight from slot 2 to slot 5 queues Leave 2,
            // then Enter 5. Staying on one slot queues neither.
            events.push_back({PetSelectKind::Leave, *recorded});
            events.push_back({PetSelectKind::Enter, hit.slot});
        }
        recorded = hit.slot;
    } else if (recorded) {
        events.push_back({PetSelectKind::Leave, *recorded});
        recorded.reset();
    }

    // Hover events are already in the list, so a click on a newly reached slot arrives as Enter,
    // then Toggle. With the confirmation open, only its two answers can be clicked.
    if (f.click()) {
        if (state->confirm_open) {
            if (!f.fonts.yes_no_cache) {
                events.push_back({PetSelectKind::No, 0});  // the question has no buttons
            } else if (f.in(f.fonts.yes_no_cache->yes)) {
                events.push_back({PetSelectKind::Yes, 0});
            } else if (f.in(f.fonts.yes_no_cache->no)) {
                events.push_back({PetSelectKind::No, 0});
            }
        } else if (hovering) {
            events.push_back({PetSelectKind::Toggle, hit.slot});
        } else if (f.in(PET_SELECT_CONTINUE_RECT)) {
            events.push_back({PetSelectKind::Continue, 0});
        } else if (f.in(PET_SELECT_MENU_RECT)) {
            events.push_back({PetSelectKind::BackToMenu, 0});
        }
    }
    auto& out = f.queues.pet_select_events;
    out.insert(out.end(), events.begin(), events.end());
}

void on_board(InputFrame& f) {
    const auto* board = std::get_if<finwhirl::Board>(&f.flow.screen);
    if (!board) return;
    const bool running = board->level_state == finwhirl::LevelState::Running;
    const bool chooser_closed = board->chooser_state == 2;
    const ButtonEdges& left = f.window.left;
    const ButtonEdges& right = f.window.right;
    auto& out = f.queues.input_events;
    const InputEvent dismiss{InputTag::Dismiss, 0, 0, 0};

    // Pause is tested before the chooser, so a paused running level takes no other input. The
    // resume box is measured from PAUSE_BODY, the same text the dialog is drawn with.
    if (board->paused && running) {
        if (!f.click()) return;
        const auto resume = one_button_rect(f.menu_fonts, f.images, PAUSE_BODY);
        // Without its button the dialog resumes on a click anywhere.
        if (!resume || f.in(*resume)) out.push_back(dismiss);
        return;
    }
    if (chooser_closed && running) {
        // The options button covers part of the board. Returning here, click or not, keeps a left
        // or right press on it from also being queued as a board press.
        if (f.in(OPTIONS_BUTTON_RECT)) {
            if (f.click()) f.queues.overlay_events.push_back(OverlayEvent::OpenOptions);
            return;
        }
        // Play reacts to the press edge and not to the release. Both buttons can go down in one
        // frame, and the left press is then queued first.
        if (left.pressed) out.push_back({InputTag::Press, 0, f.x(), f.y()});
        if (right.pressed) out.push_back({InputTag::AltPress, 0, f.x(), f.y()});
        return;
    }
    if (chooser_closed) {
        // The board's message dialog.
        if (!f.click()) return;
        const auto& button = f.fonts.board_dialog_button;
        if (!button || f.in(*button)) out.push_back(dismiss);
        return;
    }
    // The pet-transform chooser takes either button.
    if (left.pressed || right.pressed) out.push_back({InputTag::Press, 0, f.x(), f.y()});
    // Press is queued before Release, so a quick click that starts and ends within one frame still
    // arrives in its natural order.
    if (left.released || right.released) out.push_back({InputTag::Release, 0, f.x(), f.y()});
}

}  // namespace

void collect_input(const WindowState* window, const finwhirl::GameFlow& flow, const FontSet& fonts,
                   const MenuFonts& menu_fonts, const ImageBank& images, Cursor& cursor,
                   finwhirl::FlowEvents& queues, std::optional<int32_t>& last_hovered_pet) {
    // Without a window the cursor, the queues and the recorded slot all keep their values.
    if (!window) return;

    // Positions count from the frame's top left corner, which lies inside
    // the window when the window's shape differs from the frame's.
    const auto& pointer = window->cursor;
    // The bounds are those of the window, not of the frame, so a pointer beside the frame still
    // counts as inside. With frame_x 160 and scale 2, a pointer at 500 gives 170 and one at 100
    // gives -30.
    if (pointer && pointer->x >= 0.0 && pointer->x < window->width && pointer->y >= 0.0 &&
        pointer->y < window->height) {
        cursor.inside = 1;
        cursor.x = game_pixel(pointer->x - window->frame_x, window->scale_factor);
        cursor.y = game_pixel(pointer->y - window->frame_y, window->scale_factor);
    } else {
        // The coordinates keep their last values, so readers of the cursor must check inside
        // before using them.
        cursor.inside = 0;
    }
    cursor.left_held = window->left.held;

    // A slot recorded on an earlier visit of the pet selection would hide the
    // first hover of the next visit, whose record starts with none.
    if (flow.mode != FlowMode::PetSelect) last_hovered_pet.reset();

    // No events are queued while the pointer is outside, but inside and left_held are up to date
    // by now, which is why this return comes after them.
    if (cursor.inside == 0) return;

    InputFrame f{*window, flow, fonts, menu_fonts, images, cursor, queues, last_hovered_pet};
    // Three switches set the precedence. Title and preview end finish here without looking at the
    // overlay; for the other modes an open overlay takes the input before the screen beneath it
    // does.
    switch (flow.mode) {
        case FlowMode::Title:
            on_title(f);
            return;
        case FlowMode::PreviewEnd:
            if (f.click()) queues.title_events.push_back(TitleEvent::LeavePreviewEnd);
            return;
        case FlowMode::Playing:
        case FlowMode::LevelComplete:
        case FlowMode::PetSelect:
            break;
    }
    switch (flow.overlay) {
        case finwhirl::Overlay::LeaveGame:
            on_leave_dialog(f);
            return;
        case finwhirl::Overlay::Options:
            on_options_dialog(f);
            return;
        case finwhirl::Overlay::Hidden:
            break;
    }
    switch (flow.mode) {
        case FlowMode::LevelComplete:
            on_level_complete(f);
            return;
        case FlowMode::PetSelect:
            on_pet_select(f);
            return;
        case FlowMode::Playing:
            on_board(f);
            return;
        default:
            return;
    }
}

}  // namespace finwhirl::app
