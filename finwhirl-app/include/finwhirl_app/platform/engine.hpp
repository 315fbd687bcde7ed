#pragma once
// The engine: one window, a clock of fixed steps, two ordered chains of
// systems over the game's world, the mouse and window state of each frame,
// the frame shown on screen and the audio mixer.
//
// Frame order: the window's events are read (mouse, focus, size, close);
// then the fixed-step chain runs once for every whole fixed step that the
// elapsed time allows (a frame counts at most `max_elapsed_ns` of elapsed
// time, the rest is dropped; what is left of a step is carried over); then
// the per-frame chain runs once; then the engine's audio upkeep and drawing;
// then the loop waits for the display's next frame. The systems of both
// chains run one after another on the calling thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "finwhirl_app/platform/audio.hpp"
#include "vexo/image.hpp"
#include "vexo/result.hpp"

namespace finwhirl::app {

inline constexpr uint32_t kLogicalWidth = 640;
inline constexpr uint32_t kLogicalHeight = 480;
// One frame: 640 x 480 pixels of R, G, B, A bytes, rows from the top.
inline constexpr std::size_t kFrameBytes = std::size_t{kLogicalWidth} * kLogicalHeight * 4;

struct EngineConfig {
    std::string title = "DuzeVuvivovu";
    uint64_t fixed_step_ns = 28'000'000;
    uint64_t max_elapsed_ns = 250'000'000;
};

// Opening the window failed: which step, and the platform's own words.
struct EngineError {
    enum class Kind : uint8_t { Video, Window, Renderer, Texture };
    Kind kind = Kind::Video;
    std::string detail;
};

enum class MouseButton : uint8_t { Left, Right };

// A button in one frame: `pressed` when it went down since the last frame,
// `released` when it went up, `held` when it is down now. A press and a
// release inside one frame are both kept.
struct ButtonEdges {
    bool pressed = false;
    bool released = false;
    bool held = false;
};

// The pointer in physical window coordinates.
struct PointerPosition {
    double x = 0.0;
    double y = 0.0;
};

// What the window reported, as one list per frame.
namespace window_event {
struct PointerMoved { double x, y; };
struct PointerLeft {};
struct ButtonDown { MouseButton button; };
struct ButtonUp { MouseButton button; };
struct FocusGained {};
struct FocusLost {};
struct Resized { uint32_t width, height; };  // physical size
struct Exposed {};                           // the window's picture was lost
struct CloseRequested {};                    // window closed, or SIGTERM
}  // namespace window_event
using WindowEvent = std::variant<window_event::PointerMoved, window_event::PointerLeft,
                                 window_event::ButtonDown, window_event::ButtonUp,
                                 window_event::FocusGained, window_event::FocusLost,
                                 window_event::Resized, window_event::Exposed,
                                 window_event::CloseRequested>;

// Where the frame stands in a window of a physical size: scaled by `scale`
// (the smaller of the two ratios, so that it fits whole) and centred, its top
// left corner at (`x`, `y`) physical pixels; the rest of the window is black.
struct FramePlacement {
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;
};
FramePlacement frame_placement(uint32_t width, uint32_t height);

// The window's state in one frame.
struct WindowState {
    // The pointer while it is over the window (physical coordinates; the
    // game tests them against the physical size itself).
    std::optional<PointerPosition> cursor;
    uint32_t width = kLogicalWidth;   // physical size
    uint32_t height = kLogicalHeight;
    double scale_factor = 1.0;  // physical size / logical size
    // The top left corner of the frame in the window (physical pixels): not
    // 0 when the window's shape differs from the frame's.
    double frame_x = 0.0;
    double frame_y = 0.0;
    bool focused = true;
    // Focus changes of this frame in order: true gained, false lost.
    std::vector<bool> focus_changes;
    ButtonEdges left;
    ButtonEdges right;
    bool close_requested = false;
    // The window was exposed or resized in this frame: what it shows is to
    // be drawn again.
    bool redraw = false;

