/*
 * Builds a game run from a start description, plays it forward under a script of timed actions,
 * and reduces its state to one 64-bit hash per step, so that two runs can be compared step by
 * step. The run object carries the state between calls: generator, flow, event queues, last
 * outcome and step counter. A run is first made by start_run; each step then queues the actions
 * due, advances the game and raises the counter. Hashing is a recursion in which put picks an
 * encoding by type, sends records to put_record, and put_all feeds their fields back to put. Field
 * order and integer widths are therefore part of the result.
 */
#include "replay.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace finwhirl::replay {

namespace {

// FNV-1a over the canonical bytes: integers little-endian at their own
// width, floats by their bit patterns, lists and texts with their lengths,
// optionals and variants with their tags, records field by field.
class Sink {
public:
    // The xor must come before the multiply, since the other order is plain FNV-1 and gives
    // different digests. The product wraps modulo 2^64, which is well defined for unsigned types.
    void byte(uint8_t b) {
        hash_ ^= b;
        hash_ *= 0x100000001b3ull;
    }
    // Shifting the value instead of copying its memory keeps the digest independent of the host's
    // byte order. A uint32_t of 0x01020304 goes in as 04, 03, 02, 01.
    template <class U>
    void unsigned_le(U v) {
        for (size_t i = 0; i < sizeof(U); ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    uint64_t hash() const { return hash_; }

private:
    // The standard 64-bit FNV offset basis; a sink that was fed nothing returns exactly this
    // value.
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// These traits let put recognise a template whatever its arguments are: the general case is false
// and the partial specialisation is true. They match the exact type, which works because put
// deduces T without const or reference.
template <class T>
struct is_std_array : std::false_type {};
template <class T, size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};

// Every record, by structured binding: a record that gains or loses a field
// no longer compiles here, so the digest always covers the whole state.
void put_record(Sink& s, const vexo::MersenneTwister& r);
void put_record(Sink& s, const Profile& r);
void put_record(Sink& s, const Fader& r);
void put_record(Sink& s, const LevelCompleteState& r);
void put_record(Sink& s, const PetSelectState& r);
void put_record(Sink& s, const GameFlow& r);
void put_record(Sink& s, const PetSelectEvent& r);
void put_record(Sink& s, const FlowEvents& r);
void put_record(Sink& s, const FlowStepOutcome& r);
void put_record(Sink& s, const Board& r);
void put_record(Sink& s, const ShopConfig& r);
void put_record(Sink& s, const MessageLine& r);
void put_record(Sink& s, const Creature& r);
void put_record(Sink& s, const Pose& r);
void put_record(Sink& s, const Glove& r);
void put_record(Sink& s, const FoodPellet& r);
void put_record(Sink& s, const Coin& r);
void put_record(Sink& s, const Corpse& r);
void put_record(Sink& s, const DeathAnim& r);
void put_record(Sink& s, const Particle& r);
void put_record(Sink& s, const Pet& r);
void put_record(Sink& s, const Alien& r);
void put_record(Sink& s, const WarpIn& r);
void put_record(Sink& s, const Projectile& r);
void put_record(Sink& s, const StarcatcherRec& r);
void put_record(Sink& s, const IPoint& r);
void put_record(Sink& s, const SoundRequest& r);
void put_record(Sink& s, const InputEvent& r);
void put_record(Sink& s, const ReplayRun& r);

template <class T>
void put(Sink& s, const T& v);

// The comma fold runs strictly left to right, so the fields are hashed in the order they are
// passed.
template <class... F>
void put_all(Sink& s, const F&... f) {
    (put(s, f), ...);
}

// Chooses the encoding at compile time, and the first matching branch wins, so the order of the
// tests matters. Branches not taken are discarded for that T, which lets each one use operations
// that other types lack.
template <class T>
void put(Sink& s, const T& v) {
    // This test must precede the integral one: bool counts as integral, but std::make_unsigned_t
    // does not accept it.
    if constexpr (std::is_same_v<T, bool>) {
        s.byte(v ? 1 : 0);
    } else if constexpr (std::is_enum_v<T>) {
        put(s, static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
        // The width is that of the field's own type: an int32_t of -1 gives four FF bytes, an
        // int16_t of -1 only two. Widening a field thus changes the digests even when its value
        // stays the same.
        s.unsigned_le(static_cast<std::make_unsigned_t<T>>(v));
    } else if constexpr (std::is_same_v<T, float>) {
        // Bit patterns make the comparison stricter than ==, as 0.0 and -0.0 compare equal but
        // hash differently.
        s.unsigned_le(std::bit_cast<uint32_t>(v));
    } else if constexpr (std::is_same_v<T, double>) {
        s.unsigned_le(std::bit_cast<uint64_t>(v));
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        // The length goes first so that neighbouring texts cannot run together: "ab" then "c"
        // differs from "a" then "bc".
        put(s, static_cast<uint64_t>(v.size()));
        for (char c : v) s.byte(static_cast<uint8_t>(c));
    } else if constexpr (is_std_array<T>::value || is_vector<T>::value) {
        put(s, static_cast<uint64_t>(v.size()));
        for (const auto& e : v) put(s, e);
    } else if constexpr (is_optional<T>::value) {
        // The flag keeps an empty optional apart from one holding zero: an empty optional<int32_t>
        // gives the single byte 0, while one holding 0 gives 1 and then four zero bytes.
        put(s, v.has_value());
        if (v) put(s, *v);
    } else if constexpr (is_variant<T>::value) {
        // The index separates alternatives whose contents encode to the same bytes, or to none at
        // all.
        put(s, static_cast<uint64_t>(v.index()));
        std::visit([&s](const auto& alt) { put(s, alt); }, v);
    } else if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, FinishWrite>) {
    } else {
        // Anything left is taken to be a record, so a new record type needs its own put_record
        // overload.
        put_record(s, v);
    }
}

void put_record(Sink& s, const vexo::MersenneTwister& r) {
    // The names bind in declaration order and without copying the record. Reordering the fields of
    // a struct still compiles but changes its digests.
    const auto& [f0, f1] = r;
    put_all(s, f0, f1);
}

void put_record(Sink& s, const Profile& r) {
    const auto& [f0, f1, f2, f3, f4, f5] = r;
    put_all(s, f0, f1, f2, f3, f4, f5);
}

void put_record(Sink& s, const Fader& r) {
    const auto& [f0, f1, f2, f3, f4, f5] = r;
    put_all(s, f0, f1, f2, f3, f4, f5);
}

void put_record(Sink& s, const LevelCompleteState& r) {
    const auto& [f0, f1, f2, f3, f4, f5] = r;
    put_all(s, f0, f1, f2, f3, f4, f5);
}

void put_record(Sink& s, const PetSelectState& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9);
}

void put_record(Sink& s, const GameFlow& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7);
}

void put_record(Sink& s, const PetSelectEvent& r) {
    const auto& [f0, f1] = r;
    put_all(s, f0, f1);
}

void put_record(Sink& s, const FlowEvents& r) {
    const auto& [f0, f1, f2, f3, f4] = r;
    put_all(s, f0, f1, f2, f3, f4);
}

void put_record(Sink& s, const FlowStepOutcome& r) {
    const auto& [f0, f1] = r;
    put_all(s, f0, f1);
}

void put_record(Sink& s, const Board& r) {
    // The compiler checks the number of names here, but not that each is passed on below. When a
    // field is added, extend both lists, or the new field will be bound and left out of the hash.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
                      f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32,
                      f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47,
                      f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58, f59, f60, f61, f62] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
            f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34,
            f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47, f48, f49, f50, f51,
            f52, f53, f54, f55, f56, f57, f58, f59, f60, f61, f62);
}

