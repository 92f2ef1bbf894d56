// Pictures with more pixels than the device shows. A decoded picture wider
// than the device keeps its own pixels; the bitmap the program sees has the
// device's width (its height in proportion) and pixels averaged down from
// them, so at scale 1 it is shown as the device would show it. A surface of
// a higher scale is drawn from the picture's own pixels, resampled once for
// that scale: averaged when there are more of them, interpolated when fewer.

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gdi/objects.h"
#include "platform/gdi/resample.h"

namespace hh::gdi {
namespace {

int fitWidth = 0;

}  // namespace

void SetPictureFitWidth(int width) { fitWidth = std::max(width, 0); }

void FitPicture(HBITMAP bitmap) {
    auto* obj = reinterpret_cast<GdiObject*>(bitmap);
    if (!IsLiveObject(obj) || obj->kind != GdiObject::Kind::Bitmap || fitWidth <= 0) return;
    Surface& shown = obj->surface;
    if (shown.width <= fitWidth || shown.height <= 0) return;
    auto original = std::make_shared<Surface>();
    original->width = shown.width;
    original->height = shown.height;
    original->pixels = std::move(shown.pixels);
    // The device's pixels are made when first asked for (EnsureShownPixels):
    // a window drawn at a higher scale never needs them.
    shown.pixels.clear();
    shown.width = fitWidth;
    shown.height = std::max(1, static_cast<int>(std::lround(static_cast<double>(original->height) *
                                                            fitWidth / original->width)));
    obj->original = std::move(original);
    obj->resampled.reset();
}

void EnsureShownPixels(GdiObject* bitmap) {
    if (!bitmap || !bitmap->original) return;
    Surface& shown = bitmap->surface;
    const std::size_t n = static_cast<std::size_t>(shown.width) * shown.height;
    if (shown.pixels.size() == n) return;
    shown.pixels.assign(n, 0);
    const Surface& original = *bitmap->original;
    ResampleExact(original.pixels.data(), original.width, original.height, shown.pixels.data(),
                  shown.width, shown.height);
}

bool PictureResampledAt(const GdiObject* bitmap, int scale) {
    if (!bitmap || !bitmap->original || scale <= 1) return false;
    const Surface& shown = bitmap->surface;
    const Surface& original = *bitmap->original;
    if (original.width == shown.width * scale && original.height == shown.height * scale)
        return false;
    return !bitmap->resampled || bitmap->resampled->scale != scale;
}

const Surface* PictureAtScale(GdiObject* bitmap, int scale, RowSink sink) {
    if (!bitmap || !bitmap->original || scale <= 1) return nullptr;
    const Surface& shown = bitmap->surface;
    const Surface& original = *bitmap->original;
    const int w = shown.width * scale;
    const int h = shown.height * scale;
    if (original.width == w && original.height == h) return &original;
    if (bitmap->resampled && bitmap->resampled->scale == scale) return bitmap->resampled.get();
    auto made = std::make_shared<Surface>();
    made->width = w;
    made->height = h;
    made->scale = scale;
    made->pixels.resize(static_cast<std::size_t>(w) * h);
    ResampleFast(original.pixels.data(), original.width, original.height, made->pixels.data(), w,
                 h, sink);
    bitmap->resampled = std::move(made);
    return bitmap->resampled.get();
}

}  // namespace hh::gdi
