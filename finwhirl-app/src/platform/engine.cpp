// The SDL engine: the window, the fixed-step clock, the chains of systems and the shown frame.
#include "finwhirl_app/platform/engine.hpp"

#include "finwhirl_app/platform/os.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace finwhirl::app {

// ---------------------------------------------------------------- window state

void begin_window_frame(WindowState& state) {
    state.left.pressed = state.left.released = false;
    state.right.pressed = state.right.released = false;
    state.focus_changes.clear();
    state.close_requested = false;
    state.redraw = false;
}

FramePlacement frame_placement(uint32_t width, uint32_t height) {
    FramePlacement p;
    p.scale = std::min(static_cast<double>(width) / kLogicalWidth, static_cast<double>(height) / kLogicalHeight);
    p.x = (static_cast<double>(width) - kLogicalWidth * p.scale) / 2.0;
    p.y = (static_cast<double>(height) - kLogicalHeight * p.scale) / 2.0;
    return p;
}

namespace {

ButtonEdges& button_of(WindowState& state, MouseButton b) {
    return b == MouseButton::Left ? state.left : state.right;
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

void apply_window_event(WindowState& state, const WindowEvent& event) {
    using namespace window_event;
    std::visit(Overloaded{
                   [&](const PointerMoved& e) { state.cursor = PointerPosition{e.x, e.y}; },
                   [&](const PointerLeft&) { state.cursor.reset(); },
                   [&](const ButtonDown& e) {
                       ButtonEdges& b = button_of(state, e.button);
                       b.pressed = true;
                       b.held = true;
                   },
                   [&](const ButtonUp& e) {
                       ButtonEdges& b = button_of(state, e.button);
                       b.released = true;
                       b.held = false;
                   },
                   [&](const FocusGained&) {
                       state.focused = true;
                       state.focus_changes.push_back(true);
                   },
                   [&](const FocusLost&) {
                       state.focused = false;
                       state.focus_changes.push_back(false);
                   },
                   [&](const Resized& e) {
                       state.width = e.width;
                       state.height = e.height;
                       const FramePlacement p = frame_placement(e.width, e.height);
                       state.scale_factor = p.scale;
                       state.frame_x = p.x;
                       state.frame_y = p.y;
                       state.redraw = true;
                   },
                   [&](const Exposed&) { state.redraw = true; },
                   [&](const CloseRequested&) { state.close_requested = true; },
               },
               event);
}

// ---------------------------------------------------------------- fake platform

void FakePlatform::push_frame(uint64_t elapsed_ns, std::vector<WindowEvent> events) {
    script_.push_back(ScriptedFrame{elapsed_ns, std::move(events)});
}

void FakePlatform::poll_events(std::vector<WindowEvent>& out) {
    if (script_.empty()) {
        out.push_back(window_event::CloseRequested{});
        return;
    }
    ScriptedFrame f = std::move(script_.front());
    script_.pop_front();
    clock_ns_ += f.elapsed_ns;
    for (WindowEvent& e : f.events) out.push_back(std::move(e));
}

void FakePlatform::present(std::span<const uint8_t> changed_frame) {
    ++presents;
    clock_ns_ += present_ns;
    if (!changed_frame.empty()) uploads.emplace_back(changed_frame.begin(), changed_frame.end());
}

bool FakePlatform::open_audio(Mixer& mixer) {
    if (!has_audio) return false;
    mixer_ = &mixer;
    audio_open = true;
    return true;
}

std::vector<float> FakePlatform::pull_audio(std::size_t frames) {
    std::vector<float> out(frames * 2, 0.0f);
    if (audio_open && mixer_) mixer_->fill(out);
    return out;
}

// ---------------------------------------------------------------- stop signals

namespace {

// The last stop signal caught and not yet turned into a close request.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_stop_signal(int sig) { g_stop_signal.store(sig); }

}  // namespace

void catch_stop_signals() {
    for (int sig : {SIGINT, SIGTERM}) platform::catch_signal_if_default(sig, note_stop_signal);
}

// ---------------------------------------------------------------- SDL platform

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Another client may destroy our window outright (XDestroyWindow) instead of
// asking it to close. Xlib's default handler ends the process on the errors
// that the requests on the vanished window then raise, so errors about our
// own window are ignored; and once it is known to be gone, so are those
// about what was to be made on it (a graphics context that could not be
// made when the window vanished while the renderer was being set up fails
// again when it is freed). Any other error goes to the previous handler.
std::atomic<unsigned long> g_x11_window{0};
std::atomic<bool> g_x11_window_gone{false};
XErrorHandler g_previous_x11_handler = nullptr;

int ignore_errors_of_our_window(Display* display, XErrorEvent* error) {
    unsigned long ours = g_x11_window.load();
    if (ours != 0 && error->resourceid == ours) return 0;
    if (g_x11_window_gone.load() &&
        (error->error_code == BadGC || error->error_code == BadDrawable || error->error_code == BadWindow)) {
        return 0;
    }
    return g_previous_x11_handler ? g_previous_x11_handler(display, error) : 0;
}
#endif

// Installed before SDL starts, so that SDL's own handler passes errors on to
// it and SDL_Quit puts it back rather than Xlib's default one: the requests
// that SDL's event wait sends to wake itself go over a second connection,
// whose errors about a vanished window arrive only when SDL_Quit closes it.
void install_x11_error_handler() {
#if defined(SDL_VIDEO_DRIVER_X11)
    static std::once_flag installed;
    std::call_once(installed, [] { g_previous_x11_handler = XSetErrorHandler(ignore_errors_of_our_window); });
#endif
}

// The event that ends a wait of `hold_events` early.
constexpr Uint32 kWakeHoldEvent = SDL_USEREVENT;

class SdlPlatform final : public Platform {
public:
    SdlPlatform() = default;
    ~SdlPlatform() override {
        device_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
#if defined(SDL_VIDEO_DRIVER_X11)
        // The errors that destroying an already vanished window raises come
        // back asynchronously: take them now, while the window's connection
        // is still open.
        if (x11_display_) XSync(x11_display_, False);
#endif
        SDL_Quit();
    }

    vexo::Result<void, EngineError> open(const EngineConfig& config) {
        auto fail = [](EngineError::Kind kind) {
            return vexo::err(EngineError{kind, SDL_GetError()});
        };
        // A click that focuses the window is a click as well.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The frame is composed on the CPU already: SDL's software renderer
        // copies it straight into the window, without loading a GL or
        // Direct3D driver (on a machine without a GPU, Mesa's llvmpipe alone
        // adds about 50 MB and several milliseconds of CPU per shown frame).
        // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the
        // environment still choose otherwise.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A stop signal ends the process outright until the program says
        // otherwise (catch_stop_signals): while start-up still loads, SDL's
        // handlers would only queue a quit for after it.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        install_x11_error_handler();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(EngineError::Kind::Video);
        // Without a display SDL falls back to drivers that show nothing; a
        // window there is only wanted when asked for by name.
        const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
        const char* driver = SDL_GetCurrentVideoDriver();
        if ((chosen == nullptr || *chosen == '\0') && driver != nullptr &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            return vexo::err(EngineError{EngineError::Kind::Video,
                                         std::string("no display (SDL would use its \"") + driver +
                                             "\" video driver, which shows nothing)"});
        }
        window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(kLogicalWidth), static_cast<int>(kLogicalHeight),
                                   SDL_WINDOW_SHOWN);
        if (!window_) return fail(EngineError::Kind::Window);
        window_id_ = SDL_GetWindowID(window_);
        // Another client may destroy the window from the moment it is there,
        // while the rest is still being made (and the renderer may replace
        // it: looked at again at the end).
        watch_x11_window();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return fail(EngineError::Kind::Renderer);
        SDL_RendererInfo info{};
        // The software renderer says it waits for the display's refresh when
        // asked to, and does not.
        if (SDL_GetRendererInfo(renderer_, &info) == 0 && std::strcmp(info.name, "software") != 0) {
            vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        }
        SDL_DisplayMode mode{};
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
            frame_ns_ = 1'000'000'000 / static_cast<uint64_t>(mode.refresh_rate);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     static_cast<int>(kLogicalWidth), static_cast<int>(kLogicalHeight));
        if (!texture_) return fail(EngineError::Kind::Texture);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        // Every composed pixel is opaque: a plain copy shows the same.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        // The frame shown before the first upload is blank, like the
        // engine's copy of it.
        std::vector<uint8_t> blank(kFrameBytes, 0);
        SDL_UpdateTexture(texture_, nullptr, blank.data(), static_cast<int>(kLogicalWidth * 4));
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        pending_.push_back(window_event::Resized{static_cast<uint32_t>(std::max(w, 1)),
                                                 static_cast<uint32_t>(std::max(h, 1))});
        if (SDL_GetMouseFocus() == window_) push_pointer();
        watch_x11_window();
        return {};
    }

    uint64_t now_ns() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }

