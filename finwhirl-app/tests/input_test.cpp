/*
 * Tests how collect_input turns the state of a window into a cursor and queued flow events. A Rig
 * owns what the call reads and writes. Its frame() empties the queues, runs the call and returns
 * what was queued, while flow, cursor and hovered pet stay in the Rig, so tests of several frames
 * can follow a held button or a hover from one call to the next. Single-frame cases get a fresh
 * Rig from run_cases; sequences share one through run_steps. Expected and actual values are
 * compared as whole FlowEvents, so an event on the wrong queue fails a case as surely as a missing
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "finwhirl/board.hpp"
#include "finwhirl/profile.hpp"
#include "finwhirl_app/platform/engine.hpp"
#include "finwhirl_app/screens/input.hpp"
#include "finwhirl_app/screens/menus.hpp"
#include "finwhirl_app/render/text.hpp"
#include "text_fixtures.hpp"

namespace finwhirl {

// Readable queues in failure messages.
void PrintTo(const FlowEvents& e, std::ostream* os) {
    *os << "{input:";
    // GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in the
    // namespace of FlowEvents and not in the unnamed one below. Enum values are printed as
    // numbers. The second member of an input event, 0 in the helpers below, is not printed.
    for (const InputEvent& i : e.input_events)
        *os << " " << static_cast<int>(i.tag) << "(" << i.x << "," << i.y << ")";
    *os << " | level_complete:";
    for (auto v : e.level_complete_events) *os << " " << static_cast<int>(v);
    *os << " | pet_select:";
    // A slot is printed for every kind, so Continue or Yes show the 0 that pet() gives them.
    for (const PetSelectEvent& p : e.pet_select_events)
        *os << " (" << static_cast<int>(p.kind) << "," << p.slot << ")";
    *os << " | title:";
    for (auto v : e.title_events) *os << " " << static_cast<int>(v);
    *os << " | overlay:";
    for (auto v : e.overlay_events) *os << " " << static_cast<int>(v);
    *os << "}";
}

}  // namespace finwhirl

namespace {

using finwhirl::Board;
using finwhirl::FlowEvents;
using finwhirl::FlowMode;
using finwhirl::InputEvent;
using finwhirl::InputTag;
using finwhirl::LevelCompleteEvent;
using finwhirl::LevelState;
using finwhirl::Overlay;
using finwhirl::OverlayEvent;
using finwhirl::PetSelectEvent;
using finwhirl::PetSelectKind;
using finwhirl::PetSelectState;
using finwhirl::TitleEvent;
using finwhirl::app::ButtonEdges;
using finwhirl::app::Cursor;
using finwhirl::app::PointerPosition;
using finwhirl::app::WindowState;
using vexo::Rect;

// The largest pixel coordinate, which an infinite quotient saturates to in the zero-scale case.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Left or right button edges of one frame.
constexpr ButtonEdges kUp{};
// The members are the press edge, the release edge and whether the button is down at the end of
// the frame. A press therefore sets the first and the last.
constexpr ButtonEdges kPress{true, false, true};
constexpr ButtonEdges kHeld{false, false, true};
// The button is already up in the frame that reports the release, so code that looks at held sees
// false together with the edge.
constexpr ButtonEdges kRelease{false, true, false};
constexpr ButtonEdges kTap{true, true, false};  // pressed and released within the frame

// A 640 x 480 window at scale 1 with the pointer over game pixel (x, y).
WindowState window_at(int32_t x, int32_t y, ButtonEdges left = kUp, ButtonEdges right = kUp) {
    // Size and scale keep the defaults of WindowState. The coordinates in the case tables depend
    // on these being 640, 480 and 1.
    WindowState w;
    // Half a pixel puts the pointer in the middle of the pixel, so that dropping the fraction
    // gives the same pixel back: 300 becomes 300.5 and then 300 again.
    w.cursor = PointerPosition{x + 0.5, y + 0.5};
    w.left = left;
    w.right = right;
    return w;
}

// These build the events as the queue should hold them, with the position in game pixels. Both
// buttons can lead to a Press: the chooser cases expect one for the right button too.
InputEvent press(int32_t x, int32_t y) { return {InputTag::Press, 0, x, y}; }
InputEvent alt_press(int32_t x, int32_t y) { return {InputTag::AltPress, 0, x, y}; }
InputEvent release(int32_t x, int32_t y) { return {InputTag::Release, 0, x, y}; }
// A dismissal carries no position: a click at (179, 283) on the resume button is expected as (0,
// 0).
const InputEvent kDismiss{InputTag::Dismiss, 0, 0, 0};

// The queues holding only the given events.
FlowEvents titles(std::vector<TitleEvent> e) {
    // The other queues stay empty, and the comparison covers them, so titles({Quit}) also demands
    // that no input, overlay or pet event was queued.
    FlowEvents q;
    q.title_events = std::move(e);
    return q;
}
FlowEvents overlays(std::vector<OverlayEvent> e) {
    FlowEvents q;
    q.overlay_events = std::move(e);
    return q;
}
FlowEvents inputs(std::vector<InputEvent> e) {
    FlowEvents q;
    q.input_events = std::move(e);
    return q;
}
FlowEvents level_complete(std::vector<LevelCompleteEvent> e) {
    FlowEvents q;
    q.level_complete_events = std::move(e);
    return q;
}
FlowEvents pet_events(std::vector<PetSelectEvent> e) {
    FlowEvents q;
    q.pet_select_events = std::move(e);
    return q;
}

// Everything that collect_input reads and writes, with the generated menu
// fonts and pictures (the dialogs then stand at their least height, 210).
struct Rig {
    finwhirl::GameFlow flow;
    finwhirl::app::FontSet fonts;
    finwhirl::app::MenuFonts menu_fonts = text_fixtures::menu_fonts();
    finwhirl::app::ImageBank images = text_fixtures::menu_bank();
    Cursor cursor;
    FlowEvents queues;
    // Carries the hover from frame to frame. Comparing it with the slot now under the pointer is
    // what yields Enter and Leave, so a test that follows a hover must keep the same Rig.
    std::optional<int32_t> last_hovered_pet;

    // One frame; gives the events it queued.
    FlowEvents frame(const WindowState& window) {
        // Starting empty keeps events of an earlier frame out of the result. Nothing else is reset
        // here.
        queues = {};
        finwhirl::app::collect_input(&window, flow, fonts, menu_fonts, images, cursor, queues,
                                     last_hovered_pet);
        return queues;
    }

    // Sets the mode and the screen record together, since the two have to agree. The chooser cases
    // pass 0 or 1 for the chooser; the default 2 gives a board whose presses go to the tank.
    Board& playing(bool paused = false, LevelState state = LevelState::Running, uint8_t chooser = 2) {
        flow.mode = FlowMode::Playing;
        Board board;
        board.paused = paused;
        board.level_state = state;
        board.chooser_state = chooser;
        flow.screen = board;
        // The reference points into the variant, so it must not be used after flow.screen has been
        // given another screen.
        return std::get<Board>(flow.screen);
    }

    // Installs a new record but leaves last_hovered_pet alone, so a hover wrongly kept from an
    // earlier visit would show up as a missing Enter.
    PetSelectState& pet_select(bool confirm_open = false) {
        flow.mode = FlowMode::PetSelect;
        PetSelectState s;
        s.confirm_open = confirm_open;
        flow.screen = s;
        return std::get<PetSelectState>(flow.screen);
    }

    // Without this picture the leave dialog has no button rectangles, and a click at (5, 5) then
    // counts as CANCEL.
    void without_dialog_picture() { images.image_map.erase("IMAGE_DIALOG"); }
};

// ---------------------------------------------------------------------------
// The cursor

TEST(CollectInputCursor, PointerBecomesGamePixels) {
    // The pointer is divided by the scale and the fraction dropped: 1279.9 / 2 is 639.95 and gives
    // 639, and 719 / 1.5 is 479.33 and gives 479. The window's far edge is already outside, so
    // 1280.0 in a window 1280 wide expects inside 0.
    const struct {
        std::optional<PointerPosition> pointer;
        uint32_t width, height;
        double scale;
        int32_t inside, x, y;
    } cases[] = {
        {PointerPosition{100.7, 50.2}, 640, 480, 1.0, 1, 100, 50},
        {PointerPosition{0.0, 0.0}, 640, 480, 1.0, 1, 0, 0},
        {PointerPosition{1279.9, 959.9}, 1280, 960, 2.0, 1, 639, 479},
        {PointerPosition{1280.0, 0.0}, 1280, 960, 2.0, 0, 0, 0},
        {PointerPosition{5.0, 960.0}, 1280, 960, 2.0, 0, 0, 0},
        {PointerPosition{-0.1, 5.0}, 640, 480, 1.0, 0, 0, 0},
        {std::nullopt, 640, 480, 1.0, 0, 0, 0},
        // The coordinate becomes a 32-bit float before the division:
        // 639.99999999 rounds to 640, and 599.9999771 to 600, which gives
        // 400 at scale 1.5 where a division of doubles would give 399.
        {PointerPosition{639.99999999, 0.0}, 641, 480, 1.0, 1, 640, 0},
        {PointerPosition{599.9999771, 0.0}, 960, 720, 1.5, 1, 400, 0},
        {PointerPosition{960.0, 720.0}, 960, 720, 1.5, 0, 0, 0},
        {PointerPosition{959.0, 719.0}, 960, 720, 1.5, 1, 639, 479},
        // A zero factor: infinity saturates, 0 / 0 (NaN) gives 0.
        {PointerPosition{5.0, 0.0}, 640, 480, 0.0, 1, kMax, 0},
    };
    for (const auto& c : cases) {
        Rig rig;
        WindowState w;
        w.cursor = c.pointer;
        w.width = c.width;
        w.height = c.height;
        w.scale_factor = c.scale;
        rig.frame(w);
        EXPECT_EQ(rig.cursor.inside, c.inside) << (c.pointer ? c.pointer->x : -1);
        // The coordinates are compared for a pointer inside the window; in the other rows x and y
        // are fillers. The row without a pointer expects 0 here, so the optional is not
        // dereferenced while empty.
        if (c.inside == 1) {
            EXPECT_EQ(rig.cursor.x, c.x) << c.pointer->x;
            EXPECT_EQ(rig.cursor.y, c.y) << c.pointer->y;
        }
    }
}

// A window resized to any size shows the whole frame, centred: a point of
// the frame is the same game pixel in every window, and the title menu's
// "Start Adventure" (465, 81) takes the click.
TEST(CollectInputCursor, EveryWindowSizeMapsTheShownFrame) {
    // The scale is the smaller of width / 640 and height / 480, and half of the space left over
    // lies before the frame. For 1000 x 600 that is 1.25 with 100 to the left: (681.875 - 100) /
    // 1.25 is 465.5, pixel 465, and 101.875 / 1.25 is 81.5, pixel 81.
    const struct {
        uint32_t width, height;
        PointerPosition pointer;  // physical
        int32_t x, y;
    } cases[] = {
        {640, 480, {465.5, 81.5}, 465, 81},
        {1280, 960, {931.0, 163.0}, 465, 81},    // twice the size
        {320, 240, {232.75, 40.75}, 465, 81},    // half the size
        {1280, 480, {785.5, 81.5}, 465, 81},     // wider: bars left and right, 320 each
        {640, 720, {465.5, 201.5}, 465, 81},     // taller: bars above and below, 120 each
        {1000, 600, {681.875, 101.875}, 465, 81},  // scale 1.25, bars of 100 left and right
        {1280, 480, {10.0, 5.0}, -310, 5},       // over a bar: left of the frame
    };
    for (const auto& c : cases) {
        Rig rig;
        WindowState w;
        // The size goes in as a resize event, unlike in the test above, which writes the fields
        // directly. Scale and bars thus come from the code that handles a real resize.
        apply_window_event(w, finwhirl::app::window_event::Resized{c.width, c.height});
        w.cursor = c.pointer;
        w.left = kTap;
        const FlowEvents queued = rig.frame(w);
        const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(rig.cursor.inside, 1) << where;
        EXPECT_EQ(rig.cursor.x, c.x) << where;
        EXPECT_EQ(rig.cursor.y, c.y) << where;
        // Over a bar the pointer still counts as inside the window, but its x is 10 - 320 = -310,
        // where no button lies, so the click must queue nothing.
        const bool on_start = c.x == 465;
        EXPECT_EQ(queued.title_events.size(), on_start ? 1u : 0u) << where;
    }
}

TEST(CollectInputCursor, NoWindowChangesNothingAndOutsideQueuesNothing) {
    Rig rig;
    // Each member starts at a value other than zero, so that a reset of one of them would be
    // noticed.
    rig.cursor = Cursor{1, 7, 8, true, true};
    FlowEvents queues;
    // Called directly because frame() takes a reference and cannot pass a null window.
    finwhirl::app::collect_input(nullptr, rig.flow, rig.fonts, rig.menu_fonts, rig.images, rig.cursor,
                                 queues, rig.last_hovered_pet);
    EXPECT_EQ(rig.cursor, (Cursor{1, 7, 8, true, true}));

    // Outside the window: the held flag follows the button, nothing is
    // queued on any screen, hurry and the hovered pet keep their values.
    WindowState outside;
    // No pointer position is set. Both buttons have an edge, so a screen that looked at the
    // buttons before the pointer would queue something.
    outside.left = kRelease;
    outside.right = kPress;
    for (FlowMode mode : {FlowMode::Title, FlowMode::PreviewEnd, FlowMode::Playing,
                          FlowMode::LevelComplete, FlowMode::PetSelect}) {
        Rig r;
        r.flow.mode = mode;
        if (mode == FlowMode::Playing) r.playing();
        if (mode == FlowMode::PetSelect) r.pet_select();
        r.cursor.hurry = true;
        r.last_hovered_pet = 3;
        // The title pass has the button held and the others do not, so both values of left_held
        // are seen to follow the window. The release edge stays set in either case.
        outside.left.held = mode == FlowMode::Title;
        EXPECT_EQ(r.frame(outside), FlowEvents{});
        EXPECT_EQ(r.cursor.inside, 0);
        EXPECT_EQ(r.cursor.left_held, mode == FlowMode::Title);
        EXPECT_TRUE(r.cursor.hurry);
        // Checked on the pet selection alone, because other screens forget the hovered pet even
        // while the pointer is outside; the last test of this file relies on that.
        if (mode == FlowMode::PetSelect) {
            EXPECT_EQ(r.last_hovered_pet, 3);
        }
    }
}

// ---------------------------------------------------------------------------
// Events by screen

// One frame on a screen set up by `setup`, with the pointer at (x, y).
struct EventCase {
    const char* name;
    // Runs on a new Rig before its single frame, and may change the flow, the fonts and the
    // pictures.
    std::function<void(Rig&)> setup;
    int32_t x, y;
    ButtonEdges left, right;
    FlowEvents expected;
};

// A Rig of its own for each case keeps held buttons and hovers from leaking into the next one, so
// cases can be added or reordered freely. EXPECT lets the remaining cases run after a failure.
void run_cases(const std::vector<EventCase>& cases) {
    for (const EventCase& c : cases) {
        Rig rig;
        c.setup(rig);
        EXPECT_EQ(rig.frame(window_at(c.x, c.y, c.left, c.right)), c.expected) << c.name;
    }
}

// A click here is the release edge of the left button: pressing at (400, 80) queues nothing,
// releasing there queues StartAdventure. Options, Help and Time Trial have points in the table to
// show that they queue nothing.
TEST(CollectInputEvents, TitleAndPreviewEnd) {
    // Nothing to set up, since a new GameFlow already stands on the title screen.
    const auto title = [](Rig&) {};
    const auto quit = [](Rig& r) { r.flow.quit_dialog = true; };
    const auto quit_bare = [](Rig& r) {
        r.flow.quit_dialog = true;
        // Taking away the body font leaves the dialog without button rectangles.
        r.menu_fonts.body_font.reset();
    };
    const auto preview = [](Rig& r) { r.flow.mode = FlowMode::PreviewEnd; };
    // The dialog's buttons reach down to row 315: CANCEL answers at (454, 315), while (200, 316)
    // under QUIT does not. The open dialog also hides the menu, so (400, 80) no longer starts the
    // adventure.
    run_cases({
        {"press on Start Adventure", title, 400, 80, kPress, kUp, {}},
        {"click on Start Adventure", title, 400, 80, kRelease, kUp, titles({TitleEvent::StartAdventure})},
        {"right click on Start Adventure", title, 400, 80, kUp, kRelease, {}},
        {"click on Quit", title, 550, 420, kRelease, kUp, titles({TitleEvent::Quit})},
        {"click on Options", title, 350, 420, kRelease, kUp, {}},
        {"click on Help", title, 450, 420, kRelease, kUp, {}},
        {"click on Time Trial", title, 400, 160, kRelease, kUp, {}},
        {"click on nothing", title, 100, 100, kRelease, kUp, {}},
        {"quit dialog: QUIT", quit, 179, 283, kRelease, kUp, titles({TitleEvent::QuitConfirmed})},
        {"quit dialog: CANCEL", quit, 454, 315, kRelease, kUp, titles({TitleEvent::QuitCancelled})},
        {"quit dialog: between the buttons", quit, 315, 290, kRelease, kUp, {}},
        {"quit dialog: below QUIT", quit, 200, 316, kRelease, kUp, {}},
        {"quit dialog: Start Adventure is covered", quit, 400, 80, kRelease, kUp, {}},
        {"quit dialog: a press", quit, 200, 290, kPress, kUp, {}},
        // Without its button rectangles the dialog cancels on any click.
        {"quit dialog without buttons", quit_bare, 10, 10, kRelease, kUp, titles({TitleEvent::QuitCancelled})},
        {"preview end: click", preview, 5, 470, kRelease, kUp, titles({TitleEvent::LeavePreviewEnd})},
        {"preview end: press", preview, 5, 470, kPress, kUp, {}},
    });
}

// An open overlay takes the input before the screen under it. The press at (300, 200) would be a
// Press on a running board, yet it must queue nothing here.
TEST(CollectInputEvents, InGameDialogsComeFirst) {
    const auto with = [](FlowMode mode, Overlay overlay, bool bare = false) {
        // Captures by value, because the parameters of the outer lambda are gone by the time
        // run_cases calls the setup.
        return [=](Rig& r) {
            if (mode == FlowMode::Playing) r.playing();
            if (mode == FlowMode::PetSelect) r.pet_select();
            // Needed for the level-complete screen, which has no helper; for the other two it
            // repeats what their helpers have set.
            r.flow.mode = mode;
            r.flow.overlay = overlay;
            if (bare) r.without_dialog_picture();
        };
    };
    const auto leave = with(FlowMode::Playing, Overlay::LeaveGame);
    const auto options = with(FlowMode::Playing, Overlay::Options);
    // The last two rows use input that the screen below would answer: a press at (10, 10) is Hurry
    // on the level-complete screen, and (50, 300) lies in pet slot 3. OK ends at row 351, so 352
    // misses it.
    run_cases({
        {"leave: LEAVE", leave, 312, 315, kRelease, kUp, overlays({OverlayEvent::LeaveGame})},
        {"leave: CANCEL", leave, 321, 283, kRelease, kUp, overlays({OverlayEvent::CancelLeave})},
        {"leave: elsewhere", leave, 100, 100, kRelease, kUp, {}},
        {"leave: press on the tank", leave, 300, 200, kPress, kUp, {}},
        {"leave over the level-complete screen", with(FlowMode::LevelComplete, Overlay::LeaveGame), 200, 290,
         kRelease, kUp, overlays({OverlayEvent::LeaveGame})},
        {"leave over the pet selection", with(FlowMode::PetSelect, Overlay::LeaveGame), 330, 290, kRelease,
         kUp, overlays({OverlayEvent::CancelLeave})},
        {"leave without buttons", with(FlowMode::Playing, Overlay::LeaveGame, true), 5, 5, kRelease, kUp,
         overlays({OverlayEvent::CancelLeave})},
        {"options: Help", options, 200, 260, kRelease, kUp, {}},
        {"options: Back to Main Menu", options, 200, 285, kRelease, kUp, overlays({OverlayEvent::BackToMenu})},
        {"options: OK", options, 454, 351, kRelease, kUp, overlays({OverlayEvent::Ok})},
        {"options: below OK", options, 200, 352, kRelease, kUp, {}},
        {"options: press on OK", options, 200, 330, kPress, kUp, {}},
        {"options over the level-complete screen: hurry does not count", with(FlowMode::LevelComplete, Overlay::Options),
         10, 10, kPress, kUp, {}},
        {"options over the pet selection: no hover", with(FlowMode::PetSelect, Overlay::Options), 50, 300, kUp, kUp, {}},
    });
}

// The tank answers to press edges and the options button to a left release. A press on that button
// must therefore queue nothing at all, or the click that opens the options would also act on the
// tank.
TEST(CollectInputEvents, Board) {
    const auto running = [](Rig& r) { r.playing(); };
    const auto paused = [](Rig& r) { r.playing(true); };
    const auto paused_bare = [](Rig& r) {
        r.playing(true);
        // Removes the resume button, after which a click at any point, here (5, 5), has to resume;
        // otherwise the pause could not be ended by mouse.
        r.menu_fonts.title_font.reset();
    };
    const auto message = [](Rig& r) {
        r.playing(false, LevelState::GameOver);
        // The button rectangle is stored by hand. It covers x 250 to 349, so the click at (350,
        // 300) is the first column beside it.
        r.fonts.board_dialog_button = Rect{250, 300, 100, 30};
    };
    const auto paused_message = [](Rig& r) {
        r.playing(true, LevelState::FirstDanger);
        r.fonts.board_dialog_button = Rect{250, 300, 100, 30};
    };
    const auto message_bare = [](Rig& r) { r.playing(false, LevelState::OutOfMoney); };
    const auto chooser = [](Rig& r) { r.playing(false, LevelState::Running, 0); };
    // The level has stopped, but the chooser still gets its release: it comes before the message,
    // while the pause dialog comes before the chooser.
    const auto chooser_stopped = [](Rig& r) { r.playing(false, LevelState::GameOver, 1); };
    const auto chooser_paused = [](Rig& r) { r.playing(true, LevelState::Running, 0); };
    // On the chooser both buttons act as one, so two presses in a frame give a single Press. A tap
    // gives the Press first and then the Release. Beside it, x 524 belongs to the tank and x 525
    // to the options button.
    run_cases({
        {"left press", running, 300, 200, kPress, kUp, inputs({press(300, 200)})},
        {"right press", running, 300, 200, kUp, kPress, inputs({alt_press(300, 200)})},
        {"both presses", running, 1, 479, kPress, kPress, inputs({press(1, 479), alt_press(1, 479)})},
        {"press and release in one frame", running, 300, 200, kTap, kTap,
         inputs({press(300, 200), alt_press(300, 200)})},
        {"release", running, 300, 200, kRelease, kRelease, {}},
        {"held", running, 300, 200, kHeld, kHeld, {}},
        {"options button: press", running, 525, 3, kPress, kPress, {}},
        {"options button: click", running, 625, 31, kRelease, kUp, overlays({OverlayEvent::OpenOptions})},
        {"options button: right click", running, 600, 20, kUp, kRelease, {}},
        {"beside the options button", running, 524, 3, kPress, kUp, inputs({press(524, 3)})},
        {"paused: click on resume", paused, 179, 283, kRelease, kUp, inputs({kDismiss})},
        {"paused: click beside resume", paused, 455, 283, kRelease, kUp, {}},
        {"paused: press on resume", paused, 200, 290, kPress, kPress, {}},
        {"paused: click on the options button", paused, 530, 10, kRelease, kUp, {}},
        {"paused without a resume button", paused_bare, 5, 5, kRelease, kUp, inputs({kDismiss})},
        {"message: click on its button", message, 250, 300, kRelease, kUp, inputs({kDismiss})},
        {"message: click beside it", message, 350, 300, kRelease, kUp, {}},
        {"message: press on the tank", message, 300, 200, kPress, kPress, {}},
        {"message: the options button does not open", message, 530, 10, kRelease, kUp, {}},
        {"paused message: click on its button", paused_message, 260, 310, kRelease, kUp, inputs({kDismiss})},
        {"message without a button: click anywhere", message_bare, 5, 5, kRelease, kUp, inputs({kDismiss})},
        {"message without a button: right click", message_bare, 5, 5, kUp, kRelease, {}},
        {"chooser: right press", chooser, 100, 100, kUp, kPress, inputs({press(100, 100)})},
        {"chooser: both presses make one", chooser, 100, 100, kPress, kPress, inputs({press(100, 100)})},
        {"chooser: right release", chooser, 100, 100, kUp, kRelease, inputs({release(100, 100)})},
        {"chooser: tap", chooser, 100, 100, kTap, kUp, inputs({press(100, 100), release(100, 100)})},
        {"chooser: over the options button", chooser, 530, 10, kTap, kUp,
         inputs({press(530, 10), release(530, 10)})},
        {"chooser while the level stopped", chooser_stopped, 7, 8, kRelease, kRelease, inputs({release(7, 8)})},
        {"chooser under the pause dialog", chooser_paused, 5, 5, kPress, kUp, {}},
    });
}

// ---------------------------------------------------------------------------
// Screens followed over several frames

struct Step {
    int32_t x, y;
    // The right button stays up in these sequences.
    ButtonEdges left;
    FlowEvents expected;
};

// Plays the steps on the caller's Rig, so each frame sees the state left by the one before. Frames
// are counted from 0 in the failure message.
void run_steps(Rig& rig, const std::vector<Step>& steps, const char* name) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(rig.frame(window_at(s.x, s.y, s.left)), s.expected) << name << ", frame " << i;
    }
}

// Hurry starts with a press outside the continue button and is queued again in each frame while
// the button is held, even when the pointer moves onto the button. Continue comes from a release
// on the button, wherever the press was.
TEST(CollectInputFrames, LevelCompleteHurryAndContinue) {
    const FlowEvents hurry = level_complete({LevelCompleteEvent::Hurry});
    const FlowEvents go = level_complete({LevelCompleteEvent::Continue});
    // The probed button includes (186, 445) and (449, 473), but not column 185 or row 474. A tap
    // outside must still give one Hurry, although the button is up again by the end of that frame.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"held after a press outside", {{10, 10, kPress, hurry}, {300, 450, kHeld, hurry}, {10, 10, kHeld, hurry},
                                         {10, 10, kRelease, {}}, {10, 10, kUp, {}}}},
        {"press and release on the button", {{186, 445, kPress, {}}, {449, 473, kRelease, go}}},
        {"press outside, release on the button", {{185, 445, kPress, hurry}, {300, 460, kRelease, go}}},
        {"press on the button, release outside", {{300, 460, kPress, {}}, {300, 474, kRelease, {}}}},
        {"tap outside", {{10, 10, kTap, hurry}, {10, 10, kUp, {}}}},
        {"tap on the button", {{300, 460, kTap, go}}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.flow.mode = FlowMode::LevelComplete;
        run_steps(rig, c.steps, c.name);
        // The sequences end with the button up, so a flag still set here would hurry the next
        // screen of this kind without a press.
        EXPECT_FALSE(rig.cursor.hurry) << c.name;
    }

    // hurry keeps its value on other screens.
    Rig rig;
    // The press sets the flag, then the mode changes. The title frame has the button up, which
    // would clear the flag on the level-complete screen, but leaves it set there.
    rig.flow.mode = FlowMode::LevelComplete;
    rig.frame(window_at(10, 10, kPress));
    rig.flow.mode = FlowMode::Title;
    rig.frame(window_at(10, 10, kUp));
    EXPECT_TRUE(rig.cursor.hurry);
}

// Kinds that do not concern a slot, such as Continue and Yes, carry slot 0.
PetSelectEvent pet(PetSelectKind kind, int32_t slot = 0) { return {kind, slot}; }

// Points inside pet slots 3, 4 and 5, and outside every slot.
constexpr int32_t kSlot3X = 50, kSlot3Y = 300;
constexpr int32_t kSlot4X = 50, kSlot4Y = 400;
constexpr int32_t kSlot5X = 119, kSlot5Y = 41;

// Hover events mark changes: resting on a slot or moving within it queues nothing after the first
// Enter. Clicks are again release edges.
TEST(CollectInputFrames, PetSelectionHoverAndClicks) {
    using K = PetSelectKind;
    {
        Rig rig;
        rig.pet_select();
        // From slot 3 to slot 4 the Leave must come before the Enter, so that no two slots count
        // as hovered at once. (300, 260) lies on the continue button and (550, 10) on the one for
        // the menu, while (10, 10) hits nothing.
        run_steps(rig,
                  {
                      {kSlot3X, kSlot3Y, kUp, pet_events({pet(K::Enter, 3)})},
                      {kSlot3X + 10, kSlot3Y, kUp, {}},
                      {kSlot4X, kSlot4Y, kUp, pet_events({pet(K::Leave, 3), pet(K::Enter, 4)})},
                      {kSlot4X, kSlot4Y, kRelease, pet_events({pet(K::Toggle, 4)})},
                      {kSlot4X, kSlot4Y, kPress, {}},
                      {300, 260, kUp, pet_events({pet(K::Leave, 4)})},
                      {300, 260, kRelease, pet_events({pet(K::Continue)})},
                      {550, 10, kRelease, pet_events({pet(K::BackToMenu)})},
                      {10, 10, kRelease, {}},
                  },
                  "moving and clicking");
    }
    {
        // A click in the first hovered frame enters, then toggles.
        Rig rig;
        rig.pet_select();
        run_steps(rig, {{kSlot5X, kSlot5Y, kRelease, pet_events({pet(K::Enter, 5), pet(K::Toggle, 5)})}},
                  "first frame");
    }
    {
        // The question opens while a slot is hovered: the slot is left in
        // the next frame, and slots do not react under the question.
        Rig rig;
        rig.pet_select();
        // The buttons are read from this cache, and the canvas can be null because nothing is
        // drawn. YES covers x 200 to 299 and NO x 350 to 449, rows 300 to 329: (449, 329) is the
        // last pixel of NO, and (300, 310) falls between them.
        rig.fonts.yes_no_cache = finwhirl::app::YesNoCanvas{nullptr, Rect{200, 300, 100, 30},
                                                             Rect{350, 300, 100, 30}};
        run_steps(rig, {{kSlot3X, kSlot3Y, kUp, pet_events({pet(K::Enter, 3)})}}, "before");
        // Changed inside the stored record, because pet_select(true) would put a new one in its
        // place, and the case needs the question to open during a visit.
        std::get<PetSelectState>(rig.flow.screen).confirm_open = true;
        run_steps(rig,
                  {
                      {kSlot3X, kSlot3Y, kUp, pet_events({pet(K::Leave, 3)})},
                      {kSlot3X, kSlot3Y, kRelease, {}},
                      {200, 300, kRelease, pet_events({pet(K::Yes)})},
                      {449, 329, kRelease, pet_events({pet(K::No)})},
                      {300, 310, kRelease, {}},
                      {300, 260, kRelease, {}},  // the continue button is covered
                  },
                  "question open");
    }
    {
        // Without the question's stored buttons a click anywhere answers NO.
        Rig rig;
        // The Rig has no stored button rectangles here. A press alone still answers nothing.
        rig.pet_select(true);
        run_steps(rig, {{10, 10, kRelease, pet_events({pet(K::No)})}, {10, 10, kPress, {}}}, "question without buttons");
    }
}

TEST(CollectInputFrames, PetSelectionHoverDoesNotCarryOverToTheNextVisit) {
    using K = PetSelectKind;
    // One Rig serves the three visits, since the remembered pet that must be forgotten lives in
    // it.
    Rig rig;
    rig.pet_select();
    run_steps(rig, {{kSlot3X, kSlot3Y, kUp, pet_events({pet(K::Enter, 3)})}}, "first visit");
    // The player continues; the board is played, the pointer resting where it was.
    rig.playing();
    // This frame on another screen is what clears the remembered pet. Without it, slot 3 would
    // look unchanged on the second visit and its Enter would be missing.
    rig.frame(window_at(kSlot3X, kSlot3Y));
    // A new pet selection, whose record has nothing hovered: the slot under
    // the pointer is entered again.
    rig.pet_select();
    run_steps(rig, {{kSlot3X, kSlot3Y, kUp, pet_events({pet(K::Enter, 3)})}}, "second visit");

    // Forgotten also while the pointer is outside the window meanwhile.
    rig.flow.mode = FlowMode::Title;
    rig.flow.screen = std::monostate{};
    // A default window has no pointer, so the clearing has to happen before collect_input gives up
    // on a pointer outside.
    rig.frame(WindowState{});
    rig.pet_select();
    run_steps(rig, {{kSlot3X, kSlot3Y, kUp, pet_events({pet(K::Enter, 3)})}}, "third visit");
}

}  // namespace
