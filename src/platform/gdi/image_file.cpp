// Image files: SHLoadImageFile decodes a JPEG file through the imaging
// module ("imaging.dll"), which LoadLibraryW finds as imaging.so beside the
// executable or in $VK_MODULE_DIR. The module is opened on first use and
// stays loaded.

#include <cstdint>
#include <string>

#include "platform/gdi/internal.h"
#include "platform/sys/text.h"
#include "platform/system.h"
#include "platform/window.h"

namespace hh::gdi {
namespace {

// The module's decoder into a buffer of ours: it asks for the buffer once
// the picture's size is known and checked.
using AllocateFn = std::uint32_t* (*)(void* context, int width, int height);
using DecodeIntoFn = int (*)(const char* path, AllocateFn allocate, void* context);

// Decoding straight into the bitmap's pixels saves a copy of the picture.
// No exception may cross the module's C frames: a failed allocation refuses
// the picture.
std::uint32_t* AllocateBitmap(void* context, int width, int height) noexcept {
    auto* bitmap = static_cast<HBITMAP*>(context);
    try {
        *bitmap = CreateCompatibleBitmap(nullptr, width, height);
    } catch (...) {
        *bitmap = nullptr;
    }
    Surface* surface = BitmapSurface(*bitmap);
    return surface ? surface->pixels.data() : nullptr;
}

}  // namespace

void* LoadImagingEntry(const char* name) {
    // Opened once, whether or not it is there; never released.
    static const HMODULE module = LoadLibraryW(u"imaging.dll");
    if (!module || !name) return nullptr;
    return GetProcAddressW(module, name);
}

}  // namespace hh::gdi

namespace hh {

HBITMAP SHLoadImageFile(const WCHAR* path) {
    if (!path) return nullptr;
    const std::string utf8 = sys::Utf8Of(path);
    if (utf8.empty()) return nullptr;
    auto decode =
        reinterpret_cast<gdi::DecodeIntoFn>(gdi::LoadImagingEntry("ImagingDecodeJpegFileInto"));
    if (!decode) return nullptr;
    HBITMAP bitmap = nullptr;
    if (!decode(utf8.c_str(), gdi::AllocateBitmap, &bitmap)) {
        if (bitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
        return nullptr;
    }
    gdi::FitPicture(bitmap);
    return bitmap;
}

}  // namespace hh
