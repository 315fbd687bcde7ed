// The Steam library list reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "finwhirl_app/startup/setup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const std::string& folder : finwhirl::app::vdf_library_paths(text)) {
        // A folder is a piece of one line, never longer, never across lines.
        if (folder.empty() || folder.find('\n') != std::string::npos) __builtin_trap();
        total += folder.size();
    }
    if (total > size) __builtin_trap();
    return 0;
}
