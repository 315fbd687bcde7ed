#include "gendata/install.hpp"

#include "gendata/game_fonts.hpp"
#include "gendata/io.hpp"

namespace gendata {

void write_install(const std::filesystem::path& dir, const InstallOptions&) {
    namespace fs = std::filesystem;
    for (const char* sub : {"images", "sounds", "data", "music", "properties"}) {
        fs::create_directories(dir / sub);
    }
    write_fonts(dir);
    write_text(dir / "properties/resources.xml",
               "<?xml version=\"1.0\"?>\n<ResourceManifest>\n</ResourceManifest>\n");
}

}  // namespace gendata
