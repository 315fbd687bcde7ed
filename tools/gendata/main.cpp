// finwhirl-gendata: writes synthetic game data for the tests.
//
//   finwhirl-gendata install <dir> [options]  a whole game-data folder
//   finwhirl-gendata corpus <target> <dir>    a seed corpus for a fuzz target
//
// Options of install:
//   --full-size                hundreds of textured images (benchmarks)
//   --broken-manifest          the manifest does not parse
//   --broken-image             "images/food.png" is no picture
//   --without <relative path>  that file is not written ("sounds/hatch.ogg")
//   --without-entry <id>       that manifest entry and its files are left out
//   --huge-images <n>          n more entries, each a 3500 x 3500 single-colour PNG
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
    std::fputs(
        "usage: finwhirl-gendata install <dir> [--full-size] [--broken-manifest] [--broken-image]\n"
        "                                [--without <relative path>]... [--without-entry <id>]...\n"
        "                                [--huge-images <n>]\n"
        "       finwhirl-gendata corpus <target> <dir>\n",
        stderr);
    return 2;
}

// The options after "install <dir>"; false on an unknown one.
bool read_install_options(int argc, char** argv, gendata::InstallOptions& options) {
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--full-size") {
            options.full_size = true;
        } else if (arg == "--broken-manifest") {
            options.broken_manifest = true;
        } else if (arg == "--broken-image") {
            options.broken_image = true;
        } else if (arg == "--without" && i + 1 < argc) {
            options.without.push_back(argv[++i]);
        } else if (arg == "--without-entry" && i + 1 < argc) {
            options.without_entries.push_back(argv[++i]);
        } else if (arg == "--huge-images" && i + 1 < argc) {
            options.huge_images = static_cast<uint32_t>(std::stoul(argv[++i]));
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    try {
        if (cmd == "install") {
            gendata::InstallOptions options;
            if (!read_install_options(argc, argv, options)) return usage();
            gendata::write_install(argv[2], options);
            return 0;
        }
        if (cmd == "corpus" && argc >= 4) {
            for (const Corpus& c : kCorpora) {
                if (std::strcmp(c.target, argv[2]) == 0) {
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
