/*
 * Writes the generator's output to disk and packs integers into byte buffers. Text goes through
 * the byte writer, which creates missing parent folders and replaces an old file, and failures to
 * write come out as exceptions. Named pipes and UNIX sockets can be made too, though on Windows
 * those calls only throw. A further helper runs a call on its own thread to learn whether it
 * returns while nobody writes to a pipe.
 */
#include "gendata/io.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace gendata {

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

void write_numbered_texts(const std::filesystem::path& dir, std::string_view stem,
                          std::string_view extension, std::span<const std::string_view> texts) {
    // The number is not padded: stem "corner" and extension ".xml" give corner0.xml, corner1.xml
    // and so on, in the order of the span.
    for (size_t n = 0; n < texts.size(); ++n) {
        write_text(dir / (std::string(stem) + std::to_string(n) + std::string(extension)), texts[n]);
    }
}

void make_fifo(const std::filesystem::path& path) {
#ifdef _WIN32
    throw std::runtime_error("no named pipes here: " + path.string());
#else
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the pipe " + path.string());
#endif
}

void make_socket(const std::filesystem::path& path) {
#ifdef _WIN32
    throw std::runtime_error("no UNIX sockets here: " + path.string());
#else
    namespace fs = std::filesystem;
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    // A socket's name holds at most about a hundred bytes: a longer path is
    // bound under a short name in the temporary folder and then moved into
    // place (a rename keeps the socket).
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    fs::path bound = path;
    std::string short_dir;
    // The terminating zero must fit as well, hence >=. Where sun_path has 108 bytes, a path of 107
    // is bound directly and one of 108 takes the detour.
    if (path.native().size() >= sizeof addr.sun_path) {
        char pattern[] = "/tmp/sockXXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a folder for the socket " + path.string());
        short_dir = pattern;
        bound = fs::path(short_dir) / "s";
    }
    std::memcpy(addr.sun_path, bound.c_str(), bound.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("cannot make a socket for " + path.string());
    const bool bound_ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    std::error_code moved;
    // The error code form does not throw, so the temporary folder is still removed before a failed
    // move is reported below.
    if (bound_ok && !short_dir.empty()) fs::rename(bound, path, moved);
    if (!short_dir.empty()) fs::remove_all(short_dir);
    if (!bound_ok || moved) throw std::runtime_error("cannot make the socket " + path.string());
#endif
}

bool returns_without_a_writer(const std::filesystem::path& fifo, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread reader(std::move(task));
    // The verdict is fixed here, before the loop below opens the pipe for writing, so a call that
    // returns only with that help still counts as late.
    const bool in_time = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
#ifndef _WIN32
    // A writer that comes and goes lets a waiting open go on and gives a
    // waiting read its end; repeated until the call has returned.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        // Without O_NONBLOCK this open would itself wait for a reader. With it the open fails at
        // once when no reader is there, and the loop tries again.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        done.wait_for(std::chrono::milliseconds(50));
    }
#endif
    reader.join();
    // Rethrows whatever the call threw. The join comes first because destroying a thread that is
    // still joinable ends the program.
    done.get();
    return in_time;
}

void put_u16le(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first: 0x11223344 is appended as 44 33 22 11.
void put_u32le(Bytes& out, uint32_t v) {
    put_u16le(out, static_cast<uint16_t>(v));
    put_u16le(out, static_cast<uint16_t>(v >> 16));
}
void put_u16be(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
// High half first: 0x11223344 is appended as 11 22 33 44.
void put_u32be(Bytes& out, uint32_t v) {
    put_u16be(out, static_cast<uint16_t>(v >> 16));
    put_u16be(out, static_cast<uint16_t>(v));
}

}  // namespace gendata
