#pragma once
// A synthetic game-data folder: "properties/resources.xml", "images",
// "sounds", "data" and "music", made from nothing but code.

#include <filesystem>

namespace gendata {

struct InstallOptions {
    // Later needs add switches here (broken files, missing pieces, sizes).
};

void write_install(const std::filesystem::path& dir, const InstallOptions& options = {});

}  // namespace gendata
