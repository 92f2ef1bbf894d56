// The 32-bit FNV-1a hash: the check value of the learner's small files.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::uint32_t Fnv1a32(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}
