#include "support/jpeg.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <turbojpeg.h>

namespace vktest {

Bytes EncodeJpeg(int w, int h, const PixelFn& pixel, int quality, std::size_t comment) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (quality > 0) jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::string filler(65000, 'c');
    for (std::size_t left = comment; left > 0;) {
        const std::size_t n = left < filler.size() ? left : filler.size();
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(filler.data()),
                          static_cast<unsigned>(n));
        left -= n;
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < w; ++x) pixel(x, y, &row[static_cast<std::size_t>(x) * 3]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

Bytes CompressRgb(const Bytes& rgb, int w, int h, Chroma chroma, int quality, bool progressive) {
    if (w <= 0 || h <= 0 || rgb.size() < static_cast<std::size_t>(w) * h * 3) return {};
    tjhandle tj = tjInitCompress();
    if (tj == nullptr) return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &buffer, &size,
                               chroma == Chroma::Full ? TJSAMP_444 : TJSAMP_420, quality,
                               progressive ? TJFLAG_PROGRESSIVE : 0);
    Bytes out;
    if (rc == 0) out.assign(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(tj);
    return out;
}

}  // namespace vktest
