#pragma once
// Helpers shared by the framework's tests: a fresh folder for the running test.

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
