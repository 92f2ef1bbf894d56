// Resampling of 32-bit pictures in floating point (exact) and in fixed
// point (fast), both through the same weights along each axis.

#include "platform/gdi/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace hh::gdi {
namespace {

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
void ResampleFloat(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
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

// Fixed point: every output pixel's weights in 1/16384 (adding up to one
// exactly), the sums across kept as 1/128 of a level in 16 bits, the sums
// down rounded to the nearest level. Only non-negative weights occur, so
// nothing overflows: 255 * 128 fits 16 bits, 255 * 128 * 16384 fits 31.
constexpr int WEIGHT_BITS = 14;
constexpr int KEPT_BITS = 7;
constexpr int ACROSS_SHIFT = WEIGHT_BITS - KEPT_BITS;
constexpr int DOWN_SHIFT = WEIGHT_BITS + KEPT_BITS;

// An axis with whole-number weights; outputs are counted up to a multiple
// of four (the extra ones repeat the last), so the vector loops need no
// tail of their own.
struct FixedAxis {
    int taps = 0;
    int count = 0;  // the real outputs
    int padded = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;  // taps per output
};

FixedAxis FixedAxisOf(int from, int to) {
    const Axis axis = AxisOf(from, to);
    FixedAxis fixed;
    fixed.taps = axis.taps;
    fixed.count = to;
    fixed.padded = (to + 3) & ~3;
    fixed.first.resize(static_cast<std::size_t>(fixed.padded));
    fixed.weights.resize(static_cast<std::size_t>(fixed.padded) * axis.taps);
    for (int o = 0; o < fixed.padded; ++o) {
        const std::size_t from_o = static_cast<std::size_t>(std::min(o, to - 1));
        fixed.first[static_cast<std::size_t>(o)] = axis.first[from_o];
        const float* w = &axis.weights[from_o * axis.taps];
        std::int16_t* q = &fixed.weights[static_cast<std::size_t>(o) * axis.taps];
        int sum = 0, largest = 0;
        for (int i = 0; i < axis.taps; ++i) {
            q[i] = static_cast<std::int16_t>(std::lround(w[i] * (1 << WEIGHT_BITS)));
            sum += q[i];
            if (q[i] > q[largest]) largest = i;
        }
        q[largest] = static_cast<std::int16_t>(q[largest] + (1 << WEIGHT_BITS) - sum);
    }
    return fixed;
}

// Rows across, as four 16-bit channels a pixel, axis.padded pixels.
void AcrossPlain(const std::uint32_t* in, const FixedAxis& axis, std::int16_t* out) {
    for (int x = 0; x < axis.padded; ++x) {
        const std::uint32_t* p = in + axis.first[static_cast<std::size_t>(x)];
        const std::int16_t* w = &axis.weights[static_cast<std::size_t>(x) * axis.taps];
        for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int i = 0; i < axis.taps; ++i)
                sum += static_cast<int>((p[i] >> (8 * c)) & 0xFF) * w[i];
            out[4 * x + c] = static_cast<std::int16_t>((sum + (1 << (ACROSS_SHIFT - 1))) >>
                                                       ACROSS_SHIFT);
        }
    }
}

void DownPlain(const std::int16_t* const* rows, const std::int16_t* w, int taps, int count,
               std::uint32_t* out) {
    for (int x = 0; x < count; ++x) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int i = 0; i < taps; ++i) sum += rows[i][4 * x + c] * w[i];
            const int level = std::clamp((sum + (1 << (DOWN_SHIFT - 1))) >> DOWN_SHIFT, 0, 255);
            pixel |= static_cast<std::uint32_t>(level) << (8 * c);
        }
        out[x] = pixel;
    }
}

#if defined(__SSE2__)
// Two weights side by side in a 32-bit lane, for _mm_madd_epi16 on pairs of
// interleaved channels.
inline __m128i Pair(std::int16_t a, std::int16_t b) {
    return _mm_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(a) |
                                           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b))
                                            << 16)));
}

// A vector in a container.
struct Lane {
    __m128i v;
};

// One output pixel across: four 32-bit channel sums.
template <int TAPS>
inline __m128i AcrossPixel(const std::uint32_t* p, const std::int16_t* w, int taps) {
    const __m128i zero = _mm_setzero_si128();
    const int n = TAPS > 0 ? TAPS : taps;
    __m128i sum = zero;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        // Two neighbours' channels interleaved: b0 b1 g0 g1 r0 r1 x0 x1.
        const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)), zero);
        const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(mixed, Pair(w[i], w[i + 1])));
    }
    if (i < n) {
        std::int32_t last;
        std::memcpy(&last, p + i, 4);
        const __m128i one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero), zero);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(one, Pair(w[i], 0)));
    }
    return sum;
}

