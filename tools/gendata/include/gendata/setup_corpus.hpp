#pragma once
// Seed corpora for the start-up text readers: Steam library lists and
// "data-path.txt" files.

#include <filesystem>

namespace gendata {

void write_vdf_corpus(const std::filesystem::path& dir);
void write_data_path_corpus(const std::filesystem::path& dir);

}  // namespace gendata
