/*
 * Loads libopenmpt at run time and wraps its modules in owning handles. Candidate library names
 * are tried in order; the first that opens has its functions resolved into a shared table, which
 * unloads the library when the last reference goes. Creating a module ties the new pointer to a
 * reference on that table, so the library stays loaded while a module lives. The seek, read and
 * repeat functions call through the handle's table and need a handle that still holds its module.
 */
#include "vexo/openmpt.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "debug_quote.hpp"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <dlfcn.h>
#endif

namespace vexo {

namespace {

void silent_log(const char*, void*) {}

// Names for different platforms share one list: a name foreign to the running system simply fails
// to open and the next is tried.
constexpr std::array<std::string_view, 6> kLibraryNames = {
    "libopenmpt.so.0",    "libopenmpt.so",    "libopenmpt.dll",
    "openmpt.dll",        "libopenmpt.0.dylib", "libopenmpt.dylib",
};

#ifdef _WIN32
std::string last_loader_error() {
    DWORD code = GetLastError();
    char* buf = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buf, hence the
    // cast of &buf; LocalFree must release it. IGNORE_INSERTS is needed because no insert
    // arguments are passed.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPSTR>(&buf), 0, nullptr);
    std::string text = n && buf ? std::string(buf, n) : "error " + std::to_string(code);
    if (buf) LocalFree(buf);
    // System messages usually end in a line break, which would split the combined error text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The library is looked for beside the program and in the system folder
// only: never in the working folder or along PATH, where a planted DLL of
// that name would run its code in the game. A name with its folder loads
// from there.
void* open_library(const std::string& name, std::string& error) {
    // Going through u8string makes the name read as UTF-8 rather than in the active code page.
    const std::filesystem::path file(std::u8string(name.begin(), name.end()));
    HMODULE h = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!h) error = name + ": " + last_loader_error();
    return reinterpret_cast<void*>(h);
}

void close_library(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }
#else
// dlerror returns null when no error is pending, so the caller supplies a text for that case.
std::string last_loader_error(const char* fallback) {
    const char* e = dlerror();
    return e ? std::string(e) : std::string(fallback);
}

void* open_library(const std::string& name, std::string& error) {
    // Clears any older pending error, so that the text read after a failure belongs to this
    // dlopen.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at a first call during playback;
    // RTLD_LOCAL keeps the library's symbols from serving later loaded ones.
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) error = last_loader_error(("cannot open " + name).c_str());
    return h;
}

void close_library(void* handle) { dlclose(handle); }
#endif

}  // namespace

OpenMptLibrary::~OpenMptLibrary() {
    if (library_handle) close_library(library_handle);
}

std::string music_error_text(const MusicError& e) {
    switch (e.kind) {
        case MusicError::Kind::Library:
            return "libopenmpt not available: " + e.text;
        case MusicError::Kind::BadModule:
            return "libopenmpt could not load the module";
    }
    return {};
}

std::string music_error_debug(const MusicError& e) {
    switch (e.kind) {
        case MusicError::Kind::Library:
            return "Library(" + debug_quote(e.text) + ")";
        case MusicError::Kind::BadModule:
            return "BadModule";
    }
    return {};
}

ModuleHandle::ModuleHandle(OpenMptLibraryRef library, openmpt_module* module)
    : library_(std::move(library)), module_(module) {}

// The source's pointer is set to null, since a plain copy would leave two handles destroying one
// module.
ModuleHandle::ModuleHandle(ModuleHandle&& other) noexcept
    : library_(std::move(other.library_)), module_(std::exchange(other.module_, nullptr)) {}

ModuleHandle& ModuleHandle::operator=(ModuleHandle&& other) noexcept {
    // Without this test, self-assignment would destroy the very module being kept.
    if (this != &other) {
        reset();
        library_ = std::move(other.library_);
        module_ = std::exchange(other.module_, nullptr);
    }
    return *this;
}

ModuleHandle::~ModuleHandle() { reset(); }

// Can be called repeatedly: the pointer is nulled as it is destroyed, so a second call finds
// nothing to do.
void ModuleHandle::reset() {
    // The module goes first: releasing the reference may unload the library.
    if (module_) library_->destroy(std::exchange(module_, nullptr));
    library_.reset();
}

