// The command line: the start options read from the process's arguments.
#include "finwhirl_app/startup/cmdline.hpp"

#include <algorithm>

namespace finwhirl::app {

namespace {

using Args = std::vector<std::string>;

// Turns the argument list into start options and picks the random seed. Each option is looked up
// on its own across the whole list, so order between options does not matter and unknown arguments
// are ignored. Numbers that do not parse raise no error: a bad seed falls back to the clock, a bad
// level to 1.
bool has_flag(const Args& args, std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

// The argument after the first match of the option; none when the option is
// absent or its first match stands last.
std::optional<std::string> value_of(const Args& args, std::string_view option) {
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return *(it + 1);
}

// One or more decimal digits, at most `limit`.
std::optional<uint64_t> parse_digits(std::string_view text, uint64_t limit) {
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checking after each digit keeps the value within the limit, so with the 32-bit limits
        // used here the next multiplication cannot overflow 64 bits.
        if (v > limit) return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<uint32_t> parse_seed(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto v = parse_digits(text, UINT32_MAX);
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

std::optional<int32_t> parse_level(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    auto v = parse_digits(text, limit);
    if (!v) return std::nullopt;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(*v)) : static_cast<int32_t>(*v);
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine o;
    o.version = has_flag(args, "--version");
    o.data = value_of(args, "--data");
    o.no_music = has_flag(args, "--no-music");
    if (auto s = value_of(args, "--seed")) o.seed = parse_seed(*s);
    if (auto l = value_of(args, "--level")) {
        o.level_given = true;
        // 9 becomes 6 and -3 becomes 1, but a number beyond 32 bits fails to parse and so gives 1,
        // not 6.
        o.level = std::clamp(parse_level(*l).value_or(1), 1, 6);
    }
    o.finish = has_flag(args, "--finish");
    o.dump_frames = value_of(args, "--dump-frames");
    return o;
}

uint32_t clock_seed(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto since = now.time_since_epoch();
    if (since < since.zero()) return 4357;
    // Only the part below a second is kept: 12.25 s gives 250000000. It stays under 1000000000 and
    // so fits 32 bits.
    const auto sub_second = since - duration_cast<seconds>(since);
    return static_cast<uint32_t>(duration_cast<nanoseconds>(sub_second).count());
}

uint32_t start_seed(const CommandLine& options, std::chrono::system_clock::time_point now) {
    return options.seed ? *options.seed : clock_seed(now);
}

}  // namespace finwhirl::app