    void sleep_until_ns(uint64_t wake_ns) override {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(wake_ns))));
    }

    uint64_t display_frame_ns() override { return frame_ns_; }
    bool present_waits_for_refresh() override { return vsync_; }

    void poll_events(std::vector<WindowEvent>& out) override {
        for (WindowEvent& e : pending_) out.push_back(e);
        pending_.clear();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) translate(ev, out);
        if (g_stop_signal.exchange(0) != 0) out.push_back(window_event::CloseRequested{});
    }

    bool hold_events() override {
        const size_t before = pending_.size();
        SDL_Event ev;
        if (SDL_WaitEvent(&ev)) {
            translate(ev, pending_);
            while (SDL_PollEvent(&ev)) translate(ev, pending_);
        }
        return std::any_of(pending_.begin() + static_cast<std::ptrdiff_t>(before), pending_.end(),
                           [](const WindowEvent& e) { return std::holds_alternative<window_event::CloseRequested>(e); });
    }

    void wake_hold() override {
        // SDL wakes its waiting thread itself when an event is pushed.
        SDL_Event ev{};
        ev.type = kWakeHoldEvent;
        SDL_PushEvent(&ev);
    }

    void set_title(const std::string& title) override {
        if (!window_gone()) SDL_SetWindowTitle(window_, title.c_str());
    }

    void present(std::span<const uint8_t> changed_frame) override {
        shown_ = true;
        if (window_gone()) return;
        if (changed_frame.size() == kFrameBytes) {
            SDL_UpdateTexture(texture_, nullptr, changed_frame.data(), static_cast<int>(kLogicalWidth * 4));
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
        const FramePlacement p = frame_placement(static_cast<uint32_t>(std::max(w, 1)),
                                                 static_cast<uint32_t>(std::max(h, 1)));
        const SDL_FRect target{static_cast<float>(p.x), static_cast<float>(p.y),
                               static_cast<float>(kLogicalWidth * p.scale),
                               static_cast<float>(kLogicalHeight * p.scale)};
        SDL_RenderCopyF(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }

    bool open_audio(Mixer& mixer) override {
        device_ = AudioDevice::open(mixer);
        return device_ != nullptr;
    }

    void close_audio() override { device_.reset(); }

private:
    void watch_x11_window() {
#if defined(SDL_VIDEO_DRIVER_X11)
        g_x11_window_gone.store(false);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
        x11_window_ = info.info.x11.window;
        x11_display_ = info.info.x11.display;
        g_x11_window.store(x11_window_);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
    }

    // Another client destroyed our window: nothing is drawn into it any
    // more.
    bool window_gone() const {
#if defined(SDL_VIDEO_DRIVER_X11)
        return g_x11_window_gone.load();
#else
        return false;
#endif
    }

    // True when the event says that our window was destroyed by another
    // client.
    bool window_destroyed(const SDL_Event& ev) const {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
        const XEvent& x = ev.syswm.msg->msg.x11.event;
        return x.type == DestroyNotify && x.xdestroywindow.window == x11_window_;
#else
        (void)ev;
        return false;
#endif
    }

    void push_pointer() {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        pending_.push_back(window_event::PointerMoved{static_cast<double>(x), static_cast<double>(y)});
    }

    static std::optional<MouseButton> button_of(Uint8 b) {
        if (b == SDL_BUTTON_LEFT) return MouseButton::Left;
        if (b == SDL_BUTTON_RIGHT) return MouseButton::Right;
        return std::nullopt;
    }

    void translate(const SDL_Event& ev, std::vector<WindowEvent>& out) {
        using namespace window_event;
        if (window_destroyed(ev)) {
#if defined(SDL_VIDEO_DRIVER_X11)
            g_x11_window_gone.store(true);
#endif
            out.push_back(CloseRequested{});
            return;
        }
        switch (ev.type) {
        case SDL_QUIT:  // the last window closed (signals come through catch_stop_signals)
            out.push_back(CloseRequested{});
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.windowID != window_id_) break;
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE: out.push_back(CloseRequested{}); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(FocusGained{}); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(FocusLost{}); break;
            case SDL_WINDOWEVENT_LEAVE: out.push_back(PointerLeft{}); break;
            case SDL_WINDOWEVENT_ENTER: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                out.push_back(PointerMoved{static_cast<double>(x), static_cast<double>(y)});
                break;
            }
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.push_back(Resized{static_cast<uint32_t>(std::max(ev.window.data1, 1)),
                                      static_cast<uint32_t>(std::max(ev.window.data2, 1))});
                break;
            case SDL_WINDOWEVENT_EXPOSED: out.push_back(Exposed{}); break;
            default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.windowID != window_id_) break;
            out.push_back(PointerMoved{static_cast<double>(ev.motion.x), static_cast<double>(ev.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.windowID != window_id_) break;
            auto b = button_of(ev.button.button);
            if (!b) break;
            out.push_back(PointerMoved{static_cast<double>(ev.button.x), static_cast<double>(ev.button.y)});
            const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            bool& dropped = dropped_press_[static_cast<size_t>(*b)];
            // A press on the still blank window was aimed at nothing, and so
            // is its release, even once the frame is there to click on.
            if (!shown_ || (!down && dropped)) {
                dropped = !shown_ && down;
                break;
            }
            dropped = false;
            if (down) out.push_back(ButtonDown{*b});
            else out.push_back(ButtonUp{*b});
            break;
        }
        default: break;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Uint32 window_id_ = 0;
    bool vsync_ = false;
    uint64_t frame_ns_ = kDefaultDisplayFrameNs;
    bool shown_ = false;  // a frame was presented
    // Each button's press was dropped and its release is still to come.
    std::array<bool, 2> dropped_press_{};
    unsigned long x11_window_ = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* x11_display_ = nullptr;
#endif
    std::vector<WindowEvent> pending_;
    std::unique_ptr<AudioDevice> device_;
};

}  // namespace

