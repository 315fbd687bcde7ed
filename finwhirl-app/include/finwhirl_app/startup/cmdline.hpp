#pragma once
// The command line: the start options read from the process's arguments.
//
// An option matches an argument only when the two are equal byte for byte.
// Every argument is tested, the program's own path and the values of other
// options included, and the first match of each option counts. An option
// with a value takes the argument after it, whatever it is; one that stands
// last counts as absent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace finwhirl::app {

struct CommandLine {
    bool version = false;                     // "--version"
    std::optional<std::string> data;          // "--data <folder>"
    bool no_music = false;                    // "--no-music"
    std::optional<uint32_t> seed;             // "--seed <n>" when its value is valid
    bool level_given = false;                 // the first "--level" has a value
    int32_t level = 1;                        // "--level <n>", kept to 1 .. 6
    bool finish = false;                      // "--finish"
    std::optional<std::string> dump_frames;   // "--dump-frames <folder>"

    bool operator==(const CommandLine&) const = default;
};

// The options of an argument list (the program's path first).
CommandLine parse_command_line(const std::vector<std::string>& args);

// A seed value: an optional "+" and one or more decimal digits, at most
// 4294967295; anything else is none.
std::optional<uint32_t> parse_seed(std::string_view text);

// A level value: an optional "+" or "-" and one or more decimal digits within
// the signed 32-bit range; anything else is none.
std::optional<int32_t> parse_level(std::string_view text);

// The seed when none is given: the sub-second part, in nanoseconds, of the
// time since 1970-01-01 00:00:00 UTC; 4357 when the clock reads earlier.
uint32_t clock_seed(std::chrono::system_clock::time_point now);

// The given seed, else the clock seed of now.
uint32_t start_seed(const CommandLine& options, std::chrono::system_clock::time_point now);

}  // namespace finwhirl::app
