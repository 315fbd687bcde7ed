#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "finwhirl_app/platform/engine.hpp"

namespace {

using namespace finwhirl::app;
namespace ev = finwhirl::app::window_event;

constexpr uint64_t kMs = 1'000'000;

// A world that records what the systems saw.
struct World {
    std::vector<std::string> log;
    std::vector<uint32_t> steps_per_frame;
    uint32_t steps = 0;
    std::vector<WindowState> seen;
};

// Counts the fixed steps of each frame.
void count_steps(Engine<World>& engine) {
    engine.add_fixed_system([](World& w, Frame&) { ++w.steps; });
    engine.add_frame_system([](World& w, Frame&) {
        w.steps_per_frame.push_back(w.steps);
        w.steps = 0;
    });
}

TEST(EngineClock, FixedStepsFollowTheElapsedTime) {
    struct Case {
        const char* name;
        std::vector<uint64_t> elapsed_ms;
        std::vector<uint32_t> steps;
    };
    const std::vector<Case> cases = {
        {"no time, no step", {0, 0}, {0, 0}},
        {"under one step", {27}, {0}},
        {"exactly one step", {28}, {1}},
        {"remainders carry over", {27, 1, 20, 20, 16}, {0, 1, 0, 1, 1}},
        {"several steps in one frame", {100, 12}, {3, 1}},  // 100 = 3 x 28 + 16; 16 + 12 = 28
        {"250 ms is counted whole", {250, 2}, {8, 1}},      // 250 = 8 x 28 + 26
        {"more than 250 ms is cut to 250", {1000, 2}, {8, 1}},
        {"the cut applies to each frame", {5000, 5000, 0}, {8, 9, 0}},  // 26 + 250 = 276 = 9 x 28 + 24
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        for (uint64_t ms : c.elapsed_ms) fake.push_frame(ms * kMs);
        Engine<World> engine(fake);
        count_steps(engine);
        World world;
        for (std::size_t i = 0; i < c.elapsed_ms.size(); ++i) ASSERT_TRUE(engine.run_frame(world)) << c.name;
        EXPECT_EQ(world.steps_per_frame, c.steps) << c.name;
    }
}

TEST(EngineClock, TheStepAndTheCapAreConfigurable) {
    FakePlatform fake;
    fake.push_frame(35 * kMs);
    fake.push_frame(100 * kMs);
    Engine<World> engine(fake, EngineConfig{"t", 10 * kMs, 50 * kMs});
    engine.add_fixed_system([](World& w, Frame&) { ++w.steps; });
    World world;
    engine.run_frame(world);
    EXPECT_EQ(world.steps, 3u);  // 5 ms carried
    engine.run_frame(world);
    EXPECT_EQ(world.steps, 8u);  // 5 + 50 = 55
}

TEST(EngineSchedule, ChainsRunInOrderAndStartUpOnce) {
    FakePlatform fake;
    fake.push_frame(56 * kMs);
    fake.push_frame(0);
    Engine<World> engine(fake);
    auto logger = [](std::string name) { return [name](World& w, Frame&) { w.log.push_back(name); }; };
    // Added interleaved across the chains: each chain keeps its own order.
    engine.add_fixed_system(logger("step_a"));
    engine.add_frame_system(logger("frame_a"));
    engine.add_startup_system(logger("setup"));
    engine.add_fixed_system(logger("step_b"));
    engine.add_frame_system(logger("frame_b"));
    engine.add_fixed_system(logger("step_c"));
    World world;
    engine.run_frame(world);
    engine.run_frame(world);
    EXPECT_EQ(world.log, (std::vector<std::string>{"setup", "step_a", "step_b", "step_c", "step_a", "step_b",
                                                   "step_c", "frame_a", "frame_b", "frame_a", "frame_b"}));
}

TEST(EngineSchedule, AnExitRequestEndsTheRunAfterTheWholeFrame) {
    FakePlatform fake;
    fake.push_frame(28 * kMs);
    fake.push_frame(84 * kMs);  // three steps; the first asks to end
    fake.push_frame(28 * kMs);  // never run
    Engine<World> engine(fake);
    engine.add_fixed_system([](World& w, Frame& f) {
        w.log.push_back("step");
        if (f.frame_number() == 2 && w.log.size() == 3) f.request_exit();
    });
    engine.add_frame_system([](World& w, Frame& f) {
        w.log.push_back(f.exit_requested() ? "frame (exit asked)" : "frame");
    });
    World world;
    engine.run(world);
    EXPECT_EQ(world.log, (std::vector<std::string>{"step", "frame", "step", "step", "step", "frame (exit asked)"}));
    EXPECT_EQ(fake.presents, 1u);   // the window shows the first frame already
    EXPECT_FALSE(fake.audio_open);  // and then the audio output is closed
}

TEST(EngineSchedule, ClosingTheWindowEndsTheRunAfterTheFrame) {
    FakePlatform fake;
    fake.push_frame(28 * kMs, {ev::CloseRequested{}});
    fake.push_frame(28 * kMs);
    Engine<World> engine(fake);
    count_steps(engine);
    World world;
    EXPECT_FALSE(engine.run_frame(world));
    EXPECT_EQ(world.steps_per_frame, std::vector<uint32_t>{1});
    EXPECT_TRUE(engine.frame().window().close_requested);
    EXPECT_EQ(fake.presents, 1u);

    // A script that runs out closes the window too, so `run` always ends.
    FakePlatform empty;
    Engine<World> engine2(empty);
    count_steps(engine2);
    engine2.run(world);
    EXPECT_EQ(empty.presents, 1u);
}

// ---------------------------------------------------------------- window

// Runs frames with the given events and returns the window state that the
// per-frame systems saw in each.
std::vector<WindowState> window_states(std::vector<std::vector<WindowEvent>> frames) {
    FakePlatform fake;
    for (auto& events : frames) fake.push_frame(16 * kMs, std::move(events));
    Engine<World> engine(fake);
    engine.add_frame_system([](World& w, Frame& f) { w.seen.push_back(f.window()); });
    World world;
    for (std::size_t i = 0; i < frames.size(); ++i) engine.run_frame(world);
    return world.seen;
}

std::string edges(const ButtonEdges& b) {
    return std::string(b.pressed ? "P" : "-") + (b.released ? "R" : "-") + (b.held ? "H" : "-");
}

TEST(EngineWindow, ButtonEdgesWithinAndAcrossFrames) {
    using L = ev::ButtonDown;
    using U = ev::ButtonUp;
    const auto left = MouseButton::Left;
    const auto right = MouseButton::Right;
    struct Case {
        const char* name;
        std::vector<std::vector<WindowEvent>> frames;
        std::vector<std::string> left, right;
    };
    const std::vector<Case> cases = {
        {"a click inside one frame keeps both edges",
         {{L{left}, U{left}}, {}},
         {"PR-", "---"},
         {"---", "---"}},
        {"press, hold, release",
         {{L{left}}, {}, {U{left}}, {}},
         {"P-H", "--H", "-R-", "---"},
         {"---", "---", "---", "---"}},
        {"release and press again inside one frame",
         {{L{left}}, {U{left}, L{left}}, {}},
         {"P-H", "PRH", "--H"},
         {"---", "---", "---"}},
        {"buttons are apart",
         {{L{right}}, {L{left}, U{right}}, {U{left}}},
         {"---", "P-H", "-R-"},
         {"P-H", "-R-", "---"}},
    };
    for (const Case& c : cases) {
        auto seen = window_states(c.frames);
        ASSERT_EQ(seen.size(), c.frames.size()) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(edges(seen[i].left), c.left[i]) << c.name << ", frame " << i;
            EXPECT_EQ(edges(seen[i].right), c.right[i]) << c.name << ", frame " << i;
            EXPECT_EQ(edges(seen[i].button(left)), c.left[i]);
        }
    }
}

