#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "finwhirl_app/engine.hpp"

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
    EXPECT_EQ(fake.presents, 2u);  // the last frame is still drawn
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
    EXPECT_EQ(fake.presents, script.size());  // every frame is shown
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
