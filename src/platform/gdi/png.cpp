// PNG output of a surface (replay screenshots).

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gdi/internal.h"

namespace hh::gdi {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The libpng calls, in a function that holds no C++ object, since libpng
// reports errors by longjmp.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, int width, int height,
               png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool WritePng(const char* path, const Surface& surface) {
    if (!path || surface.width <= 0 || surface.height <= 0 ||
        surface.pixels.size() != static_cast<std::size_t>(surface.width) * surface.height) {
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(surface.width) * surface.height * 3);
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
        const std::uint32_t p = surface.pixels[i];
        rgb[i * 3] = static_cast<png_byte>(p >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(p >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(p);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            rgb.data() + static_cast<std::size_t>(y) * surface.width * 3;
    }
    bool ok = WriteRows(png, info, file.get(), surface.width, surface.height, rows.data());
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) ok = false;
    if (std::fclose(file.release()) != 0) ok = false;
    if (!ok) std::remove(path);
    return ok;
}

}  // namespace hh::gdi
