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

// Packed RGB rows (w * h * 3 bytes) compressed by libjpeg-turbo, with full
// or quartered colour (4:4:4 or 4:2:0), baseline or progressive; empty when
// it fails.
enum class Chroma { Full, Quarter };
Bytes CompressRgb(const Bytes& rgb, int w, int h, Chroma chroma, int quality,
                  bool progressive = false);

}  // namespace vktest