TEST(EngineWindow, PointerSizeFocusAndScale) {
    auto seen = window_states({
        {},
        {ev::PointerMoved{10.5, 20.25}, ev::FocusLost{}},
        {ev::Resized{1280, 960}, ev::FocusGained{}, ev::FocusLost{}},
        {ev::PointerLeft{}},
        {ev::PointerMoved{3, 4}, ev::Resized{1280, 480}},
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_FALSE(seen[0].cursor);
    EXPECT_EQ(seen[0].scale_factor, 1.0);
    EXPECT_TRUE(seen[0].focused);
    EXPECT_TRUE(seen[0].focus_changes.empty());

    ASSERT_TRUE(seen[1].cursor);
    EXPECT_EQ(seen[1].cursor->x, 10.5);
    EXPECT_EQ(seen[1].cursor->y, 20.25);
    EXPECT_FALSE(seen[1].focused);
    EXPECT_EQ(seen[1].focus_changes, std::vector<bool>{false});

    // The cursor stays where it was until it moves or leaves.
    ASSERT_TRUE(seen[2].cursor);
    EXPECT_EQ(seen[2].cursor->x, 10.5);
    EXPECT_EQ(seen[2].width, 1280u);
    EXPECT_EQ(seen[2].height, 960u);
    EXPECT_EQ(seen[2].scale_factor, 2.0);
    EXPECT_EQ(seen[2].focus_changes, (std::vector<bool>{true, false}));

    EXPECT_FALSE(seen[3].cursor);
    EXPECT_TRUE(seen[3].focus_changes.empty());  // each change is seen in one frame only
    EXPECT_EQ(seen[3].scale_factor, 2.0);

    // A window of another shape shows the whole frame: the smaller ratio.
    EXPECT_EQ(seen[4].scale_factor, 1.0);
}

// ---------------------------------------------------------------- drawing

std::vector<uint8_t> solid(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> f(kFrameBytes);
    for (std::size_t i = 0; i < kFrameBytes; i += 4) {
        f[i] = r;
        f[i + 1] = g;
        f[i + 2] = b;
        f[i + 3] = 255;
    }
    return f;
}

TEST(EngineDrawing, OnlyChangedFramesAreUploaded) {
    // The frame that each per-frame run hands over; null hands over none.
    std::vector<const std::vector<uint8_t>*> script;
    const auto blank = std::vector<uint8_t>(kFrameBytes, 0);
    const auto red = solid(255, 0, 0);
    auto red_dot = red;
    red_dot[kFrameBytes - 2] = 1;  // one byte of the last pixel
    const auto too_short = std::vector<uint8_t>(kFrameBytes - 4, 7);
    script = {&blank, &red, &red, nullptr, &red_dot, &too_short, &red};
    const std::vector<bool> changed = {false, true, false, false, true, false, true};

    FakePlatform fake;
    for (std::size_t i = 0; i < script.size(); ++i) fake.push_frame(16 * kMs);
    Engine<World> engine(fake);
    std::vector<bool> reported;
    std::size_t i = 0;
    engine.add_frame_system([&](World&, Frame& f) {
        if (const auto* frame = script[i++]) reported.push_back(f.show_frame(*frame));
        else reported.push_back(false);
    });
    World world;
    for (std::size_t k = 0; k < script.size(); ++k) engine.run_frame(world);

    EXPECT_EQ(reported, changed);
    EXPECT_EQ(fake.presents, 4u);              // the first frame, then each change
    ASSERT_EQ(fake.uploads.size(), 3u);        // the blank start is not uploaded again
    EXPECT_EQ(fake.uploads[0], red);
    EXPECT_EQ(fake.uploads[1], red_dot);
    EXPECT_EQ(fake.uploads[2], red);
    EXPECT_TRUE(std::equal(red.begin(), red.end(), engine.frame().shown_frame().begin()));
}

// A composed image is taken over when it changes the frame; the caller gets
// the storage of the frame shown before, and keeps its image otherwise.
TEST(EngineDrawing, AComposedImageIsTakenOverOnlyWhenItChangesTheFrame) {
    auto image_of = [](const std::vector<uint8_t>& bytes) {
        vexo::PixelImage img = vexo::new_pixel_image(kLogicalWidth, kLogicalHeight);
        std::memcpy(img.pixels.data(), bytes.data(), kFrameBytes);
        return img;
    };
    auto bytes_of = [](const vexo::PixelImage& img) {
        const auto b = vexo::pixel_bytes(img);
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    const auto blank = std::vector<uint8_t>(kFrameBytes, 0);
    const auto red = solid(255, 0, 0);
    const auto green = solid(0, 255, 0);

    FakePlatform fake;
    for (int i = 0; i < 4; ++i) fake.push_frame(16 * kMs);
    Engine<World> engine(fake);
    vexo::PixelImage buffer = image_of(red);
    vexo::PixelImage small = vexo::new_pixel_image(2, 2);
    std::vector<std::pair<bool, std::vector<uint8_t>>> seen;  // what show_frame gave, the buffer after it
    int run = 0;
    engine.add_frame_system([&](World&, Frame& f) {
        if (run == 1) buffer = image_of(red);        // the same picture again
        if (run == 2) buffer = image_of(green);
        const bool changed = run == 3 ? f.show_frame(small) : f.show_frame(buffer);
        seen.emplace_back(changed, bytes_of(run == 3 ? small : buffer));
        ++run;
    });
    World world;
    for (int k = 0; k < 4; ++k) engine.run_frame(world);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_EQ(seen[0].second, blank);  // the frame shown before the first
    EXPECT_FALSE(seen[1].first);
    EXPECT_EQ(seen[1].second, red);    // kept
    EXPECT_TRUE(seen[2].first);
    EXPECT_EQ(seen[2].second, red);
    EXPECT_FALSE(seen[3].first);       // another size is ignored
    EXPECT_EQ(seen[3].second, std::vector<uint8_t>(16, 0));
    ASSERT_EQ(fake.uploads.size(), 2u);
    EXPECT_EQ(fake.uploads[0], red);
    EXPECT_EQ(fake.uploads[1], green);
    EXPECT_TRUE(std::equal(green.begin(), green.end(), engine.frame().shown_frame().begin()));
}

// The window is drawn again only when it would show something else, or
// when it lost its picture; a quiet frame is one without fixed steps and
// without events of the window.
TEST(EngineDrawing, TheWindowIsDrawnOnlyWhenItsPictureChangedOrWasLost) {
    const auto red = solid(255, 0, 0);
    const auto green = solid(0, 255, 0);
    struct Step {
        uint64_t elapsed_ms;
        std::vector<WindowEvent> events;
        const std::vector<uint8_t>* frame;  // handed over; null: none
        bool presented, uploaded, quiet;
    };
    const std::vector<Step> steps = {
        {0, {}, nullptr, true, false, true},   // the first frame is always drawn
        {16, {}, nullptr, false, false, true},
        {16, {}, &red, true, true, false},     // 32 ms: a fixed step
        {16, {}, &red, false, false, true},
        {0, {ev::Exposed{}}, nullptr, true, false, false},
        {0, {ev::PointerMoved{5, 5}}, &red, false, false, false},
        {0, {ev::Resized{800, 600}}, nullptr, true, false, false},
        {0, {}, &green, true, true, true},
        {0, {}, nullptr, false, false, true},
    };
    FakePlatform fake;
    for (const Step& st : steps) fake.push_frame(st.elapsed_ms * kMs, st.events);
    Engine<World> engine(fake);
    std::size_t i = 0;
    std::vector<bool> quiet;
    engine.add_frame_system([&](World&, Frame& f) {
        quiet.push_back(f.quiet());
        if (steps[i].frame) f.show_frame(*steps[i].frame);
        ++i;
    });
    World world;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const std::size_t presents = fake.presents, uploads = fake.uploads.size();
        ASSERT_TRUE(engine.run_frame(world));
        EXPECT_EQ(fake.presents - presents, steps[k].presented ? 1u : 0u) << "frame " << k;
        EXPECT_EQ(fake.uploads.size() - uploads, steps[k].uploaded ? 1u : 0u) << "frame " << k;
        EXPECT_EQ(quiet[k], steps[k].quiet) << "frame " << k;
    }
}

TEST(EngineDrawing, TheTitleIsSetOnlyWhenItChanges) {
    FakePlatform fake;
    for (int i = 0; i < 5; ++i) fake.push_frame(16 * kMs);
    Engine<World> engine(fake);
    const std::vector<std::string> wanted = {"DuzeVuvivovu", "DuzeVuvivovu \xE2\x80\x94 tank 1-2",
                                             "DuzeVuvivovu \xE2\x80\x94 tank 1-2", "DuzeVuvivovu",
                                             "DuzeVuvivovu \xE2\x80\x94 tank 1-3"};
    std::size_t i = 0;
    engine.add_frame_system([&](World&, Frame& f) { f.set_title(wanted[i++]); });
    World world;
    for (int k = 0; k < 5; ++k) engine.run_frame(world);
    // The window starts with the configured title.
    EXPECT_EQ(fake.titles, (std::vector<std::string>{"DuzeVuvivovu \xE2\x80\x94 tank 1-2", "DuzeVuvivovu",
                                                     "DuzeVuvivovu \xE2\x80\x94 tank 1-3"}));
    EXPECT_EQ(engine.frame().title(), wanted.back());
}

// ---------------------------------------------------------------- pacing

constexpr uint64_t kFrame = 16'000'000;  // a display of 62.5 Hz: whole numbers

// Frame ends and what the pacer makes of them: the wake time, 0 for none.
struct PaceCase {
    const char* name;
    bool present_waits;
    std::vector<std::pair<bool, uint64_t>> frames;  // presented, end time
    std::vector<uint64_t> wakes;
};

TEST(EnginePacing, OwnClockKeepsWholeFrameTimes) {
    const uint64_t t = 100 * kFrame;
    const std::vector<PaceCase> cases = {
        {"quick frames wait for the next frame time",
         false,
         {{true, t}, {false, t + 1'000'000}, {false, t + kFrame + 300'000}, {true, t + 2 * kFrame + 5}},
         {0, t + kFrame, t + 2 * kFrame, t + 3 * kFrame}},
        {"a late frame is caught up without drift",
         false,
         {{false, t}, {false, t + kFrame + kFrame / 2}, {false, t + kFrame + kFrame / 2 + 100}},
         {0, 0, t + 2 * kFrame}},
        {"more than a frame behind counts again from there",
         false,
         {{false, t}, {false, t + 5 * kFrame}, {false, t + 5 * kFrame + 7}},
         {0, 0, t + 6 * kFrame}},
        {"presents that wait for the refresh pace the loop",
         true,
         {{true, t}, {true, t + kFrame}, {true, t + 2 * kFrame - kFrame / 50}, {false, t + 2 * kFrame + 1},
          {true, t + 4 * kFrame}},
         {0, 0, 0, t + 3 * kFrame - kFrame / 50, 0}},
        {"a present that did not wait is paced by the clock",
         true,
         {{true, t}, {true, t + 100}, {true, t + kFrame + 200}},
         {0, t + kFrame, t + 2 * kFrame}},
    };
    for (const PaceCase& c : cases) {
        FramePacer pacer(kFrame, c.present_waits);
        std::vector<uint64_t> wakes;
        for (const auto& [presented, now] : c.frames) wakes.push_back(pacer.after_frame(presented, now).value_or(0));
        EXPECT_EQ(wakes, c.wakes) << c.name;
    }
}

TEST(EnginePacing, PresentsThatDoNotWaitLoseTheTrust) {
    // A renderer that says it waits for the refresh and returns at once:
    // never a frame without a wait, and after 16 presents the clock alone.
    FramePacer pacer(kFrame, true);
    uint64_t now = 1'000 * kFrame;
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(pacer.trusts_present());
        const auto wake = pacer.after_frame(true, now);
        if (i > 0) {
            ASSERT_TRUE(wake) << i;
            now = *wake;
        }
        now += 50'000;  // the frame's work
    }
    EXPECT_FALSE(pacer.trusts_present());

    // Half of them waiting is not enough either; more than half keeps it.
    // (The first present has nothing to wait for: it counts as waiting.)
    for (int waiting : {8, 9}) {
        FramePacer p(kFrame, true);
        uint64_t n = kFrame;
        for (int i = 0; i < 16; ++i) {
            const bool waits = i < waiting;
            n = waits ? n + kFrame : n + 100;
            if (auto wake = p.after_frame(true, n)) n = *wake;
        }
        EXPECT_EQ(p.trusts_present(), waiting > 8) << waiting;
    }
}

// The engine waits after each frame; a display that tells no rate is taken
// for 60 Hz, and the wait ends on the nanosecond, not the millisecond.
TEST(EnginePacing, TheEngineWaitsForTheDisplaysNextFrame) {
    FakePlatform fake;
    fake.frame_ns = 0;  // no rate told
    for (int i = 0; i < 4; ++i) fake.push_frame(2 * kMs);
    Engine<World> engine(fake);
    World world;
    for (int i = 0; i < 4; ++i) engine.run_frame(world);
    const uint64_t start = 1'000'000'000 + 2 * kMs;  // the fake's clock at the end of the first frame
    EXPECT_EQ(fake.sleeps, (std::vector<uint64_t>{start + kDefaultDisplayFrameNs, start + 2 * kDefaultDisplayFrameNs,
                                                  start + 3 * kDefaultDisplayFrameNs}));
    EXPECT_EQ(kDefaultDisplayFrameNs, 16'666'666u);

    // Presents that wait for the refresh pace the loop alone: no sleep
    // after a frame that was drawn, a sleep after one that was not.
    FakePlatform waiting;
    waiting.frame_ns = kFrame;
    waiting.waits_for_refresh = true;
    waiting.present_ns = kFrame;
    for (int i = 0; i < 4; ++i) waiting.push_frame(0);
    Engine<World> paced(waiting);
    int n = 0;
    const auto red = solid(255, 0, 0), green = solid(0, 255, 0);
    paced.add_frame_system([&](World&, Frame& f) {
        if (n < 3) f.show_frame(n % 2 == 0 ? red : green);
        ++n;
    });
    for (int i = 0; i < 4; ++i) paced.run_frame(world);
    EXPECT_EQ(waiting.presents, 3u);
    EXPECT_EQ(waiting.sleeps, std::vector<uint64_t>{1'000'000'000 + 4 * kFrame});
}

// ---------------------------------------------------------------- audio

class FlagSource : public StereoSource {
public:
    explicit FlagSource(std::atomic<bool>* destroyed) : destroyed_(destroyed) {}
    ~FlagSource() override { *destroyed_ = true; }
    std::size_t fill(std::span<float> out) override {
        std::fill(out.begin(), out.end(), 0.25f);
        return out.size() / 2;
    }

private:
    std::atomic<bool>* destroyed_;
};

TEST(EngineAudio, SystemsPlayThroughTheMixerAndRunEndsEveryPlayer) {
    FakePlatform fake;
    fake.push_frame(28 * kMs);
    fake.push_frame(16 * kMs);
    Engine<World> engine(fake);
    EXPECT_TRUE(fake.audio_open);

    auto sound = std::make_shared<Sound>();
    sound->samples.assign(8, 0.5f);  // 4 frames
    std::atomic<bool> destroyed{false};
    PlayerId effect = kNoPlayer, music = kNoPlayer;
    engine.add_fixed_system([&](World&, Frame& f) {
        effect = f.audio().play(sound, 1.0f);
        music = f.audio().play_source(std::make_unique<FlagSource>(&destroyed), 0.5f);
    });
    World world;
    ASSERT_TRUE(engine.run_frame(world));
    EXPECT_EQ(engine.audio().players(), (std::vector<PlayerId>{effect, music}));

    auto out = fake.pull_audio(4);
    EXPECT_FLOAT_EQ(out[0], 0.625f);
    EXPECT_FALSE(engine.audio().is_playing(effect));  // fire and forget: gone when done
    EXPECT_TRUE(engine.audio().is_playing(music));

    engine.run(world);
    EXPECT_FALSE(fake.audio_open);
    EXPECT_TRUE(destroyed);  // the world's music may be unloaded now
    EXPECT_TRUE(engine.audio().players().empty());
}

TEST(EngineAudio, NoAudioOutputMeansSilence) {
    FakePlatform fake;
    fake.has_audio = false;
    fake.push_frame(28 * kMs);
    Engine<World> engine(fake);
    EXPECT_FALSE(engine.core().audio_open());
    PlayerId id = kNoPlayer;
    engine.add_fixed_system([&](World&, Frame& f) {
        id = f.audio().play(std::make_shared<Sound>(Sound{{0.5f, 0.5f}}), 1.0f);
    });
    World world;
    engine.run(world);
    EXPECT_NE(id, kNoPlayer);
    EXPECT_FALSE(engine.audio().is_playing(id));
}

}  // namespace
