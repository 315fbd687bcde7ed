#include "gendata/io.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

namespace gendata {

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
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
    for (size_t n = 0; n < texts.size(); ++n) {
        write_text(dir / (std::string(stem) + std::to_string(n) + std::string(extension)), texts[n]);
    }
}

void put_u16le(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32le(Bytes& out, uint32_t v) {
    put_u16le(out, static_cast<uint16_t>(v));
    put_u16le(out, static_cast<uint16_t>(v >> 16));
}
void put_u16be(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put_u32be(Bytes& out, uint32_t v) {
    put_u16be(out, static_cast<uint16_t>(v >> 16));
    put_u16be(out, static_cast<uint16_t>(v));
}

}  // namespace gendata