template <int TAPS>
void AcrossSse2(const std::uint32_t* in, const FixedAxis& axis, std::int16_t* out) {
    const __m128i round = _mm_set1_epi32(1 << (ACROSS_SHIFT - 1));
    const int taps = axis.taps;
    for (int x = 0; x < axis.padded; x += 2) {
        const std::size_t a = static_cast<std::size_t>(x), b = a + 1;
        const __m128i s0 = AcrossPixel<TAPS>(in + axis.first[a], &axis.weights[a * taps], taps);
        const __m128i s1 = AcrossPixel<TAPS>(in + axis.first[b], &axis.weights[b * taps], taps);
        const __m128i packed =
            _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(s0, round), ACROSS_SHIFT),
                            _mm_srai_epi32(_mm_add_epi32(s1, round), ACROSS_SHIFT));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), packed);
    }
}

// Two pixels down (eight 16-bit channels of each row) into eight 16-bit
// levels.
template <int TAPS>
inline __m128i DownTwo(const std::int16_t* const* rows, const Lane* pairs, int taps,
                       std::size_t at) {
    const __m128i zero = _mm_setzero_si128();
    const int n = TAPS > 0 ? TAPS : taps;
    __m128i lo = zero, hi = zero;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i + 1] + at));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairs[i / 2].v));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairs[i / 2].v));
    }
    if (i < n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + at));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), pairs[i / 2].v));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), pairs[i / 2].v));
    }
    const __m128i round = _mm_set1_epi32(1 << (DOWN_SHIFT - 1));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), DOWN_SHIFT),
                           _mm_srai_epi32(_mm_add_epi32(hi, round), DOWN_SHIFT));
}

template <int TAPS>
void DownSse2(const std::int16_t* const* rows, const std::int16_t* w, int taps, int count,
              std::uint32_t* out) {
    std::vector<Lane> pairs(static_cast<std::size_t>(taps + 1) / 2);
    for (int i = 0; i < taps; i += 2)
        pairs[static_cast<std::size_t>(i / 2)].v = Pair(w[i], i + 1 < taps ? w[i + 1] : 0);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (int x = 0; x < count; x += 4) {
        const std::size_t at = static_cast<std::size_t>(x) * 4;
        const __m128i four = _mm_and_si128(
            _mm_packus_epi16(DownTwo<TAPS>(rows, pairs.data(), taps, at),
                             DownTwo<TAPS>(rows, pairs.data(), taps, at + 8)),
            colour);
        if (x + 4 <= count) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), four);
        } else {
            std::uint32_t last[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(last), four);
            std::memcpy(out + x, last, static_cast<std::size_t>(count - x) * sizeof *out);
        }
    }
}
#endif

// The two passes, a few rows across kept in a ring while the rows down
// that need them are made.
template <typename Across, typename Down>
void ResampleFixed(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh,
                   Across across, Down down) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const FixedAxis x = FixedAxisOf(sw, dw);
    const FixedAxis y = FixedAxisOf(sh, dh);
    const int ring = y.taps;
    const std::size_t rowSize = static_cast<std::size_t>(x.padded) * 4;
    std::vector<std::int16_t> rows(static_cast<std::size_t>(ring) * rowSize);
    std::vector<int> held(static_cast<std::size_t>(ring), -1);
    std::vector<const std::int16_t*> use(static_cast<std::size_t>(ring));
    for (int o = 0; o < dh; ++o) {
        const int first = y.first[static_cast<std::size_t>(o)];
        for (int i = 0; i < ring; ++i) {
            const int row = first + i;
            const std::size_t slot = static_cast<std::size_t>(row % ring);
            std::int16_t* kept = &rows[slot * rowSize];
            if (held[slot] != row) {
                across(src + static_cast<std::size_t>(row) * sw, x, kept);
                held[slot] = row;
            }
            use[static_cast<std::size_t>(i)] = kept;
        }
        down(use.data(), &y.weights[static_cast<std::size_t>(o) * ring], ring, dw,
             dst + static_cast<std::size_t>(o) * dw);
    }
}

}  // namespace

void ResampleExact(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
    ResampleFloat(src, sw, sh, dst, dw, dh);
}

void ResampleFastPlain(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw,
                       int dh) {
    ResampleFixed(src, sw, sh, dst, dw, dh, AcrossPlain, DownPlain);
}

void ResampleFast(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
#if defined(__SSE2__)
    const int across = AxisOf(sw, dw).taps;
    const int down = AxisOf(sh, dh).taps;
    auto Down = down == 2 ? DownSse2<2> : down == 3 ? DownSse2<3> : DownSse2<0>;
    auto Across = across == 2 ? AcrossSse2<2> : across == 3 ? AcrossSse2<3> : AcrossSse2<0>;
    ResampleFixed(src, sw, sh, dst, dw, dh, Across, Down);
#else
    ResampleFastPlain(src, sw, sh, dst, dw, dh);
#endif
}

}  // namespace hh::gdi
