#pragma once
// A stand-in for the module-music library: an OpenMptLibrary whose entry
// points are plain functions of this test program. A "module" opens from
// bytes that begin with 'M' and fails on anything else; every module renders
// the samples 1, 2, 3, ... (wrapping at 32767) and records what was asked of
// it. The counts are shared by every fake library of the program.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "vexo/openmpt.hpp"

namespace fake_openmpt {

struct Module {
    int32_t repeat = 0;
    int32_t order = -1;
    int32_t row = -1;
    int16_t next_sample = 1;
    // When not empty, the samples rendered instead, repeated in turn.
    std::vector<int16_t> values;
    std::size_t value_index = 0;
    // Frames rendered by the next reads, in order; once empty, every read
    // renders what it is asked for.
    std::deque<std::size_t> scripted_frames;
};

struct Counts {
    int creates = 0;        // successful opens
    int failed_creates = 0;
    int destroys = 0;
    int reads = 0;
    // Opens that still succeed; then every open fails (a module that opened
    // before and does not open again). Negative: no limit.
    int opens_left = -1;
    std::vector<Module*> live;  // modules not yet destroyed, in creation order
};

inline Counts& counts() {
    static Counts c;
    return c;
}

inline void reset() { counts() = Counts{}; }

inline vexo::openmpt_module* create(const void* data, size_t size, vexo::OpenMptLogFn, void*,
                                    vexo::OpenMptErrorFn, void*, int*, const char**, const void*) {
    Counts& c = counts();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size == 0 || bytes[0] != 'M' || c.opens_left == 0) {
        ++c.failed_creates;
        return nullptr;
    }
    if (c.opens_left > 0) --c.opens_left;
    ++c.creates;
    auto* m = new Module;
    c.live.push_back(m);
    return reinterpret_cast<vexo::openmpt_module*>(m);
}

inline Module& mod(vexo::openmpt_module* m) { return *reinterpret_cast<Module*>(m); }

inline void destroy(vexo::openmpt_module* m) {
    Counts& c = counts();
    ++c.destroys;
    std::erase(c.live, &mod(m));
    delete &mod(m);
}

inline size_t read(vexo::openmpt_module* m, int32_t, size_t count, int16_t* out) {
    Module& s = mod(m);
    ++counts().reads;
    size_t frames = count;
    if (!s.scripted_frames.empty()) {
        frames = std::min(count, s.scripted_frames.front());
        s.scripted_frames.pop_front();
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        if (!s.values.empty()) {
            out[i] = s.values[s.value_index++ % s.values.size()];
            continue;
        }
        out[i] = s.next_sample;
        s.next_sample = s.next_sample == 32767 ? 1 : static_cast<int16_t>(s.next_sample + 1);
    }
    return frames;
}

inline int set_repeat(vexo::openmpt_module* m, int32_t repeat) {
    mod(m).repeat = repeat;
    return 1;
}

inline double set_position(vexo::openmpt_module* m, int32_t order, int32_t row) {
    mod(m).order = order;
    mod(m).row = row;
    return 0.0;
}

inline int32_t num_orders(vexo::openmpt_module*) { return 64; }
inline double duration(vexo::openmpt_module*) { return 60.0; }
inline int32_t current_order(vexo::openmpt_module* m) { return mod(m).order; }

// A library of the fake entry points (no shared object behind it).
inline vexo::OpenMptLibraryRef library() {
    auto lib = std::make_shared<vexo::OpenMptLibrary>();
    lib->create_from_memory2 = create;
    lib->destroy = destroy;
    lib->read_interleaved_stereo = read;
    lib->set_repeat_count = set_repeat;
    lib->set_position_order_row = set_position;
    lib->get_num_orders = num_orders;
    lib->get_duration_seconds = duration;
    lib->get_current_order = current_order;
    return lib;
}

// Bytes that open, and bytes that do not.
inline std::shared_ptr<const std::vector<uint8_t>> good_bytes() {
    return std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'M', 'O', 'D'});
}
inline std::shared_ptr<const std::vector<uint8_t>> bad_bytes() {
    return std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'X', 'Y'});
}

}  // namespace fake_openmpt