    const ButtonEdges& button(MouseButton b) const { return b == MouseButton::Left ? left : right; }
};

// Starts a new frame's state: the edges and this frame's lists are cleared;
// position, size, focus and held buttons carry over.
void begin_window_frame(WindowState& state);
// Applies one event to the frame's state.
void apply_window_event(WindowState& state, const WindowEvent& event);

// The display's frame time when it tells none: 60 Hz.
inline constexpr uint64_t kDefaultDisplayFrameNs = 1'000'000'000 / 60;

// What the engine needs from the machine: a monotonic clock and a sleep on
// it, the display's frame time, the window's events, its title, the shown
// frame and the audio output.
class Platform {
public:
    virtual ~Platform() = default;
    virtual uint64_t now_ns() = 0;
    // Returns once `now_ns` has reached `wake_ns` (at once when it has).
    virtual void sleep_until_ns(uint64_t wake_ns) = 0;
    // The display's frame time.
    virtual uint64_t display_frame_ns() = 0;
    // Whether presenting is said to wait for the display's refresh (the
    // engine does not take the platform's word for it, see FramePacer).
    virtual bool present_waits_for_refresh() = 0;
    // Appends the window's events since the last call, in order.
    virtual void poll_events(std::vector<WindowEvent>& out) = 0;
    // While the program cannot run its frames yet (start-up is still
    // loading): sleeps until the window has events or `wake_hold` is called,
    // and keeps the events for the next `poll_events`, so that the window
    // stays responsive; true once the window was asked to close.
    virtual bool hold_events() = 0;
    // Ends the current `hold_events`, or the next one at once when none is
    // waiting. Safe from any thread while the platform lives.
    virtual void wake_hold() = 0;
    virtual void set_title(const std::string& title) = 0;
    // Shows the frame; `changed_frame` holds the new frame's kFrameBytes
    // bytes when it differs from the one shown, and is empty otherwise.
    virtual void present(std::span<const uint8_t> changed_frame) = 0;
    // Starts pulling the mixer; false when there is no audio output.
    virtual bool open_audio(Mixer& mixer) = 0;
    // Stops pulling; once it returns the mixer is no longer used.
    virtual void close_audio() = 0;
};

// The real window through SDL2: a window of 640 x 480 pixels, not resizable
// by the user; the frame is one streaming RGBA texture placed by
// `frame_placement` and scaled with nearest-neighbour sampling. Pointer
// positions are physical window coordinates on every path. Button presses
// made before the first frame is shown are dropped, and so is the release
// of each, whenever it comes (the pointer's position from them still
// counts): nothing was there to click on. SDL's own handling of SIGINT and
// SIGTERM is left out: see `catch_stop_signals`. Window titles are UTF-8:
// under X11 they pass through the C library's character type, which
// `platform::set_up_process` takes from the user's locale. Fails with a
// Video error when no display is reachable and SDL would fall back to a
// video driver that shows nothing ("offscreen", "dummy") without being
// asked to through SDL_VIDEODRIVER.
vexo::Result<std::unique_ptr<Platform>, EngineError> open_sdl_platform(const EngineConfig& config);

// From now on SIGINT and SIGTERM ask the window to close (a close request
// at the next `poll_events` of the SDL window) instead of ending the process
// at once. Only a signal with its default action is caught: one that is
// ignored (or handled otherwise) is left as it is, not even for a moment
// changed. Until then they have their default effect.
void catch_stop_signals();

// Decides how long the loop waits after each frame so that it runs at the
// display's rate. By its own clock, frames start at fixed multiples of the
// display's frame time, so that short delays are caught up without drift (a
// loop that fell more than a frame time behind starts counting again from
// now instead of hurrying). A present that waits for the display's refresh
// paces the loop itself: after it the loop goes on at once and the own clock
// counts from there. The platform's word that presenting waits is checked:
// a present that ends the frame earlier than 97% of the frame time after the
// last one began did not wait, and the loop waits by its own clock instead;
// when half or more of 16 presents in a row did not wait, presenting is no
// longer trusted to pace the loop.
class FramePacer {
public:
    FramePacer(uint64_t frame_ns, bool present_waits);

