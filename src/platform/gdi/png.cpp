// PNG output of a surface (replay screenshots) and PNG input from memory
// (the large companions of resource bitmaps). libpng is loaded with dlopen
// on first use, so a start that needs neither never maps it.

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/gdi/internal.h"

#define VK_TEXT_OF_(x) #x
#define VK_TEXT_OF(x) VK_TEXT_OF_(x)

namespace hh::gdi {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The libpng calls used, resolved from the library loaded at run time.
struct Libpng {
    decltype(&::png_create_write_struct) create_write_struct = nullptr;
    decltype(&::png_create_info_struct) create_info_struct = nullptr;
    decltype(&::png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&::png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&::png_init_io) init_io = nullptr;
    decltype(&::png_set_IHDR) set_IHDR = nullptr;
    decltype(&::png_write_info) write_info = nullptr;
    decltype(&::png_write_image) write_image = nullptr;
    decltype(&::png_write_end) write_end = nullptr;
    decltype(&::png_image_begin_read_from_memory) image_begin_read_from_memory = nullptr;
    decltype(&::png_image_finish_read) image_finish_read = nullptr;
    decltype(&::png_image_free) image_free = nullptr;
};

template <typename F>
bool Resolve(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

// The library of the version the program was built with (its soname), and
// its calls; null when it or one of them is missing. Loaded once, kept.
const Libpng* LoadLibpng() {
    static const Libpng* loaded = []() -> const Libpng* {
        void* lib = dlopen(
            "libpng" VK_TEXT_OF(PNG_LIBPNG_VER_DLLNUM) ".so." VK_TEXT_OF(PNG_LIBPNG_VER_SONUM),
            RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static Libpng png;
        const bool ok = Resolve(lib, "png_create_write_struct", png.create_write_struct) &&
                        Resolve(lib, "png_create_info_struct", png.create_info_struct) &&
                        Resolve(lib, "png_destroy_write_struct", png.destroy_write_struct) &&
                        Resolve(lib, "png_set_longjmp_fn", png.set_longjmp_fn) &&
                        Resolve(lib, "png_init_io", png.init_io) &&
                        Resolve(lib, "png_set_IHDR", png.set_IHDR) &&
                        Resolve(lib, "png_write_info", png.write_info) &&
                        Resolve(lib, "png_write_image", png.write_image) &&
                        Resolve(lib, "png_write_end", png.write_end) &&
                        Resolve(lib, "png_image_begin_read_from_memory",
                                png.image_begin_read_from_memory) &&
                        Resolve(lib, "png_image_finish_read", png.image_finish_read) &&
                        Resolve(lib, "png_image_free", png.image_free);
        if (!ok) {
            dlclose(lib);
            return nullptr;
        }
        return &png;
    }();
    return loaded;
}

// The libpng calls, in a function that holds no C++ object, since libpng
// reports errors by longjmp.
bool WriteRows(const Libpng& lib, png_structp png, png_infop info, std::FILE* file, int width,
               int height, png_bytep* rows) {
    // What png_jmpbuf expands to, through the loaded library.
    if (setjmp(*lib.set_longjmp_fn(png, longjmp, sizeof(jmp_buf))) != 0) return false;
    lib.init_io(png, file);
    lib.set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    lib.write_info(png, info);
    lib.write_image(png, rows);
    lib.write_end(png, nullptr);
    return true;
}

}  // namespace

bool WritePng(const char* path, const Surface& surface) {
    if (!path || surface.width <= 0 || surface.height <= 0 ||
        surface.pixels.size() != static_cast<std::size_t>(surface.width) * surface.height) {
        return false;
    }
    const Libpng* lib = LoadLibpng();
    if (!lib) return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) return false;
    png_structp png = lib->create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = lib->create_info_struct(png);
    if (!info) {
        lib->destroy_write_struct(&png, nullptr);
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
    bool ok = WriteRows(*lib, png, info, file.get(), surface.width, surface.height, rows.data());
    lib->destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0) ok = false;
    if (std::fclose(file.release()) != 0) ok = false;
    if (!ok) std::remove(path);
    return ok;
}

bool ReadPng(const void* data, std::size_t size, int maxSide, std::int64_t maxPixels,
             Surface* out) {
    if (!data || size == 0 || !out) return false;
    const Libpng* lib = LoadLibpng();
    if (!lib) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!lib->image_begin_read_from_memory(&image, data, size)) {
        lib->image_free(&image);
        return false;
    }
    const std::int64_t w = image.width;
    const std::int64_t h = image.height;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide || w * h > maxPixels) {
        lib->image_free(&image);
        return false;
    }
    // Blue, green, red, then a byte that is dropped: the surfaces' order.
    image.format = PNG_FORMAT_BGRA;
    Surface decoded;
    decoded.ResizeUnset(static_cast<int>(w), static_cast<int>(h));
    if (!lib->image_finish_read(&image, nullptr, decoded.pixels.data(),
                                static_cast<png_int_32>(w * 4), nullptr)) {
        lib->image_free(&image);
        return false;
    }
    for (std::uint32_t& p : decoded.pixels) p &= 0xFFFFFFu;
    *out = std::move(decoded);
    return true;
}

}  // namespace hh::gdi
