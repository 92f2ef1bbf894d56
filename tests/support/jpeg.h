// Baseline JPEG files made with libjpeg, independently of the program's
// own decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vktest {

using Bytes = std::vector<std::uint8_t>;
// Colour of pixel (x, y) into rgb[0..2].
using PixelFn = std::function<void(int x, int y, std::uint8_t* rgb)>;

// A w x h picture; quality 1..100, or libjpeg's default when 0; followed by
// COM segments of `comment` bytes in all (to reach a wanted file size).
Bytes EncodeJpeg(int w, int h, const PixelFn& pixel, int quality = 0, std::size_t comment = 0);

}  // namespace vktest
