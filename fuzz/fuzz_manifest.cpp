// The resource-manifest reader on arbitrary text: it must return a manifest
// or an error, never crash, hang or run out of memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexo/resources.hpp"

// Parses the input as a manifest and traps when the outcome contradicts itself. A failed parse
// must report a line inside the text and a non-empty debug message; a successful one must hold
// image grids of at least one cell and entries that their own ids find again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = vexo::parse_resource_manifest(text);
    if (!result.ok()) {
        const uint64_t lines =
            static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        const uint64_t line = result.error().line();
        if (line < 1 || line > lines) __builtin_trap();
        if (vexo::manifest_error_debug(result.error()).empty()) __builtin_trap();
        return 0;
    }
    size_t looked_up = 0;
    for (const vexo::ManifestGroup& group : result->groups) {
        for (const vexo::ManifestResource& entry : group.entries) {
            if (const auto* image = std::get_if<vexo::ManifestResource::Image>(&entry.value)) {
                if (image->cols < 1 || image->rows < 1) __builtin_trap();
            }
            // The count runs across all groups, so only the first 16 entries are looked up.
            if (looked_up++ < 16 && vexo::find_resource(*result, entry.id()) == nullptr) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
