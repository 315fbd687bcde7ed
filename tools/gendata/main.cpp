// finwhirl-gendata: writes synthetic game data for the tests.
//
//   finwhirl-gendata install <dir>          a whole game-data folder
//   finwhirl-gendata corpus <target> <dir>  a seed corpus for a fuzz target
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "gendata/au.hpp"
#include "gendata/fonts.hpp"
#include "gendata/images.hpp"
#include "gendata/install.hpp"
#include "gendata/manifest.hpp"
#include "gendata/setup_corpus.hpp"

namespace {

using CorpusWriter = void (*)(const std::filesystem::path&);

struct Corpus {
    const char* target;
    CorpusWriter write;
};

// One line per fuzz target that has a seed corpus.
const Corpus kCorpora[] = {
    {"au", gendata::write_au_corpus},
    {"image", gendata::write_image_corpus},
    {"vdf", gendata::write_vdf_corpus},
    {"data_path", gendata::write_data_path_corpus},
    {"manifest", gendata::write_manifest_corpus},
    {"font", gendata::write_font_corpus},
};

int usage() {
    std::fputs("usage: finwhirl-gendata install <dir> | corpus <target> <dir>\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    try {
        if (cmd == "install") {
            gendata::write_install(argv[2]);
            return 0;
        }
        if (cmd == "corpus" && argc >= 4) {
            for (const Corpus& c : kCorpora) {
                if (c.write && std::strcmp(c.target, argv[2]) == 0) {
                    std::filesystem::create_directories(argv[3]);
                    c.write(argv[3]);
                    return 0;
                }
            }
            std::fprintf(stderr, "finwhirl-gendata: no corpus for %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "finwhirl-gendata: %s\n", e.what());
        return 1;
    }
    return usage();
}
