#pragma once
// Whole files read from the game-data folder. Only a regular file is read:
// a named pipe would wait for a writer for ever, a device could give bytes
// without end, a folder gives none. The file is opened first and the opened
// file is then checked, so nothing can be put in its place between the two;
// a name that does not open (a socket never does) but exists as something
// other than a regular file fails as that, whatever the open said.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "vexo/result.hpp"

namespace vexo {

// Why a file was not read.
struct FileReadError {
    enum class Kind : uint8_t {
        Open,        // the system did not open it; `code` says why
        NotRegular,  // a folder (`code` is "Is a directory"), a pipe, a device or a socket
        TooLarge,    // more bytes than the caller allows
        Read,        // a read or a query on the opened file failed; `code` says why
    };
    Kind kind = Kind::Open;
    std::error_code code;

    bool operator==(const FileReadError&) const = default;
};

// The system's description of the failure, such as "No such file or
// directory"; "not a regular file" for a pipe, a device or a socket; "File
// too large" when the limit was passed.
std::string file_read_error_text(const FileReadError& error);

// Every byte of the regular file at `path`. A file that holds more than
// `max_bytes` fails with TooLarge, also when its length reads smaller than
// its contents (files of the kernel's own, a file that grows meanwhile).
Result<std::vector<uint8_t>, FileReadError> read_regular_file(const std::filesystem::path& path,
                                                              uintmax_t max_bytes);

}  // namespace vexo