Result<void*, std::string> resolve_openmpt_symbol(void* library, const char* name) {
#ifdef _WIN32
    FARPROC p = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    if (!p) return err(std::string(name) + ": " + last_loader_error());
    return reinterpret_cast<void*>(p);
#else
    dlerror();
    void* p = dlsym(library, name);
    // A null address counts as failure even when dlerror has nothing to report; the fallback text
    // then names the symbol.
    if (!p) return err(last_loader_error((std::string("undefined symbol: ") + name).c_str()));
    return p;
#endif
}

namespace {

template <class Fn>
bool resolve_into(void* library, const char* name, Fn& slot, std::string& error) {
    Result<void*, std::string> r = resolve_openmpt_symbol(library, name);
    if (!r) {
        error = r.error();
        return false;
    }
    // The cast checks nothing: the slot's declared type must match the C signature of the named
    // function.
    slot = reinterpret_cast<Fn>(r.value());
    return true;
}

}  // namespace

// Only a failure to open moves on to the next name. A library that opens but lacks a symbol ends
// the search with an error.
Result<OpenMptLibraryRef, MusicError> load_openmpt_from(std::span<const std::string> names) {
    std::string error = "no library names to try";
    for (const std::string& name : names) {
        void* handle = open_library(name, error);
        if (!handle) continue;
        // From here the table owns the handle and unloads it on every path.
        auto lib = std::make_shared<OpenMptLibrary>();
        lib->library_handle = handle;
        // The && chain stops at the first missing symbol, so error still names that one.
        bool ok = resolve_into(handle, "openmpt_module_create_from_memory2", lib->create_from_memory2, error) &&
                  resolve_into(handle, "openmpt_module_destroy", lib->destroy, error) &&
                  resolve_into(handle, "openmpt_module_read_interleaved_stereo", lib->read_interleaved_stereo, error) &&
                  resolve_into(handle, "openmpt_module_set_repeat_count", lib->set_repeat_count, error) &&
                  resolve_into(handle, "openmpt_module_set_position_order_row", lib->set_position_order_row, error) &&
                  resolve_into(handle, "openmpt_module_get_num_orders", lib->get_num_orders, error) &&
                  resolve_into(handle, "openmpt_module_get_duration_seconds", lib->get_duration_seconds, error) &&
                  resolve_into(handle, "openmpt_module_get_current_order", lib->get_current_order, error);
        if (!ok) return err(MusicError{MusicError::Kind::Library, error});
        return OpenMptLibraryRef(std::move(lib));
    }
    // Holds the failure of the last name tried, or the initial text when the list was empty.
    return err(MusicError{MusicError::Kind::Library, error});
}

Result<OpenMptLibraryRef, MusicError> load_openmpt() {
    std::array<std::string, kLibraryNames.size()> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = std::string(kLibraryNames[i]);
    return load_openmpt_from(names);
}

Result<ModuleHandle, MusicError> openmpt_create_module(const OpenMptLibraryRef& library,
                                                       std::span<const uint8_t> bytes) {
    // No log function would be the library's own, which writes its warnings
    // and errors to standard error; this one drops them.
    openmpt_module* mod = library->create_from_memory2(bytes.data(), bytes.size(), silent_log, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod) return err(MusicError{MusicError::Kind::BadModule, {}});
    return ModuleHandle(library, mod);
}

void openmpt_seek_order(ModuleHandle& module, int32_t order) {
    (void)module.library()->set_position_order_row(module.module(), order, 0);
}

size_t openmpt_read_stereo(ModuleHandle& module, int32_t sample_rate, std::span<int16_t> samples) {
    // The library counts stereo frames, not samples: a span of 1024 values asks for 512 frames.
    // The result is in frames too.
    return module.library()->read_interleaved_stereo(module.module(), sample_rate, samples.size() / 2,
                                                     samples.data());
}

void openmpt_set_repeat(ModuleHandle& module, int32_t count) {
    (void)module.library()->set_repeat_count(module.module(), count);
}

// Moving into a local destroys the module before the call returns and leaves the caller's handle
// empty.
void openmpt_destroy_module(ModuleHandle&& module) {
    ModuleHandle dropped(std::move(module));
}

}  // namespace vexo