void put_record(Sink& s, const ShopConfig& r) {
    const auto& [f0, f1, f2, f3] = r;
    put_all(s, f0, f1, f2, f3);
}

void put_record(Sink& s, const MessageLine& r) {
    const auto& [f0, f1, f2, f3, f4] = r;
    put_all(s, f0, f1, f2, f3, f4);
}

void put_record(Sink& s, const Creature& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
                      f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32,
                      f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47,
                      f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58, f59, f60] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
            f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34,
            f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47, f48, f49, f50, f51,
            f52, f53, f54, f55, f56, f57, f58, f59, f60);
}

void put_record(Sink& s, const Pose& r) {
    const auto& [f0, f1, f2, f3, f4, f5] = r;
    put_all(s, f0, f1, f2, f3, f4, f5);
}

void put_record(Sink& s, const Glove& r) {
    const auto& [f0, f1, f2, f3, f4] = r;
    put_all(s, f0, f1, f2, f3, f4);
}

void put_record(Sink& s, const FoodPellet& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15);
}

void put_record(Sink& s, const Coin& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
                      f18] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
            f18);
}

void put_record(Sink& s, const Corpse& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12);
}

void put_record(Sink& s, const DeathAnim& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10);
}

void put_record(Sink& s, const Particle& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6);
}

void put_record(Sink& s, const Pet& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
                      f18, f19, f20, f21, f22] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
            f18, f19, f20, f21, f22);
}

void put_record(Sink& s, const Alien& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
                      f18, f19, f20, f21, f22, f23] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17,
            f18, f19, f20, f21, f22, f23);
}

void put_record(Sink& s, const WarpIn& r) {
    const auto& [f0, f1, f2] = r;
    put_all(s, f0, f1, f2);
}

void put_record(Sink& s, const Projectile& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16] = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16);
}

void put_record(Sink& s, const StarcatcherRec& r) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17]
                      = r;
    put_all(s, f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17);
}

void put_record(Sink& s, const IPoint& r) {
    const auto& [f0, f1] = r;
    put_all(s, f0, f1);
}

