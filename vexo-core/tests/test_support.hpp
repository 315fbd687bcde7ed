#pragma once
// Helpers shared by the framework's tests: a fresh folder for the running test,
// and the real module-music library or the test's end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh, empty folder for the running test under the build's test folder:
// <area>/<suite>.<test>, emptied first so that a rerun starts clean.
inline std::filesystem::path test_dir(std::string_view area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::filesystem::path dir = std::filesystem::path(DUZE_TEST_BINARY_DIR) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace test_support

// Ends the running test when the real module-music library did not load
// (`loaded`: the result of vexo::load_openmpt): a failure where the build
// says that the library is there (DUZE_REQUIRE_MUSIC_LIBRARY 1: installed by
// the set-up, or built beside the Windows test programs), a skip elsewhere.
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
