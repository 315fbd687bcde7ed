/*
 * Checks the command line reader against tables of inputs and expected results. parse_command_line
 * takes whole argument lists, while parse_seed and parse_level are tested directly on single texts
 * to pin down their number grammar. The last test covers the seed taken from a clock time and how
 * start_seed chooses between it and a given one. Times are passed in rather than read from the
 * clock, so the results are repeatable and no test depends on another.
 */
#include "finwhirl_app/startup/cmdline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace finwhirl::app {
namespace {

// The whole CommandLine is compared, so an option that sets a field it should not touch fails the
// case as well.
struct LineCase {
    std::vector<std::string> args;
    CommandLine expected;
};

// Starts from a default CommandLine and applies the change, so a case names just the fields that
// should differ from the defaults.
CommandLine with(auto&& change) {
    CommandLine c;
    change(c);
    return c;
}

TEST(CommandLine, MatchingRules) {
    // Options are looked up independently of each other, so an argument consumed as a value can
    // also count as an option. The first occurrence is final even when its value is bad: "--seed x
    // --seed 6" gives no seed at all. For levels, an unusable value still sets level_given and
    // leaves the level at its default.
    const std::vector<LineCase> cases = {
        {{"prog"}, {}},
        {{}, {}},
        {{"prog", "--data", "/games/fm"}, with([](auto& c) { c.data = "/games/fm"; })},
        // An option with a value that stands last is absent.
        {{"prog", "--data"}, {}},
        {{"prog", "--dump-frames"}, {}},
        {{"prog", "--dump-frames", "out"}, with([](auto& c) { c.dump_frames = "out"; })},
        // The first occurrence counts.
        {{"prog", "--data", "a", "--data", "b"}, with([](auto& c) { c.data = "a"; })},
        {{"prog", "--data", "--data", "b"}, with([](auto& c) { c.data = "--data"; })},
        // A value that looks like an option is also seen as that option.
        {{"prog", "--data", "--version"}, with([](auto& c) {
             c.data = "--version";
             c.version = true;
         })},
        {{"prog", "--dump-frames", "--no-music"}, with([](auto& c) {
             c.dump_frames = "--no-music";
             c.no_music = true;
         })},
        // Whole arguments only, case-sensitive.
        {{"prog", "--DATA", "x", "--data=x", " --finish", "--finish ", "-finish", "--Version"}, {}},
        // The program's own path is tested too.
        {{"--finish"}, with([](auto& c) { c.finish = true; })},
        {{"--data", "x"}, with([](auto& c) { c.data = "x"; })},
        {{"prog", "x", "--no-music", "y"}, with([](auto& c) { c.no_music = true; })},
        // Seeds.
        {{"prog", "--seed", "0"}, with([](auto& c) { c.seed = 0; })},
        {{"prog", "--seed", "+7"}, with([](auto& c) { c.seed = 7; })},
        {{"prog", "--seed", "-7"}, {}},
        {{"prog", "--seed"}, {}},
        {{"prog", "--seed", "--finish"}, with([](auto& c) { c.finish = true; })},
        {{"prog", "--seed", "5", "--seed", "6"}, with([](auto& c) { c.seed = 5; })},
        {{"prog", "--seed", "x", "--seed", "6"}, {}},
        // Levels: the first "--level" decides whether the game starts at once.
        {{"prog", "--level"}, {}},
        {{"prog", "--level", "3"}, with([](auto& c) {
             c.level_given = true;
             c.level = 3;
         })},
        {{"prog", "--level", "0"}, with([](auto& c) { c.level_given = true; })},
        {{"prog", "--level", "-3"}, with([](auto& c) { c.level_given = true; })},
        {{"prog", "--level", "x"}, with([](auto& c) { c.level_given = true; })},
        {{"prog", "--level", ""}, with([](auto& c) { c.level_given = true; })},
        {{"prog", "--level", "99"}, with([](auto& c) {
             c.level_given = true;
             c.level = 6;
         })},
        {{"prog", "--level", "--level", "4"}, with([](auto& c) { c.level_given = true; })},
        {{"prog", "--finish", "--level", "5", "--no-music"}, with([](auto& c) {
             c.finish = true;
             c.level_given = true;
             c.level = 5;
             c.no_music = true;
         })},
    };
    for (const LineCase& tc : cases) {
        std::string shown;
        // Brackets make empty arguments and stray spaces visible in a failure message, for example
        // in " --finish".
        for (const auto& a : tc.args) shown += "[" + a + "]";
        EXPECT_EQ(parse_command_line(tc.args), tc.expected) << shown;
    }
}

TEST(CommandLine, SeedGrammar) {
    // One optional plus sign, then decimal digits up to the 32-bit maximum. The limit is on the
    // value, not the length, so long runs of leading zeros pass, while 4294967296 is refused
    // rather than wrapped to 0.
    const std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
        {"0", 0u},
        {"7", 7u},
        {"+7", 7u},
        {"000000000000000000000042", 42u},
        {"4294967295", 4294967295u},
        {"+4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-7", std::nullopt},
        {"-0", std::nullopt},
        {"++7", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7x", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit one
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_seed(text), expected) << "[" << text << "]";
    }
}

