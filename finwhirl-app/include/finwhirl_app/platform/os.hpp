#pragma once
// The few services of the operating system that start-up needs, for Windows
// and for POSIX systems: the process's own settings and its stop signals,
// the program's own folder, the environment, a child process that is waited
// for, and whole files read into memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vexo/result.hpp"

namespace finwhirl::app::platform {

// The program's arguments as UTF-8 texts, its own path first. On Windows
// they are taken from the wide-character command line, so that names in any
// script arrive whole; elsewhere they are `argv` as given.
std::vector<std::string> arguments(int argc, char** argv);

// The process's own settings, made first thing, before any thread starts
// and before any library is loaded: the C library's character type follows
// the user's locale (setlocale is not safe while other threads run); on
// Windows every later DLL load of the process that names no folder, SDL's
// among them, looks beside the program and in the system folder only, never
// in the working folder or along PATH.
void set_up_process();

// Sets `handler` for signal `sig` when its action is the default one, and
// leaves an ignored or otherwise handled signal as it is, without changing
// it even for a moment. (The Windows C runtime cannot be asked without
// setting: there a signal of another action gets it back at once; a Windows
// process starts with every signal at its default, inheriting none
// ignored.) True when the handler was set.
bool catch_signal_if_default(int sig, void (*handler)(int));

// On Windows the program has no console of its own: when it was started
// from one and its standard output or error goes nowhere, they are joined
// to that console; and both write lines that end in LF alone, as on every
// other system. Elsewhere nothing is done.
void set_up_console();

// The folder that holds this program's executable; none when the
// executable's path cannot be obtained or has no parent folder.
std::optional<std::filesystem::path> executable_dir();

// The value of an environment variable as a path; none when it is not set.
std::optional<std::filesystem::path> env_path(const char* name);

// True when a window can be shown (always on Windows; elsewhere when an X11
// or Wayland display is named in the environment).
bool display_available();

// Starts `program`, found through the executable search path, with the
// arguments (UTF-8), the environment of this process and one further
// variable `name` = `value` (UTF-8) set for the child alone, and waits for
// its end. False when the child could not be started; its exit status is
// not looked at.
bool run_and_wait(const std::string& program, const std::vector<std::string>& args,
                  const std::string& name, const std::string& value);

// The whole file, or the system's description of the failure. Only a
// regular file is read (a pipe, a device or a folder fails at once, without
// waiting); a file of more than `max_bytes` bytes fails as too large.
vexo::Result<std::vector<uint8_t>, std::string> read_file(const std::filesystem::path& file,
                                                          uintmax_t max_bytes = UINTMAX_MAX);

}  // namespace finwhirl::app::platform
