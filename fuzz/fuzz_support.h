// Helpers shared by the fuzz harnesses: a private scratch directory and
// files written from the input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/paths.h"
#include "data/utf8.h"
#include "platform/system.h"

namespace fuzz {

// The process's private temporary directory, with its final "/".
inline const std::string& Scratch() {
    static const std::string dir = Utf8Of(TempFilePath(u""));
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