    // The time to wait for after a frame that ended at `now_ns`; none to go
    // on at once.
    std::optional<uint64_t> after_frame(bool presented, uint64_t now_ns);

    bool trusts_present() const { return trust_present_; }
    uint64_t frame_ns() const { return frame_ns_; }

private:
    static constexpr uint32_t kSamples = 16;

    uint64_t frame_ns_;
    bool trust_present_;
    bool started_ = false;
    uint64_t next_ns_ = 0;  // when the last frame began by the own clock
    uint32_t presents_ = 0;
    uint32_t early_ = 0;
};

// A platform for tests: frames are scripted, nothing is shown or heard.
class FakePlatform : public Platform {
public:
    struct ScriptedFrame {
        uint64_t elapsed_ns = 0;  // time that passes before the frame
        std::vector<WindowEvent> events;
    };

    // Adds a frame to the script; each poll takes one. When the script runs
    // out, a poll reports a close request (so that `run` ends).
    void push_frame(uint64_t elapsed_ns, std::vector<WindowEvent> events = {});

    // What the engine did.
    std::vector<std::string> titles;                // every title set, in order
    std::vector<std::vector<uint8_t>> uploads;      // every changed frame, in order
    std::size_t presents = 0;                       // every time the window was drawn
    std::vector<uint64_t> sleeps;                   // every wake time asked for
    bool audio_open = false;
    bool has_audio = true;                          // false: open_audio fails
    uint64_t frame_ns = kDefaultDisplayFrameNs;
    bool waits_for_refresh = false;
    // Time that each present takes (as a present that waits for the
    // display's refresh would); sleeps take none, the script sets the time.
    uint64_t present_ns = 0;

    // Pulls `frames` stereo frames from the mixer, as the device would.
    std::vector<float> pull_audio(std::size_t frames);

    uint64_t now_ns() override { return clock_ns_; }
    void sleep_until_ns(uint64_t wake_ns) override { sleeps.push_back(wake_ns); }
    uint64_t display_frame_ns() override { return frame_ns; }
    bool present_waits_for_refresh() override { return waits_for_refresh; }
    void poll_events(std::vector<WindowEvent>& out) override;
    bool hold_events() override { return false; }
    void wake_hold() override {}
    void set_title(const std::string& title) override { titles.push_back(title); }
    void present(std::span<const uint8_t> changed_frame) override;
    bool open_audio(Mixer& mixer) override;
    void close_audio() override { audio_open = false; }

private:
    std::deque<ScriptedFrame> script_;
    Mixer* mixer_ = nullptr;
    uint64_t clock_ns_ = 1'000'000'000;
};

class EngineCore;

// The context that every system gets: the window's state, the frame shown
// on screen, the title, the exit request and the audio mixer.
class Frame {
public:
    const WindowState& window() const { return window_; }

    // Replaces the window's title when it differs from the current one.
    void set_title(std::string_view title);
    const std::string& title() const { return title_; }

    // Hands over the frame to show (kFrameBytes bytes). It is uploaded at
    // the end of the frame only when its bytes differ from the frame shown;
    // gives whether they differed. A span of another length is ignored.
    bool show_frame(std::span<const uint8_t> rgba);
    // The same for a composed 640 x 480 image, taken over instead of copied:
    // when it differs from the frame shown, `image` gets the pixels shown
    // until now in exchange (storage to compose the next frame in). An image
    // of another size is ignored.
    bool show_frame(vexo::PixelImage& image);
    // The frame shown (or to be shown at the end of this frame); all zero
    // before the first.
    std::span<const uint8_t> shown_frame() const { return vexo::pixel_bytes(shown_); }

