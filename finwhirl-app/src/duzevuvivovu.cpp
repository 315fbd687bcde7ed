#include "finwhirl_app/duzevuvivovu.hpp"

#include <cstdio>
#include <cstring>

namespace finwhirl::app {

int run_main(int argc, char** argv) {
    // "--version" is answered before anything else, wherever it stands.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("duzevuvivovu 0.1.0\n", stdout);
            return 0;
        }
    }
    std::fputs("duzevuvivovu: the game is not built yet\n", stderr);
    return 1;
}

}  // namespace finwhirl::app