vexo::Result<std::unique_ptr<Platform>, EngineError> open_sdl_platform(const EngineConfig& config) {
    auto platform = std::make_unique<SdlPlatform>();
    auto opened = platform->open(config);
    if (!opened) return vexo::err(opened.error());
    return std::unique_ptr<Platform>(std::move(platform));
}

// ---------------------------------------------------------------- frame

Frame::Frame(Platform& platform, Mixer& mixer, std::string title)
    : platform_(&platform),
      mixer_(&mixer),
      title_(std::move(title)),
      shown_(vexo::new_pixel_image(kLogicalWidth, kLogicalHeight)) {}

void Frame::set_title(std::string_view title) {
    if (title == title_) return;
    title_.assign(title);
    platform_->set_title(title_);
}

bool Frame::show_frame(std::span<const uint8_t> rgba) {
    if (rgba.size() != kFrameBytes) return false;
    auto* shown = reinterpret_cast<uint8_t*>(shown_.pixels.data());
    if (std::memcmp(rgba.data(), shown, kFrameBytes) == 0) return false;
    std::memcpy(shown, rgba.data(), kFrameBytes);
    frame_dirty_ = true;
    return true;
}

bool Frame::show_frame(vexo::PixelImage& image) {
    if (image.width != kLogicalWidth || image.height != kLogicalHeight ||
        image.pixels.size() * sizeof(vexo::Pixel) != kFrameBytes) {
        return false;
    }
    if (std::memcmp(image.pixels.data(), shown_.pixels.data(), kFrameBytes) == 0) return false;
    std::swap(image.pixels, shown_.pixels);
    frame_dirty_ = true;
    return true;
}

