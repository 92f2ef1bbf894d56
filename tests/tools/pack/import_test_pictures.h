// Pictures for the importer's tests, made with the image libraries directly
// (not with the importer's own code), and an independent reading of a JPEG's
// frame header.
#pragma once

#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/jpeg.h"

namespace testpic {

using Bytes = std::vector<std::uint8_t>;

// A picture with some structure: gradients and a dark band, so that the
// encoders have something to do.
inline Bytes Pattern(int width, int height, int channels, int seed = 0) {
    Bytes px(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * width + x) * channels];
            p[0] = std::uint8_t((x * 255) / std::max(1, width - 1));
            p[1] = std::uint8_t((y * 255) / std::max(1, height - 1));
            p[2] = std::uint8_t(((x / 7 + y / 5 + seed) % 2) ? 40 : 220);
            if (channels == 4) p[3] = 255;
        }
    return px;
}

inline Bytes Jpeg(int width, int height, bool progressive = false, int seed = 0) {
    Bytes rgb = Pattern(width, height, 3, seed);
    Bytes result = vktest::CompressRgb(rgb, width, height, vktest::Chroma::Full, 92, progressive);
    if (result.empty()) throw std::runtime_error("jpeg encode");
    return result;
}

inline Bytes Png(int width, int height, const Bytes& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png encode");
    out.resize(size);
    return out;
}

inline Bytes Png(int width, int height, int seed = 0) {
    return Png(width, height, Pattern(width, height, 4, seed));
}

inline Bytes Webp(int width, int height, int seed = 0) {
    Bytes rgb = Pattern(width, height, 3, seed);
    std::uint8_t* out = nullptr;
    std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 80, &out);
    Bytes result(out, out + size);
    WebPFree(out);
    if (size == 0) throw std::runtime_error("webp encode");
    return result;
}

struct Frame {
    int marker = 0, width = 0, height = 0;
};

// Walks the markers up to the first frame header.
inline bool FirstFrame(const Bytes& jpeg, Frame* frame) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos + 9 < jpeg.size()) {
        if (jpeg[pos] != 0xFF) return false;
        int marker = jpeg[pos + 1];
        std::size_t length = std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if ((marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) ||
            (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF)) {
            frame->marker = marker;
            frame->height = jpeg[pos + 5] << 8 | jpeg[pos + 6];
            frame->width = jpeg[pos + 7] << 8 | jpeg[pos + 8];
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

}  // namespace testpic
