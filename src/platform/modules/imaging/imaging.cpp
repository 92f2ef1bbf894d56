// The imaging component: decodes a JPEG file into 0x00RRGGBB pixels.
//
// Entry points (C linkage, looked up by name):
//   int ImagingDecodeJpegFile(const char* path, uint32_t** pixels, int* width, int* height)
//     1 and a pixel buffer (row-major, no padding) on success; 0 and null for
//     a missing or empty file, data that is not JPEG, truncated or corrupt
//     data, and images larger than 4096 pixels a side or 16 million pixels,
//     which are refused before any pixel memory is allocated.
//   void ImagingFreePixels(uint32_t* pixels)
//     releases a buffer returned by the decoder.
//   int ImagingDecodeJpegFileInto(const char* path,
//                                 uint32_t* (*allocate)(void* context, int width, int height),
//                                 void* context)
//     the same, decoding into the caller's buffer: allocate is called once
//     the size is known and checked, and returns width * height pixels (or
//     null to refuse). 1 when the buffer was filled; on 0 the buffer, if
//     one was given, holds no picture and stays the caller's. The fourth
//     byte of each pixel is left as the library writes it (0xFF): a pass
//     to clear it would cost a fifth of the decode; the caller ignores it.
//   int ImagingDecodeJpegMemoryInto(const unsigned char* data, unsigned long size,
//                                   uint32_t* (*allocate)(void* context, int width, int height),
//                                   void* context)
//     the same from the file's bytes already in memory.
//
// Decoding errors of the library are caught with setjmp/longjmp; warnings
// about damaged data (premature end, corrupt segments) count as errors too,
// so a cut-off file never yields a half-grey picture.

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are written as B, G, R, X bytes");

constexpr int MAX_SIDE = 4096;
constexpr long long MAX_PIXELS = 16 * 1000 * 1000;
constexpr long MAX_FILE_BYTES = 64L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    // level -1 is a warning about the data; trace messages (>= 0) are ignored.
    if (level >= 0) return;
    // Stray bytes between markers are harmless; every other warning means the
    // picture would come out damaged.
    if (info->err->msg_code == JWRN_EXTRANEOUS_DATA) return;
    OnError(info);
}

void Silent(j_common_ptr) {}

// Reads the whole file; null for a missing, empty or oversized one.
unsigned char* ReadFile(const char* path, unsigned long* size) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    unsigned char* data = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length > 0 && length <= MAX_FILE_BYTES && std::fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
        if (data && std::fread(data, 1, static_cast<std::size_t>(length), file) !=
                        static_cast<std::size_t>(length)) {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    if (data) *size = static_cast<unsigned long>(length);
    return data;
}

// Clears the padding byte of n pixels in place, four at a time (a plain
// loop over single pixels compiles to much slower code).
void ClearPadding(std::uint32_t* pixels, std::size_t n) {
    typedef std::uint32_t Quad __attribute__((vector_size(16)));
    const Quad mask = {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Quad quad;
        std::memcpy(&quad, pixels + i, sizeof quad);
        quad &= mask;
        std::memcpy(pixels + i, &quad, sizeof quad);
    }
    for (; i < n; ++i) pixels[i] &= 0xFFFFFFu;
}

// Gives the pixel buffer for a picture of the given size (width * height
// 32-bit pixels, row-major), or null to refuse it.
using AllocateFn = std::uint32_t* (*)(void* context, int width, int height);

// The decode proper, with plain C structures only: a longjmp out of the
// library must not skip any destructor.
bool Decode(const unsigned char* data, unsigned long size, AllocateFn allocate, void* context,
            bool clearPadding) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    errors.base.output_message = Silent;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const long long width = info.image_width;
    const long long height = info.image_height;
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
        width * height > MAX_PIXELS) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // B, G, R, X in memory is 0xXXRRGGBB on a little-endian machine; the
    // library sets X to 0xFF. Where asked, X is cleared as the rows come.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    std::uint32_t* const pixels =
        allocate(context, static_cast<int>(width), static_cast<int>(height));
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The library writes its rows straight into the picture, a few at a
    // time. Into rows that all start on 32 bytes it writes with stores that
    // bypass the cache, and the page's paint then reads the picture back
    // from memory: such rows go through a few rows kept in the cache,
    // placed off that alignment, and are copied on from there.
    constexpr JDIMENSION CHUNK = 16;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const bool aligned = reinterpret_cast<std::uintptr_t>(pixels) % 32 == 0 && rowBytes % 32 == 0;
    // From the library's own pool for this picture, which its destruction
    // frees on every path, an error's too.
    unsigned char* stage = nullptr;
    if (aligned) {
        auto* staging = static_cast<unsigned char*>((*info.mem->alloc_large)(
            reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, CHUNK * rowBytes + 48));
        const auto at = reinterpret_cast<std::uintptr_t>(staging);
        stage = staging + ((16 - at % 32 + 32) % 32);  // 16 past a multiple of 32
    }
    JSAMPROW rows[CHUNK];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION want = std::min<JDIMENSION>(CHUNK, info.output_height - first);
        std::uint32_t* const out = pixels + static_cast<std::size_t>(first) * width;
        for (JDIMENSION i = 0; i < want; ++i)
            rows[i] = stage ? stage + i * rowBytes
                            : reinterpret_cast<JSAMPROW>(out + static_cast<std::size_t>(i) * width);
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, want);
        if (got == 0) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        if (stage) std::memcpy(out, stage, got * rowBytes);
        if (clearPadding) ClearPadding(out, static_cast<std::size_t>(got) * width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeFile(const char* path, AllocateFn allocate, void* context, bool clearPadding) {
    if (!path || !allocate) return false;
    unsigned long size = 0;
    unsigned char* data = ReadFile(path, &size);
    if (!data) return false;
    const bool ok = Decode(data, size, allocate, context, clearPadding);
    std::free(data);
    return ok;
}

struct MallocTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

std::uint32_t* AllocateWithMalloc(void* context, int width, int height) {
    auto* target = static_cast<MallocTarget*>(context);
    target->pixels = static_cast<std::uint32_t*>(
        std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4));
    target->width = width;
    target->height = height;
    return target->pixels;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ImagingDecodeJpegFile(const char* path,
                                                                            std::uint32_t** pixels,
                                                                            int* width,
                                                                            int* height) {
    if (!pixels || !width || !height) return 0;
    *pixels = nullptr;
    *width = 0;
    *height = 0;
    MallocTarget target;
    if (!DecodeFile(path, AllocateWithMalloc, &target, true)) {
        std::free(target.pixels);
        return 0;
    }
    *pixels = target.pixels;
    *width = target.width;
    *height = target.height;
    return 1;
}

extern "C" __attribute__((visibility("default"))) void ImagingFreePixels(std::uint32_t* pixels) {
    std::free(pixels);
}

extern "C" __attribute__((visibility("default"))) int ImagingDecodeJpegFileInto(const char* path,
                                                                                AllocateFn allocate,
                                                                                void* context) {
    return DecodeFile(path, allocate, context, false) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int ImagingDecodeJpegMemoryInto(
    const unsigned char* data, unsigned long size, AllocateFn allocate, void* context) {
    if (!data || size == 0 || size > static_cast<unsigned long>(MAX_FILE_BYTES) || !allocate)
        return 0;
    return Decode(data, size, allocate, context, false) ? 1 : 0;
}