// ---------------------------------------------------------------- pacing

FramePacer::FramePacer(uint64_t frame_ns, bool present_waits)
    : frame_ns_(frame_ns == 0 ? kDefaultDisplayFrameNs : frame_ns), trust_present_(present_waits) {}

std::optional<uint64_t> FramePacer::after_frame(bool presented, uint64_t now_ns) {
    // When the next frame may start by the own clock.
    const uint64_t due = started_ ? next_ns_ + frame_ns_ : now_ns;
    started_ = true;
    if (presented && trust_present_) {
        // A present that waited for the display's refresh ends the frame
        // about a frame time after the last one began (a display a little
        // faster than it says, a little earlier).
        const bool waited = now_ns + frame_ns_ * 3 / 100 >= due;
        if (!waited) ++early_;
        if (++presents_ == kSamples) {
            if (early_ * 2 >= kSamples) trust_present_ = false;
            presents_ = 0;
            early_ = 0;
        }
        if (waited) {
            next_ns_ = now_ns;  // the refresh just passed
            return std::nullopt;
        }
    }
    if (due + frame_ns_ < now_ns) {
        next_ns_ = now_ns;  // more than a frame behind: no hurry to catch up
        return std::nullopt;
    }
    next_ns_ = due;
    if (due <= now_ns) return std::nullopt;
    return due;
}