void put_record(Sink& s, const SoundRequest& r) {
    const auto& [f0, f1] = r;
    put_all(s, f0, f1);
}

void put_record(Sink& s, const InputEvent& r) {
    const auto& [f0, f1, f2, f3] = r;
    put_all(s, f0, f1, f2, f3);
}

void put_record(Sink& s, const ReplayRun& r) {
    // The step counter and queued events are hashed along with the game, so equal screens reached
    // after different numbers of steps give different digests.
    const auto& [f0, f1, f2, f3, f4] = r;
    put_all(s, f0, f1, f2, f3, f4);
}

}  // namespace

ReplayRun start_run(const Start& start) {
    ReplayRun run;
    run.rng = vexo::mt_seed(start.seed);
    // The second generator is seeded with one draw from the first. The draw is made on both paths
    // below, so run.rng has already advanced by one when the flow is created.
    const vexo::MersenneTwister first = vexo::mt_seed(vexo::mt_next(run.rng));

    // A missing level counts as 1 and others are forced into 1 to 6, so 0 becomes 1 and 9 becomes
    // 6.
    const int32_t level = std::clamp(start.level.value_or(1), 1, 6);
    Profile progress;
    // Finishes the levels before the wanted one in order: level 4 makes calls for 1, 2 and 3, and
    // level 1 makes none.
    for (int32_t j = 1; j < level; ++j) finish_level(progress, 1, static_cast<uint32_t>(j));
    // Progress standing at level 6 is carried over to level 1 of the next tank.
    if (progress.level == 6) {
        progress.tank += 1;
        progress.level = 1;
    }

    // Asking for the finish without a level also skips the new-game flow and starts from untouched
    // progress.
    if (start.level.has_value() || start.finish) {
        run.flow = game_flow_at_level(progress, first, run.rng);
        if (start.finish) {
            // get_if yields null when the screen is not a board, and then nothing is written.
            if (Board* board = std::get_if<Board>(&run.flow.screen)) finish_write(*board);
        }
    } else {
        run.flow = new_game_flow(progress);
    }
    return run;
}

void finish_write(Board& board) {
    board.money = 10000;
    board.egg_pieces = 3;
    // The slot is revealed only if the bar has one for this item and it is still hidden. A
    // repeated call therefore does not reset the flash counter again.
    if (board.shop_bar.bar_slot[ITEM_EGG_PIECE].has_value() &&
        !board.shop_bar.shown[ITEM_EGG_PIECE]) {
        board.shop_bar.shown[ITEM_EGG_PIECE] = true;
        board.shop_bar.flash[ITEM_EGG_PIECE] = 0;
    }
}

// Sorts an action by its type into the matching event queue, where it waits for the next game
// step. The finish write is the exception, as it changes the board at once, ahead of events queued
// earlier for the same step.
void queue(ReplayRun& run, const Action& action) {
    FlowEvents& q = run.queues;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, InputEvent>) {
                q.input_events.push_back(a);
            } else if constexpr (std::is_same_v<A, OverlayEvent>) {
                q.overlay_events.push_back(a);
            } else if constexpr (std::is_same_v<A, TitleEvent>) {
                q.title_events.push_back(a);
            } else if constexpr (std::is_same_v<A, LevelCompleteEvent>) {
                q.level_complete_events.push_back(a);
            } else if constexpr (std::is_same_v<A, PetSelectEvent>) {
                q.pet_select_events.push_back(a);
            } else {
                // This branch takes any type not named above, so a new kind of action needs its
                // own branch or it will act as a finish write. Outside play the action is dropped,
                // not kept for later.
                if (run.flow.mode != FlowMode::Playing) return;
                if (Board* board = std::get_if<Board>(&run.flow.screen)) finish_write(*board);
            }
        },
        action);
}

void step_run(ReplayRun& run, const Script& script) {
    for (const Timed& t : script) {
        // The whole script is scanned each time, so it need not be sorted, and actions sharing a
        // step keep their script order. An action whose step has already passed is not applied.
        if (t.step == run.steps) queue(run, t.action);
    }
    // Actions must be queued before this call to take effect in the step they name. The counter
    // rises only afterwards, so it holds the number of the next step to run.
    run.last = game_flow_step(run.flow, run.queues, run.rng);
    run.steps += 1;
}

uint64_t digest(const ReplayRun& run) {
    Sink s;
    put(s, run);
    return s.hash();
}

// Advances the caller's run and records a digest after each step, so the first differing entry
// shows where two runs part. With run.steps at 10 and a count of 3, it applies script steps 10, 11
// and 12 and leaves the counter at 13. A further call continues from there, and a count of zero or
// less returns an empty list.
std::vector<uint64_t> run_digests(ReplayRun& run, const Script& script, int32_t count) {
    std::vector<uint64_t> out;
    for (int32_t i = 0; i < count; ++i) {
        step_run(run, script);
        out.push_back(digest(run));
    }
    return out;
}

}  // namespace finwhirl::replay
