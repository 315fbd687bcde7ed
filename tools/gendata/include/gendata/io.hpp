#pragma once
// File helpers of the test-data generator.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gendata {

using Bytes = std::vector<uint8_t>;

// Writes the bytes to the path, creating the parent folders. Throws
// std::runtime_error on failure (the generator is a test tool).
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
// Writes each text as "<stem><n><extension>" under the folder, n counting
// from 0 (a seed corpus of small texts).
void write_numbered_texts(const std::filesystem::path& dir, std::string_view stem,
                          std::string_view extension, std::span<const std::string_view> texts);

// Appends integers in a fixed byte order.
void put_u16le(Bytes& out, uint16_t v);
void put_u32le(Bytes& out, uint32_t v);
void put_u16be(Bytes& out, uint16_t v);
void put_u32be(Bytes& out, uint32_t v);

}  // namespace gendata