// ---------------------------------------------------------------- core

EngineCore::EngineCore(Platform& platform, EngineConfig config)
    : platform_(platform),
      config_(std::move(config)),
      frame_(platform, mixer_, config_.title),
      pacer_(platform.display_frame_ns(), platform.present_waits_for_refresh()) {
    audio_open_ = platform_.open_audio(mixer_);
    if (!audio_open_) mixer_.set_silent(true);
}

EngineCore::~EngineCore() { shut_down_audio(); }

uint32_t EngineCore::begin_frame() {
    if (!started_) {
        started_ = true;
        last_ns_ = platform_.now_ns();
    }
    events_.clear();
    platform_.poll_events(events_);
    WindowState& window = frame_.window_;
    begin_window_frame(window);
    for (const WindowEvent& e : events_) apply_window_event(window, e);
    if (window.close_requested) frame_.exit_requested_ = true;
    ++frame_.frame_number_;

    uint64_t now = platform_.now_ns();
    uint64_t elapsed = now > last_ns_ ? now - last_ns_ : 0;
    last_ns_ = now;
    uint64_t steps = 0;
    if (config_.fixed_step_ns != 0) {
        carried_ns_ += std::min(elapsed, config_.max_elapsed_ns);
        steps = carried_ns_ / config_.fixed_step_ns;
        carried_ns_ -= steps * config_.fixed_step_ns;
    }
    if (window.redraw) must_present_ = true;
    frame_.quiet_ = steps == 0 && events_.empty();
    return static_cast<uint32_t>(steps);
}

bool EngineCore::end_frame() {
    mixer_.release_finished();
    // A window that shows the last frame already is left alone.
    const bool present = frame_.frame_dirty_ || must_present_;
    if (frame_.frame_dirty_) {
        frame_.frame_dirty_ = false;
        platform_.present(frame_.shown_frame());
    } else if (present) {
        platform_.present({});
    }
    must_present_ = false;
    if (frame_.exit_requested_) return false;
    if (auto wake = pacer_.after_frame(present, platform_.now_ns())) platform_.sleep_until_ns(*wake);
    return true;
}

void EngineCore::shut_down_audio() {
    if (audio_open_) {
        platform_.close_audio();
        audio_open_ = false;
    }
    mixer_.set_silent(true);
    mixer_.stop_all();
    mixer_.release_finished();
}

}  // namespace finwhirl::app