TEST(CommandLine, LevelGrammarAndRange) {
    // parse_level checks the grammar and the int32_t range but not which levels exist, so -3 stays
    // -3. Minus signs are accepted here, even in "-0", which parse_seed refuses.
    const std::vector<std::pair<std::string, std::optional<int32_t>>> grammar = {
        {"3", 3},
        {"+3", 3},
        {"-3", -3},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {" 3", std::nullopt},
        {"3.0", std::nullopt},
    };
    for (const auto& [text, expected] : grammar) {
        EXPECT_EQ(parse_level(text), expected) << "[" << text << "]";
    }

    // parse_command_line limits the parsed number to 1 through 6. A text that does not parse gives
    // 1, so 2147483647 is cut to 6, but 2147483648, one more, no longer fits and yields 1.
    const std::vector<std::pair<std::string, int32_t>> levels = {
        {"1", 1}, {"2", 2}, {"6", 6}, {"7", 6}, {"2147483647", 6},
        {"-2147483648", 1}, {"2147483648", 1}, {"+4", 4},
    };
    for (const auto& [text, expected] : levels) {
        const CommandLine c = parse_command_line({"prog", "--level", text});
        EXPECT_TRUE(c.level_given) << text;
        EXPECT_EQ(c.level, expected) << text;
    }
}

TEST(CommandLine, ClockSeedIsTheSubSecondNanoseconds) {
    using namespace std::chrono;
    // Builds a time point from nanoseconds since 1970. The tick of system_clock differs between
    // platforms, and a conversion to a coarser one needs the explicit cast.
    const auto at = [](int64_t ns) {
        return system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(ns)));
    };
    EXPECT_EQ(clock_seed(at(0)), 0u);
    // Whole seconds are dropped: of 1,700,000,000.123456789 s only 123456789 remains, so the seed
    // stays below one billion.
    EXPECT_EQ(clock_seed(at(1'700'000'000'123'456'789)), 123'456'789u);
    EXPECT_EQ(clock_seed(at(1'700'000'000'999'999'999)), 999'999'999u);
    EXPECT_EQ(clock_seed(at(5'000'000'000)), 0u);
    // Before 1970 the seed is fixed.
    EXPECT_EQ(clock_seed(at(-1)), 4357u);
    EXPECT_EQ(clock_seed(at(-1'500'000'000)), 4357u);

    // A valid seed wins over the clock; an invalid one falls back to it.
    EXPECT_EQ(start_seed(parse_command_line({"p", "--seed", "0"}), at(77)), 0u);
    // The refused "-7" leaves no seed, so the clock's 77 is used. The seed 0 above must count as
    // given, so the choice depends on whether a seed is present and not on whether it is nonzero.
    EXPECT_EQ(start_seed(parse_command_line({"p", "--seed", "-7"}), at(77)), 77u);
    EXPECT_EQ(start_seed(parse_command_line({"p"}), at(-5)), 4357u);
}

}  // namespace
}  // namespace finwhirl::app
