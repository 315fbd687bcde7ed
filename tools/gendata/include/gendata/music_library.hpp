#pragma once
// For the GoogleTest programs that play with the real module-music library:
// DUZE_NEED_MUSIC_LIBRARY(loaded) ends the running test when the library did
// not load (`loaded`: the result of vexo::load_openmpt): a failure where the
// build says that the library is there (DUZE_REQUIRE_MUSIC_LIBRARY 1:
// installed by the set-up, or built beside the Windows test programs), a
// skip elsewhere.

#include <gtest/gtest.h>

#include <string>

#include "vexo/openmpt.hpp"

#define DUZE_NEED_MUSIC_LIBRARY(loaded)                                                 \
    do {                                                                                \
        if (!(loaded).ok()) {                                                           \
            const std::string why_ = vexo::music_error_text((loaded).error());          \
            if (DUZE_REQUIRE_MUSIC_LIBRARY) {                                           \
                FAIL() << "the module-music library did not load: " << why_;            \
            }                                                                           \
            GTEST_SKIP() << "no module-music library here: " << why_;                   \
        }                                                                               \
    } while (0)
