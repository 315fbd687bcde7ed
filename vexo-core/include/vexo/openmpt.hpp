#pragma once
// Run-time binding of the module-music library (libopenmpt). The program does
// not link the library: it opens it by file name when music is wanted and
// resolves the eight entry points it needs by name. Without it the game runs
// without music.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "vexo/result.hpp"

namespace vexo {

// The library's own opaque module type.
struct openmpt_module;

// Entry points, with the signatures the library publishes.
using OpenMptLogFn = void (*)(const char* message, void* user);
using OpenMptErrorFn = int (*)(int error, void* user);
using OpenMptCreateFromMemory2Fn = openmpt_module* (*)(const void* filedata, size_t filesize,
                                                       OpenMptLogFn logfunc, void* loguser,
                                                       OpenMptErrorFn errfunc, void* erruser,
                                                       int* error, const char** error_message,
                                                       const void* ctls);
using OpenMptDestroyFn = void (*)(openmpt_module* mod);
using OpenMptReadInterleavedStereoFn = size_t (*)(openmpt_module* mod, int32_t samplerate,
                                                  size_t count, int16_t* interleaved_stereo);
using OpenMptSetRepeatCountFn = int (*)(openmpt_module* mod, int32_t repeat_count);
using OpenMptSetPositionOrderRowFn = double (*)(openmpt_module* mod, int32_t order, int32_t row);
using OpenMptGetNumOrdersFn = int32_t (*)(openmpt_module* mod);
using OpenMptGetDurationSecondsFn = double (*)(openmpt_module* mod);
using OpenMptGetCurrentOrderFn = int32_t (*)(openmpt_module* mod);

// The loaded library and its table of entry points. Built only by
// load_openmpt; read-only afterwards and shared through reference counting,
// so it may be used from the audio thread. The library is unloaded when the
// last reference goes.
struct OpenMptLibrary {
    OpenMptCreateFromMemory2Fn create_from_memory2 = nullptr;
    OpenMptDestroyFn destroy = nullptr;
    OpenMptReadInterleavedStereoFn read_interleaved_stereo = nullptr;
    OpenMptSetRepeatCountFn set_repeat_count = nullptr;
    OpenMptSetPositionOrderRowFn set_position_order_row = nullptr;
    OpenMptGetNumOrdersFn get_num_orders = nullptr;
    OpenMptGetDurationSecondsFn get_duration_seconds = nullptr;
    OpenMptGetCurrentOrderFn get_current_order = nullptr;
    void* library_handle = nullptr;

    OpenMptLibrary() = default;
    OpenMptLibrary(const OpenMptLibrary&) = delete;
    OpenMptLibrary& operator=(const OpenMptLibrary&) = delete;
    ~OpenMptLibrary();
};

using OpenMptLibraryRef = std::shared_ptr<const OpenMptLibrary>;

struct MusicError {
    enum class Kind : uint8_t { Library, BadModule };
    Kind kind = Kind::Library;
    std::string text;  // Library: the loader's description of the failure

    bool operator==(const MusicError&) const = default;
};

// "libopenmpt not available: {}" / "libopenmpt could not load the module".
std::string music_error_text(const MusicError& e);
// Library("...") / BadModule.
std::string music_error_debug(const MusicError& e);

// One open module. Owned by exactly one holder; it keeps the library loaded
// and destroys its module when dropped, before the library can go. Only a
// moved-from handle has a null module.
class ModuleHandle {
public:
    ModuleHandle(OpenMptLibraryRef library, openmpt_module* module);
    ModuleHandle(ModuleHandle&& other) noexcept;
    ModuleHandle& operator=(ModuleHandle&& other) noexcept;
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;
    ~ModuleHandle();

    const OpenMptLibraryRef& library() const { return library_; }
    openmpt_module* module() const { return module_; }

private:
    void reset();

    OpenMptLibraryRef library_;
    openmpt_module* module_ = nullptr;
};

// Opens the first of "libopenmpt.so.0", "libopenmpt.so", "libopenmpt.dll",
// "openmpt.dll", "libopenmpt.0.dylib" and "libopenmpt.dylib" that the loader
// can open and resolves its entry points.
Result<OpenMptLibraryRef, MusicError> load_openmpt();
// The same over a given list of file names.
Result<OpenMptLibraryRef, MusicError> load_openmpt_from(std::span<const std::string> names);

// One entry point of an opened library, or the loader's failure text.
Result<void*, std::string> resolve_openmpt_symbol(void* library, const char* name);

// Opens a module from its bytes; the handle keeps no reference to them.
Result<ModuleHandle, MusicError> openmpt_create_module(const OpenMptLibraryRef& library,
                                                       std::span<const uint8_t> bytes);
void openmpt_seek_order(ModuleHandle& module, int32_t order);
// Renders samples.size() / 2 stereo frames; gives the number rendered.
size_t openmpt_read_stereo(ModuleHandle& module, int32_t sample_rate, std::span<int16_t> samples);
void openmpt_set_repeat(ModuleHandle& module, int32_t count);
// Destroys the module, then lets go of the library: what dropping a handle
// does. The handle is consumed.
void openmpt_destroy_module(ModuleHandle&& module);

}  // namespace vexo