    // Ends the program after the current frame (its remaining fixed steps,
    // its per-frame chain, its audio upkeep and drawing still run).
    void request_exit() { exit_requested_ = true; }
    bool exit_requested() const { return exit_requested_; }

    Mixer& audio() { return *mixer_; }

    // Frames begun so far, counting from 1 in the first frame (0 during the
    // start-up systems).
    uint64_t frame_number() const { return frame_number_; }

    // No fixed step ran and no window event arrived in this frame: whatever
    // depends only on the game's state and the window's is as it was in the
    // frame before.
    bool quiet() const { return quiet_; }

private:
    friend class EngineCore;
    Frame(Platform& platform, Mixer& mixer, std::string title);

    Platform* platform_;
    Mixer* mixer_;
    WindowState window_;
    std::string title_;
    vexo::PixelImage shown_;
    bool frame_dirty_ = false;
    bool exit_requested_ = false;
    bool quiet_ = false;
    uint64_t frame_number_ = 0;
};

// The engine's machinery apart from the systems: time accounting, window
// state, drawing and audio. `Engine` drives it.
class EngineCore {
public:
    EngineCore(Platform& platform, EngineConfig config);
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    Frame& frame() { return frame_; }
    Mixer& audio() { return mixer_; }
    bool audio_open() const { return audio_open_; }

    // Reads the window's events and the clock; gives the number of fixed
    // steps that this frame runs.
    uint32_t begin_frame();
    // Audio upkeep, drawing and the wait for the display's next frame; false
    // when the program is to end now (then without waiting).
    bool end_frame();
    // Closes the audio output and drops every player (their sources are
    // destroyed here, on the calling thread).
    void shut_down_audio();

private:
    Platform& platform_;
    EngineConfig config_;
    Mixer mixer_;  // declared before frame_, which points to it
    Frame frame_;
    std::vector<WindowEvent> events_;
    FramePacer pacer_;
    bool audio_open_ = false;
    bool started_ = false;
    // The window does not show the frame: the first one, or its picture was
    // lost since the last present.
    bool must_present_ = true;
    uint64_t last_ns_ = 0;
    uint64_t carried_ns_ = 0;
};

// The engine over a world of type World: systems are functions of the world
// and the frame, run in the order in which they were added.
template <class World>
class Engine {
public:
    using System = std::function<void(World&, Frame&)>;

    explicit Engine(Platform& platform, EngineConfig config = {}) : core_(platform, std::move(config)) {}

    // Runs once, before the first frame reads the window.
    void add_startup_system(System system) { startup_.push_back(std::move(system)); }
    void add_fixed_system(System system) { fixed_.push_back(std::move(system)); }
    void add_frame_system(System system) { per_frame_.push_back(std::move(system)); }

    // One frame; false when the program is to end after it.
    bool run_frame(World& world) {
        if (!started_) {
            started_ = true;
            for (System& s : startup_) s(world, core_.frame());
        }
        uint32_t steps = core_.begin_frame();
        for (uint32_t i = 0; i < steps; ++i) {
            for (System& s : fixed_) s(world, core_.frame());
        }
        for (System& s : per_frame_) s(world, core_.frame());
        return core_.end_frame();
    }

    // Frames until an exit request or a close of the window; then the audio
    // output is closed and every player dropped, so that nothing the world
    // owns is used by the audio thread any more.
    void run(World& world) {
        while (run_frame(world)) {
        }
        core_.shut_down_audio();
    }

    Frame& frame() { return core_.frame(); }
    Mixer& audio() { return core_.audio(); }
    EngineCore& core() { return core_; }

private:
    EngineCore core_;
    std::vector<System> startup_;
    std::vector<System> fixed_;
    std::vector<System> per_frame_;
    bool started_ = false;
};

}  // namespace finwhirl::app
