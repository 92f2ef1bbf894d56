// Image files: SHLoadImageFile decodes a JPEG file through the imaging
// module ("imaging.dll"), which LoadLibraryW finds as imaging.so beside the
// executable or in $VK_MODULE_DIR. The module is opened on first use and
// stays loaded. A file whose bytes the program has just written and handed
// over (SHImageFileWritten) is decoded from those bytes in memory.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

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
using DecodeMemoryIntoFn = int (*)(const unsigned char* data, unsigned long size,
                                   AllocateFn allocate, void* context);

// The bytes a file was last written with, by the program's own word, and
// what the file looked like right after: a file replaced or changed since
// is read again.
struct KnownFile {
    std::string path;
    std::vector<unsigned char> bytes;
    struct stat identity {};
};
KnownFile& Known() {
    static KnownFile known;
    return known;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Decoding straight into the bitmap's pixels saves a copy of the picture.
// No exception may cross the module's C frames: a failed allocation refuses
// the picture.
std::uint32_t* AllocateBitmap(void* context, int width, int height) noexcept {
    auto* bitmap = static_cast<HBITMAP*>(context);
    try {
        // The decoder writes every pixel, so the bitmap is not filled first.
        *bitmap = CreateBitmapForWriter(width, height);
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
    HBITMAP bitmap = nullptr;
    int decoded = 0;
    gdi::KnownFile& known = gdi::Known();
    struct stat now {};
    if (!known.path.empty() && known.path == utf8 && stat(utf8.c_str(), &now) == 0 &&
        gdi::SameFile(now, known.identity)) {
        auto decode = reinterpret_cast<gdi::DecodeMemoryIntoFn>(
            gdi::LoadImagingEntry("ImagingDecodeJpegMemoryInto"));
        if (!decode) return nullptr;
        decoded = decode(known.bytes.data(), static_cast<unsigned long>(known.bytes.size()),
                         gdi::AllocateBitmap, &bitmap);
    } else {
        auto decode =
            reinterpret_cast<gdi::DecodeIntoFn>(gdi::LoadImagingEntry("ImagingDecodeJpegFileInto"));
        if (!decode) return nullptr;
        decoded = decode(utf8.c_str(), gdi::AllocateBitmap, &bitmap);
    }
    if (!decoded) {
        if (bitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
        return nullptr;
    }
    gdi::FitPicture(bitmap);
    return bitmap;
}

void SHImageFileWritten(const WCHAR* path, const void* data, std::size_t size, int file) {
    gdi::KnownFile& known = gdi::Known();
    known.path.clear();
    const std::string utf8 = path ? sys::Utf8Of(path) : std::string();
    // A descriptor whose file was replaced at the path since it was opened
    // gives the old file's identity, which the next load's look at the path
    // does not match: the new file is read.
    if (utf8.empty() || !data ||
        (file >= 0 ? fstat(file, &known.identity) : stat(utf8.c_str(), &known.identity)) != 0 ||
        known.identity.st_size != static_cast<off_t>(size)) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    known.bytes.assign(bytes, bytes + size);
    known.path = utf8;
}

}  // namespace hh
