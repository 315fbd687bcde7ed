// The "data-path.txt" path-line reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "finwhirl_app/startup/setup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)finwhirl::app::is_utf8(text);
    if (auto line = finwhirl::app::first_path_line(text)) {
        // One line with its quotes taken off both ends.
        if (line->size() > size || line->find('\n') != std::string::npos) __builtin_trap();
        if (!line->empty() && (line->front() == '"' || line->back() == '"')) __builtin_trap();
    }
    return 0;
}
