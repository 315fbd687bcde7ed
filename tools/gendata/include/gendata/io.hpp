#pragma once
// File helpers of the test-data generator.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// Makes a named pipe at the path (its parent folders too), in place of a
// file that the program reads. Throws std::runtime_error on failure; POSIX
// systems only.
void make_fifo(const std::filesystem::path& path);

// Makes a bound UNIX socket at the path (its parent folders too), in place
// of a file that the program reads; the socket itself is closed again, its
// name stays. Throws std::runtime_error on failure; POSIX systems only.
void make_socket(const std::filesystem::path& path);

// Runs the call, which reads the named pipe `fifo`, on a thread of its own:
// true when it returns within a few seconds. Otherwise the pipe is opened for
// writing and closed again, which ends a read that waits on it, and the
// answer is false once the call has returned.
bool returns_without_a_writer(const std::filesystem::path& fifo, const std::function<void()>& call);

// Appends integers in a fixed byte order.
void put_u16le(Bytes& out, uint16_t v);
void put_u32le(Bytes& out, uint32_t v);
void put_u16be(Bytes& out, uint16_t v);
void put_u32be(Bytes& out, uint32_t v);

}  // namespace gendata
