// Helpers shared by the fuzz harnesses: a private scratch directory and
// files written from the input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/paths.h"
#include "platform/system.h"

namespace fuzz {

inline std::string Utf8(const std::u16string& wide) {
    std::string out(wide.size() * 3 + 1, '\0');
    const int n =
        hh::WideCharToMultiByte(hh::CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

inline std::u16string Wide(const std::string& utf8) {
    std::u16string out(utf8.size() + 1, u'\0');
    const int n =
        hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

// The process's private temporary directory, with its final "/".
inline const std::string& Scratch() {
    static const std::string dir = Utf8(TempFilePath(u""));
    return dir;
}

inline bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Stops the run as a finding when an invariant breaks.
inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace fuzz
