/*
 * Checks read_regular_file on real files made in a test directory. Regular files within the byte
 * limit, also when reached through a link, must come back whole. Folders, pipes, sockets, devices,
 * missing files and files over the limit must return an error with the right kind and text,
 * without waiting.
 */
#include "vexo/file_open.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gendata/io.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::FileReadError;
using Kind = FileReadError::Kind;
using test_support::test_dir;

TEST(ReadRegularFile, ReadsWholeFilesWithinTheLimit) {
    const fs::path dir = test_dir("file_open");
    const std::string text(70000, 'x');  // more than one chunk
    gendata::write_text(dir / "big.txt", text);
    std::vector<const char*> names = {"big.txt"};
#ifndef _WIN32  // (Windows makes no symbolic links without rights)
    fs::create_symlink(dir / "big.txt", dir / "link.txt");
    names.push_back("link.txt");
#endif
    gendata::write_text(dir / "empty.txt", "");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The limit equals the file's size, which must still be allowed. The next test sets it one
        // byte lower and expects TooLarge.
        const auto whole = vexo::read_regular_file(dir / name, text.size());
        ASSERT_TRUE(whole.ok()) << vexo::file_read_error_text(whole.error());
        EXPECT_EQ(std::string(whole->begin(), whole->end()), text);
    }
    // A limit of 0 still admits a file of 0 bytes.
    const auto empty = vexo::read_regular_file(dir / "empty.txt", 0);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
#ifdef __linux__
    // The kernel's own files say they are empty and are not: read on to the end.
    const auto status = vexo::read_regular_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.ok()) << vexo::file_read_error_text(status.error());
    EXPECT_EQ(std::string(status->begin(), status->begin() + 5), "Name:");
#endif
}

TEST(ReadRegularFile, EveryOtherKindFailsAtOnceWithItsReason) {
    const fs::path dir = test_dir("file_open");
    gendata::write_text(dir / "big.txt", std::string(70000, 'x'));
    fs::create_directories(dir / "folder");
    struct Case {
        const char* what;
        fs::path path;
        uintmax_t limit;
        Kind kind;
        std::string text;
    };
    std::vector<Case> cases = {
        {"one byte over the limit", dir / "big.txt", 69999, Kind::TooLarge, "File too large"},
        {"missing", dir / "missing.txt", 100, Kind::Open, "No such file or directory"},
        // (Windows refuses to open a folder as a file: it is still a folder.)
        {"a folder", dir / "folder", 100, Kind::NotRegular, "Is a directory"},
    };
#ifndef _WIN32
    gendata::make_fifo(dir / "pipe");
    // /dev/zero has no end, so its kind must be found out before reading: going by the limit alone
    // would give TooLarge.
    fs::create_symlink("/dev/zero", dir / "zero");
    cases.push_back({"a named pipe without a writer", dir / "pipe", 100, Kind::NotRegular, "not a regular file"});
    cases.push_back({"a link to an endless device", dir / "zero", 100, Kind::NotRegular, "not a regular file"});
    // A socket does not even open ("No such device or address").
    gendata::make_socket(dir / "socket");
    // The target is relative to the link's own directory, so this leads to the socket made above.
    fs::create_symlink("socket", dir / "socket-link");
    cases.push_back({"a socket", dir / "socket", 100, Kind::NotRegular, "not a regular file"});
    cases.push_back({"a link to a socket", dir / "socket-link", 100, Kind::NotRegular, "not a regular file"});
    fs::create_symlink("nowhere", dir / "dangling");
    cases.push_back({"a link to nothing", dir / "dangling", 100, Kind::Open, "No such file or directory"});
#endif
#ifdef __linux__
    // Such a file reports a size of 0, so the limit of 10 has to be held against the bytes really
    // read.
    cases.push_back({"a kernel file past the limit", "/proc/self/status", 10, Kind::TooLarge, "File too large"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<vexo::Result<std::vector<uint8_t>, FileReadError>> r;
        // A plain open of a named pipe for reading waits until a writer comes. The read therefore
        // runs inside a helper that reports whether it returned, and r is set from within the
        // callback.
        EXPECT_TRUE(gendata::returns_without_a_writer(c.path, [&] { r = vexo::read_regular_file(c.path, c.limit); }));
        ASSERT_FALSE(r->ok());
        EXPECT_EQ(r->error().kind, c.kind);
        EXPECT_EQ(vexo::file_read_error_text(r->error()), c.text);
    }
}

}  // namespace
