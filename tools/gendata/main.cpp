// finwhirl-gendata: writes synthetic game data for the tests.
//
//   finwhirl-gendata install <dir>      a whole game-data folder
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "gendata/install.hpp"

namespace {

int usage() {
    std::fputs("usage: finwhirl-gendata install <dir>\n", stderr);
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "finwhirl-gendata: %s\n", e.what());
        return 1;
    }
    return usage();
}
