// Pictures with more pixels than the device shows. A decoded picture wider
// than the device keeps its own pixels; the bitmap the program sees has the
// device's width (its height in proportion) and pixels averaged down from
// them, so at scale 1 it is shown as the device would show it. A surface of
// a higher scale is drawn from the picture's own pixels, resampled once for
// that scale: averaged when there are more of them, interpolated when fewer.

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <vector>

#include "platform/gdi/objects.h"

namespace hh::gdi {
namespace {

int fitWidth = 0;

// A pixel's channels as four floats (blue, green, red and the unused byte,
// which is zero), so one operation weighs a whole pixel.
typedef float Px __attribute__((vector_size(16)));

#if defined(__SSE2__)
Px Load(std::uint32_t p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
    return reinterpret_cast<Px>(_mm_cvtepi32_ps(wide));
}

std::uint32_t Store(Px v) {
    // Rounded to the nearest, then narrowed with saturation: 0 to 255.
    const __m128i i = _mm_cvtps_epi32(reinterpret_cast<__m128>(v));
    const __m128i narrow = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(narrow)) & 0xFFFFFFu;
}
#else
Px Load(std::uint32_t p) {
    return Px{static_cast<float>(p & 0xFF), static_cast<float>((p >> 8) & 0xFF),
              static_cast<float>((p >> 16) & 0xFF), 0.0f};
}

std::uint32_t Store(Px v) {
    auto channel = [](float c) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>(c + 0.5f), 0, 255));
    };
    return channel(v[0]) | (channel(v[1]) << 8) | (channel(v[2]) << 16);
}
#endif

// Each output pixel's share of the source pixels along one axis: taps
// weights from first on, taps being the same for all (zero-padded).
struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<float> weights;  // taps per output pixel
};

// Area averaging when shrinking (every source pixel counts by how much of it
// the output pixel covers); linear interpolation between the two nearest
// source pixels when enlarging. Every output pixel reads the same number of
// source pixels, all inside the source.
Axis AxisOf(int from, int to) {
    Axis axis;
    const double ratio = static_cast<double>(from) / to;
    axis.taps = std::min(from, from > to ? static_cast<int>(std::ceil(ratio)) + 1 : 2);
    axis.first.resize(static_cast<std::size_t>(to));
    axis.weights.assign(static_cast<std::size_t>(to) * axis.taps, 0.0f);
    std::vector<double> share;
    for (int o = 0; o < to; ++o) {
        share.clear();
        int start = 0;
        if (from > to) {
            const double a = o * ratio;
            const double b = (o + 1) * ratio;
            start = std::min(static_cast<int>(std::floor(a)), from - 1);
            const int last = std::min(from - 1, static_cast<int>(std::ceil(b)) - 1);
            for (int i = start; i <= last; ++i)
                share.push_back((std::min<double>(b, i + 1) - std::max<double>(a, i)) / ratio);
        } else {
            const double centre = std::clamp((o + 0.5) * ratio - 0.5, 0.0, from - 1.0);
            start = std::min(static_cast<int>(centre), std::max(from - 2, 0));
            const double f = centre - start;
            share.push_back(1 - f);
            if (start + 1 < from) share.push_back(f);
        }
        const int first = std::max(0, std::min(start, from - axis.taps));
        axis.first[static_cast<std::size_t>(o)] = first;
        float* w = &axis.weights[static_cast<std::size_t>(o) * axis.taps];
        for (std::size_t i = 0; i < share.size(); ++i) {
            const int at = start - first + static_cast<int>(i);
            if (at < axis.taps) w[at] = static_cast<float>(share[i]);
        }
    }
    return axis;
}

// Resamples src (sw x sh pixels) to dst (dw x dh): each output row from the
// few source rows it covers, each of those resampled across once and kept in
// a small ring while the output rows that need it are made.
void Resample(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
    const Axis across = AxisOf(sw, dw);
    const Axis down = AxisOf(sh, dh);
    const int ring = down.taps;
    std::vector<Px> rows(static_cast<std::size_t>(ring) * dw);
    std::vector<int> held(static_cast<std::size_t>(ring), -1);
    auto Row = [&](int y) -> const Px* {
        Px* out = &rows[static_cast<std::size_t>(y % ring) * dw];
        if (held[static_cast<std::size_t>(y % ring)] == y) return out;
        held[static_cast<std::size_t>(y % ring)] = y;
        const std::uint32_t* in = src + static_cast<std::size_t>(y) * sw;
        const int taps = across.taps;
        if (taps == 2) {  // enlarging: two neighbours
            for (int x = 0; x < dw; ++x) {
                const std::uint32_t* p = in + across.first[static_cast<std::size_t>(x)];
                const float* w = &across.weights[static_cast<std::size_t>(x) * 2];
                out[x] = Load(p[0]) * w[0] + Load(p[1]) * w[1];
            }
            return out;
        }
        if (taps == 3) {  // shrinking by less than two
            for (int x = 0; x < dw; ++x) {
                const std::uint32_t* p = in + across.first[static_cast<std::size_t>(x)];
                const float* w = &across.weights[static_cast<std::size_t>(x) * 3];
                out[x] = Load(p[0]) * w[0] + Load(p[1]) * w[1] + Load(p[2]) * w[2];
            }
            return out;
        }
        for (int x = 0; x < dw; ++x) {
            const std::uint32_t* p = in + across.first[static_cast<std::size_t>(x)];
            const float* w = &across.weights[static_cast<std::size_t>(x) * taps];
            Px acc = Load(p[0]) * w[0];
            for (int i = 1; i < taps; ++i) acc += Load(p[i]) * w[i];
            out[x] = acc;
        }
        return out;
    };
    std::vector<const Px*> use(static_cast<std::size_t>(ring));
    std::vector<float> wk(static_cast<std::size_t>(ring));
    for (int y = 0; y < dh; ++y) {
        const int first = down.first[static_cast<std::size_t>(y)];
        const float* w = &down.weights[static_cast<std::size_t>(y) * ring];
        int taps = 0;
        for (int i = 0; i < ring; ++i)
            if (w[i] != 0.0f) use[static_cast<std::size_t>(taps++)] = Row(first + i);
        std::uint32_t* out = dst + static_cast<std::size_t>(y) * dw;
        int k = 0;
        for (int i = 0; i < ring; ++i)
            if (w[i] != 0.0f) wk[static_cast<std::size_t>(k++)] = w[i];
        if (taps == 0) {  // cannot happen: the weights add up to one
            use[0] = Row(first);
            wk[0] = 0.0f;
            taps = 1;
        }
        if (taps == 2) {
            const Px* a = use[0];
            const Px* b = use[1];
            for (int x = 0; x < dw; ++x) out[x] = Store(a[x] * wk[0] + b[x] * wk[1]);
            continue;
        }
        if (taps == 3) {
            const Px* a = use[0];
            const Px* b = use[1];
            const Px* c = use[2];
            for (int x = 0; x < dw; ++x) out[x] = Store(a[x] * wk[0] + b[x] * wk[1] + c[x] * wk[2]);
            continue;
        }
        for (int x = 0; x < dw; ++x) {
            Px acc = use[0][x] * wk[0];
            for (int i = 1; i < taps; ++i) acc += use[static_cast<std::size_t>(i)][x] * wk[i];
            out[x] = Store(acc);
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
    Resample(original.pixels.data(), original.width, original.height, shown.pixels.data(),
             shown.width, shown.height);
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
