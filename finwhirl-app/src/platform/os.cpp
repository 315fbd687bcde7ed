// Operating-system services for Windows and POSIX: process set-up, signals, own folder, environment, child process, whole files.
#include "finwhirl_app/platform/os.hpp"

#include "vexo/file_open.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// (after windows.h, which they need)
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cwchar>
#else
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves it to the program to declare this; run_and_wait copies the child's environment from
// it.
extern char** environ;
#endif

namespace finwhirl::app::platform {

namespace fs = std::filesystem;

namespace {

// A bare file name has an empty parent path. That becomes nullopt, since an empty folder joined
// with a name would point into the working folder.
std::optional<fs::path> parent_of(const fs::path& exe) {
    fs::path parent = exe.parent_path();
    if (parent.empty()) return std::nullopt;
    return parent;
}

}  // namespace

vexo::Result<std::vector<uint8_t>, std::string> read_file(const fs::path& file, uintmax_t max_bytes) {
    auto bytes = vexo::read_regular_file(file, max_bytes);
    if (!bytes) return vexo::err(vexo::file_read_error_text(bytes.error()));
    return std::move(bytes).value();
}

#ifdef _WIN32

namespace {

// The first call only measures and the second fills. The length is passed explicitly, so n counts
// no terminator and equals the final size: the two UTF-8 bytes of "é" give n = 1. Empty input
// returns early because the API rejects a length of zero.
std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t* s, size_t size) {
    if (size == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

// Widens each char by value, which is right for ASCII only; text that may hold other characters
// has to go through widen.
std::wstring ascii_wide(const char* s) { return std::wstring(s, s + std::strlen(s)); }

std::optional<std::wstring> env_wide(const std::wstring& name) {
    // A length of zero does not by itself mean that the variable is missing, so the last error
    // decides. Clearing it first keeps a stale "not found" from an earlier call from making an
    // empty variable look unset.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::wstring();
    }
    // The measuring call counts the terminating null and the filling call does not: for "abc" n is
    // 4, then 3, and the resize drops the extra character.
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(name.c_str(), value.data(), n);
    value.resize(n);
    return value;
}

// One argument quoted so that the child's command-line parser gives it back
// unchanged.
std::wstring quote_argument(const std::wstring& arg) {
    // An empty argument still needs its quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
        if (i == arg.size()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        // Backslashes before a quote are doubled and one more escapes the quote itself, so a\"b is
        // written with three backslashes before the quote. Before any other character they are
        // literal and stay as they are.
        if (arg[i] == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out.push_back(arg[i]);
    }
    out.push_back(L'"');
    return out;
}

// The program in the folders of PATH, in order (".exe" added to a name
// without an extension). The current folder is not searched.
std::optional<std::wstring> search_path(const std::wstring& program) {
    std::wstring name = program;
    if (fs::path(name).extension().empty()) name += L".exe";
    const auto path = env_wide(L"PATH");
    if (!path) return std::nullopt;
    size_t start = 0;
    // With no further semicolon, end is the size and start becomes size + 1, which ends the loop.
    // An empty PATH gives one empty piece, skipped below.
    while (start <= path->size()) {
        size_t end = path->find(L';', start);
        if (end == std::wstring::npos) end = path->size();
        std::wstring dir = path->substr(start, end - start);
        if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
        // An empty entry would leave the bare name as candidate, which Windows resolves against
        // the current folder.
        if (!dir.empty()) {
            const std::wstring candidate = (fs::path(dir) / name).wstring();
            const DWORD attrs = GetFileAttributesW(candidate.c_str());
            if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Matches a whole "NAME=value" entry: the '=' must stand right after the name, so PATH does not
// match PATHEXT=. The size test comes first to keep that index in range. Case is ignored, as
// Windows does for variable names.
bool same_name(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
    return CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// True when the standard handle leads somewhere (a console, a file or a
// pipe).
bool handle_in_use(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

// The wide command line is parsed again so that the result is UTF-8 whatever the code page; argv
// serves only when that parsing fails.
std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(narrow(wide[i], std::wcslen(wide[i])));
    LocalFree(wide);
    return out;
}

void set_up_process() {
    // Before SDL or anything else loads a DLL by its bare name: the default
    // search would go on to the working folder and PATH for a name that
    // System32 lacks (SHCORE.DLL on older Windows).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Only character handling follows the user's locale; number formatting keeps the "C" decimal
    // point.
    std::setlocale(LC_CTYPE, "");
}

bool catch_signal_if_default(int sig, void (*handler)(int)) {
    // std::signal cannot just ask for the current handler, so the new one goes in first and the
    // old one is put back unless it was the default. A signal that was being ignored thus stays
    // ignored.
    auto previous = std::signal(sig, handler);
    if (previous == SIG_DFL) return true;
    if (previous != SIG_ERR) std::signal(sig, previous);
    return false;
}

void set_up_console() {
    const bool out = handle_in_use(STD_OUTPUT_HANDLE), err = handle_in_use(STD_ERROR_HANDLE);
    // Only a stream that leads nowhere is reopened on the parent's console; one redirected to a
    // file or pipe keeps its target.
    if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out) (void)std::freopen("CONOUT$", "w", stdout);
        if (!err) (void)std::freopen("CONOUT$", "w", stderr);
    }
    // The same bytes in a console, a file or a pipe as on other systems.
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

std::optional<fs::path> executable_dir() {
    std::wstring buf(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::nullopt;
        // A path that does not fit is cut and n equals the buffer size, so only a smaller n proves
        // it whole. The buffer doubles from 260 up to 66560 characters before this gives up.
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        if (buf.size() >= 65536) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return parent_of(fs::path(buf));
}

std::optional<fs::path> env_path(const char* name) {
    auto value = env_wide(ascii_wide(name));
    if (!value) return std::nullopt;
    return fs::path(*value);
}

bool display_available() { return true; }

// Returns true once the child was started and waited for; its exit code is not read.
bool run_and_wait(const std::string& program, const std::vector<std::string>& args,
                  const std::string& name, const std::string& value) {
    const auto exe = search_path(widen(program));
    if (!exe) return false;

    std::wstring command_line = quote_argument(*exe);
    for (const std::string& a : args) command_line += L" " + quote_argument(widen(a));

    // This process's environment with the one variable replaced or added.
    const std::wstring wname = widen(name);
    std::wstring block;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        // The block is a run of null-terminated strings closed by an empty one, so each step skips
        // a string and its null.
        for (const wchar_t* p = env; *p; p += std::wcslen(p) + 1) {
            const std::wstring entry(p);
            if (!same_name(entry, wname)) block += entry + L'\0';
        }
        FreeEnvironmentStringsW(env);
    }
    block += wname + L"=" + widen(value) + L'\0';
    // This second null is the empty string that ends the block.
    block += L'\0';

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write to the command line, hence the mutable buffer. The wide environment
    // block needs CREATE_UNICODE_ENVIRONMENT, or it would be read as ANSI text.
    if (!CreateProcessW(exe->c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &si,
                        &pi)) {
        return false;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

#else

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void set_up_process() { std::setlocale(LC_CTYPE, ""); }

bool catch_signal_if_default(int sig, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) return false;
    // With SA_SIGINFO set the handler is stored in sa_sigaction, so sa_handler means something
    // only after that flag is ruled out.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
    struct sigaction caught {};
    caught.sa_handler = handler;
    sigemptyset(&caught.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    caught.sa_flags = SA_RESTART;
    return sigaction(sig, &caught, nullptr) == 0;
}

void set_up_console() {}

std::optional<fs::path> executable_dir() {
    std::error_code ec;
    // This link is Linux's; where it cannot be read, ec is set and the folder is reported as
    // unknown.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return parent_of(exe);
}

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return fs::path(value);
}

bool display_available() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (value && *value) return true;
    }
    return false;
}

bool run_and_wait(const std::string& program, const std::vector<std::string>& args,
                  const std::string& name, const std::string& value) {
    // This process's environment with the one variable replaced or added.
    const std::string prefix = name + "=";
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        // The prefix includes the '=', so replacing FOO leaves FOOBAR=1 alone.
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) entries.emplace_back(*e);
    }
    entries.push_back(prefix + value);

    // The pointers lead into the strings of entries, which must be complete by now: growing it
    // later could move them. The same holds for argv_text and argv below.
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Failure is a returned error number, not -1 with errno. The name is looked up in PATH unless
    // it contains a slash.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return false;
    }
    int status = 0;
    // A signal handled during the wait is no reason to leave the child behind, so only EINTR
    // repeats the call.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

#endif

}  // namespace finwhirl::app::platform
