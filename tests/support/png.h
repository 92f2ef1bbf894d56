// Screenshots read back from PNG files, for pixel checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vktest {

// A picture's pixels as packed RGB rows, read as 0xRRGGBB.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (static_cast<std::uint32_t>(rgb[i]) << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
};

// Reads a PNG file of any colour type as RGB; false when it cannot.
bool ReadPng(const std::filesystem::path& file, RgbImage* out);

}  // namespace vktest
