// Pictures with more pixels than the device shows. A decoded picture wider
// than the device keeps its own pixels; the bitmap the program sees has the
// device's width (its height in proportion) and pixels averaged down from
// them, so at scale 1 it is shown as the device would show it. A surface of
// a higher scale is drawn from the picture's own pixels, resampled once for
// that scale: averaged when there are more of them, interpolated when fewer.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gdi/objects.h"

namespace hh::gdi {
namespace {

int fitWidth = 0;

// One output pixel's share of the source pixels along one axis: weights in
// 1/65536 that add up to 65536.
struct Taps {
    int first = 0;
    std::vector<std::uint32_t> weights;
};

// Area averaging when shrinking (every source pixel counts by how much of it
// the output pixel covers); linear interpolation between the two nearest
// source pixels when enlarging.
std::vector<Taps> AxisTaps(int from, int to) {
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    const double ratio = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
        Taps& t = taps[static_cast<std::size_t>(o)];
        std::vector<double> w;
        if (from > to) {
            const double a = o * ratio;
            const double b = (o + 1) * ratio;
            t.first = static_cast<int>(std::floor(a));
            const int last = std::min(from - 1, static_cast<int>(std::ceil(b)) - 1);
            for (int i = t.first; i <= last; ++i)
                w.push_back(std::min<double>(b, i + 1) - std::max<double>(a, i));
        } else {
            const double centre = std::clamp((o + 0.5) * ratio - 0.5, 0.0, from - 1.0);
            t.first = std::min(static_cast<int>(centre), std::max(from - 2, 0));
            const double f = centre - t.first;
            w.push_back(1 - f);
            if (t.first + 1 < from) w.push_back(f);
        }
        double total = 0;
        for (double v : w) total += v;
        std::uint32_t given = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::uint32_t v = static_cast<std::uint32_t>(std::lround(w[i] / total * 65536));
            if (i + 1 == w.size()) v = 65536 - std::min<std::uint32_t>(given, 65536);
            given += v;
            t.weights.push_back(v);
        }
    }
    return taps;
}

// Resamples src (sw x sh pixels) to dst (dw x dh): rows first into 16-bit
// fixed-point channels, then columns.
void Resample(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
    const std::vector<Taps> across = AxisTaps(sw, dw);
    const std::vector<Taps> down = AxisTaps(sh, dh);
    // Channels of the rows resampled across, 8.8 fixed point: three per pixel.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(sh) * dw * 3);
    for (int y = 0; y < sh; ++y) {
        const std::uint32_t* in = src + static_cast<std::size_t>(y) * sw;
        std::uint32_t* out = rows.data() + static_cast<std::size_t>(y) * dw * 3;
        for (int x = 0; x < dw; ++x) {
            const Taps& t = across[static_cast<std::size_t>(x)];
            std::uint32_t r = 0, g = 0, b = 0;
            for (std::size_t i = 0; i < t.weights.size(); ++i) {
                const std::uint32_t p = in[t.first + static_cast<int>(i)];
                const std::uint32_t w = t.weights[i];
                r += ((p >> 16) & 0xFF) * w;
                g += ((p >> 8) & 0xFF) * w;
                b += (p & 0xFF) * w;
            }
            out[x * 3] = (r + 128) >> 8;
            out[x * 3 + 1] = (g + 128) >> 8;
            out[x * 3 + 2] = (b + 128) >> 8;
        }
    }
    std::vector<std::uint64_t> acc(static_cast<std::size_t>(dw) * 3);
    for (int y = 0; y < dh; ++y) {
        const Taps& t = down[static_cast<std::size_t>(y)];
        std::fill(acc.begin(), acc.end(), 0);
        for (std::size_t i = 0; i < t.weights.size(); ++i) {
            const std::uint32_t* row =
                rows.data() + static_cast<std::size_t>(t.first + static_cast<int>(i)) * dw * 3;
            const std::uint64_t w = t.weights[i];
            for (std::size_t c = 0; c < acc.size(); ++c) acc[c] += row[c] * w;
        }
        std::uint32_t* out = dst + static_cast<std::size_t>(y) * dw;
        for (int x = 0; x < dw; ++x) {
            auto channel = [&](int c) {
                const std::uint64_t v = (acc[static_cast<std::size_t>(x) * 3 + c] + (1u << 23)) >> 24;
                return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 255));
            };
            out[x] = (channel(0) << 16) | (channel(1) << 8) | channel(2);
        }
    }
}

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
    const int height = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(original->height) * fitWidth /
                                        original->width)));
    shown.width = fitWidth;
    shown.height = height;
    shown.pixels.assign(static_cast<std::size_t>(fitWidth) * height, 0);
    Resample(original->pixels.data(), original->width, original->height, shown.pixels.data(),
             fitWidth, height);
    obj->original = std::move(original);
    obj->resampled.reset();
}

const Surface* PictureAtScale(GdiObject* bitmap, int scale) {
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
    Resample(original.pixels.data(), original.width, original.height, made->pixels.data(), w, h);
    bitmap->resampled = std::move(made);
    return bitmap->resampled.get();
}

}  // namespace hh::gdi
