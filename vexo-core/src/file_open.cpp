#include "vexo/file_open.hpp"

#include <cerrno>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexo {

namespace {

using Kind = FileReadError::Kind;
using Bytes = std::vector<uint8_t>;

constexpr size_t kChunk = size_t{1} << 16;

FileReadError too_large() { return {Kind::TooLarge, std::make_error_code(std::errc::file_too_large)}; }

FileReadError a_folder() { return {Kind::NotRegular, std::make_error_code(std::errc::is_a_directory)}; }

// Reads the opened file to its end. `length` is what the file system says it
// holds: read straight into place, then on in chunks for as long as the file
// gives more, so that a file whose length reads short (or that grows) is
// still read whole, up to the limit. `read_some(buffer, wanted)` gives the
// count read, 0 at the end.
template <class ReadSome>
Result<Bytes, FileReadError> read_to_end(uintmax_t length, uintmax_t max_bytes, ReadSome read_some) {
    if (length > max_bytes) return err(too_large());
    Bytes out(static_cast<size_t>(length));
    size_t filled = 0;
    while (filled < out.size()) {
        auto n = read_some(out.data() + filled, out.size() - filled);
        if (!n) return err(n.error());
        if (*n == 0) break;
        filled += *n;
    }
    out.resize(filled);
    if (filled < length) return out;  // ended early: it shrank meanwhile
    uint8_t chunk[kChunk];
    for (;;) {
        auto n = read_some(chunk, sizeof chunk);
        if (!n) return err(n.error());
        if (*n == 0) return out;
        if (*n > max_bytes - out.size()) return err(too_large());
        out.insert(out.end(), chunk, chunk + *n);
    }
}

}  // namespace

std::string file_read_error_text(const FileReadError& error) {
    if (error.kind == Kind::NotRegular && !error.code) return "not a regular file";
    return error.code.message();
}

#ifdef _WIN32

// The system's error as the C library names it, so that a message reads the
// same on every system ("No such file or directory", "Permission denied").
std::error_code last_error() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_TOO_MANY_OPEN_FILES: return std::make_error_code(std::errc::too_many_files_open);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
    default: return std::make_error_code(std::errc::io_error);
    }
}

Result<Bytes, FileReadError> read_regular_file(const std::filesystem::path& path, uintmax_t max_bytes) {
    const auto system_error = [](Kind kind) { return FileReadError{kind, last_error()}; };
    // A folder does not open without backup semantics; a pipe's or a
    // device's name opens, and is refused below before any read.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const FileReadError failed = system_error(Kind::Open);
        // A folder is what it is, whatever the open said of it.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return err(a_folder());
        }
        return err(failed);
    }
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{h};

    if (GetFileType(h) != FILE_TYPE_DISK) return err(FileReadError{Kind::NotRegular, {}});
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return err(system_error(Kind::Read));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return err(a_folder());
    const uintmax_t length = (uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;

    return read_to_end(length, max_bytes, [&](uint8_t* buffer, size_t wanted) -> Result<size_t, FileReadError> {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(wanted < kChunk ? wanted : kChunk);
        if (!ReadFile(h, buffer, ask, &got, nullptr)) return err(system_error(Kind::Read));
        return static_cast<size_t>(got);
    });
}

#else

Result<Bytes, FileReadError> read_regular_file(const std::filesystem::path& path, uintmax_t max_bytes) {
    const auto errno_error = [](Kind kind) {
        return FileReadError{kind, std::error_code(errno, std::generic_category())};
    };
    // Without O_NONBLOCK the open of a pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Some kinds fail to open before they can be looked at (a socket
        // gives "No such device or address", a device without its driver
        // the same or worse): what the name stands for decides.
        const FileReadError failed = errno_error(Kind::Open);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return err(S_ISDIR(st.st_mode) ? a_folder() : FileReadError{Kind::NotRegular, {}});
        }
        return err(failed);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) return err(errno_error(Kind::Read));
    if (S_ISDIR(st.st_mode)) return err(a_folder());
    if (!S_ISREG(st.st_mode)) return err(FileReadError{Kind::NotRegular, {}});
    // A regular file: reads that wait (a file system over the network) may.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return err(errno_error(Kind::Read));
    const uintmax_t length = st.st_size > 0 ? static_cast<uintmax_t>(st.st_size) : 0;

    return read_to_end(length, max_bytes, [&](uint8_t* buffer, size_t wanted) -> Result<size_t, FileReadError> {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, wanted);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) return err(errno_error(Kind::Read));
        }
    });
}

#endif

}  // namespace vexo
