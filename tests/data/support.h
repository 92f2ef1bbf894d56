// Helpers of the data tests: a private directory per test, files, raw
// containers and JPEG pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/paths.h"
#include "data/container.h"
#include "data/scramble.h"
#include "platform/system.h"
#include "support/jpeg.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace test {

using Bytes = std::vector<std::uint8_t>;

using vktest::Utf8;
using vktest::Wide;

inline WideText WideCopy(const std::string& utf8) { return DuplicateString(Wide(utf8).c_str()); }

// The process's private temporary directory (with its final "/").
inline std::string ProcessTemp() {
    hh::WCHAR buffer[256];
    hh::GetTempPathW(256, buffer);
    return Utf8(buffer);
}

// A fresh directory inside it, for one test (with its final "/"); "" when
// it could not be made.
inline std::string FreshDir() {
    const auto dir = vktest::MakeTempDir("t", ProcessTemp());
    return dir.empty() ? std::string() : dir.string() + "/";
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

// A container assembled by hand: header with directory length L (the real
// length unless given), directory text and payload, scrambled by position,
// then cut to `keep` bytes when keep is not negative.
inline Bytes RawContainer(const std::string& directory, const Bytes& payload, long length = -1,
                          long keep = -1, const char* magic = CONTAINER_MAGIC) {
    std::string plain(CONTAINER_HEADER_SIZE, '\0');
    plain.replace(0, 6, magic, 6);
    const long l = length < 0 ? static_cast<long>(directory.size()) : length;
    plain[6] = static_cast<char>(l & 0xFF);
    plain[7] = static_cast<char>((l >> 8) & 0xFF);
    plain += directory;
    plain.append(payload.begin(), payload.end());
    Bytes b(plain.begin(), plain.end());
    ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
    if (keep >= 0 && static_cast<std::size_t>(keep) < b.size())
        b.resize(static_cast<std::size_t>(keep));
    return b;
}

// A small baseline JPEG of w x h pixels, padded with a COM segment of
// `extra` bytes (to reach a wanted file size).
inline Bytes MakeJpeg(int w, int h, std::size_t extra = 0) {
    return vktest::EncodeJpeg(
        w, h,
        [](int x, int y, std::uint8_t* rgb) {
            rgb[0] = static_cast<std::uint8_t>(x * 7);
            rgb[1] = static_cast<std::uint8_t>(y * 5);
            rgb[2] = 90;
        },
        0, extra);
}

}  // namespace test
