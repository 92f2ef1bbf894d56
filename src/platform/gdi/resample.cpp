// Resampling of 32-bit pictures in floating point (exact) and in fixed
// point (fast), both through the same weights along each axis.

#include "platform/gdi/resample.h"

#include "platform/gdi/internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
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
// Outputs across are counted up to a multiple of eight (the extra ones
// repeat the last), so the vector loops across need no tail of their own
// and the ones down may read whole vectors of every row.
constexpr int GROUP = 8;

// Two weights side by side in 32 bits, as _mm_madd_epi16 takes them for a
// pair of interleaved channels.
std::int32_t PairOf(std::int16_t a, std::int16_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(a) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b))
                                      << 16));
}

struct FixedAxis {
    int taps = 0;
    int padded = 0;  // outputs, the extra ones included
    std::vector<int> first;
    std::vector<std::int16_t> weights;  // taps per output
    std::vector<std::int32_t> pairs;    // (taps + 1) / 2 per output, the last one zero-padded
    std::vector<std::int32_t> spread;   // the pairs laid out for AcrossAvx2
};

FixedAxis FixedAxisOf(int from, int to) {
    const Axis axis = AxisOf(from, to);
    FixedAxis fixed;
    fixed.taps = axis.taps;
    fixed.padded = (to + GROUP - 1) / GROUP * GROUP;
    const std::size_t n = static_cast<std::size_t>(fixed.padded);
    const std::size_t taps = static_cast<std::size_t>(axis.taps), halves = (taps + 1) / 2;
    fixed.first.resize(n);
    fixed.weights.resize(n * taps);
    fixed.pairs.resize(n * halves);
    for (std::size_t o = 0; o < n; ++o) {
        const std::size_t real = std::min(o, static_cast<std::size_t>(to) - 1);
        fixed.first[o] = axis.first[real];
        const float* w = &axis.weights[real * taps];
        std::int16_t* q = &fixed.weights[o * taps];
        int sum = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < taps; ++i) {
            q[i] = static_cast<std::int16_t>(std::lround(w[i] * (1 << WEIGHT_BITS)));
            sum += q[i];
            if (q[i] > q[largest]) largest = i;
        }
        q[largest] = static_cast<std::int16_t>(q[largest] + (1 << WEIGHT_BITS) - sum);
        for (std::size_t i = 0; i < taps; i += 2)
            fixed.pairs[o * halves + i / 2] = PairOf(q[i], i + 1 < taps ? q[i + 1] : 0);
    }
    return fixed;
}

// A row across into axis.padded pixels of four 16-bit channels; rows down
// into count pixels.
using AcrossFn = void (*)(const std::uint32_t* in, const FixedAxis& axis, std::int16_t* out);
using DownFn = void (*)(const std::int16_t* const* rows, const FixedAxis& axis, int o,
                        int count, std::uint32_t* out);

void AcrossPlain(const std::uint32_t* in, const FixedAxis& axis, std::int16_t* out) {
    for (int x = 0; x < axis.padded; ++x) {
        const std::uint32_t* p = in + axis.first[static_cast<std::size_t>(x)];
        const std::int16_t* w = &axis.weights[static_cast<std::size_t>(x) * axis.taps];
        for (int c = 0; c < 4; ++c) {
            int sum = 0;
            for (int i = 0; i < axis.taps; ++i)
                sum += static_cast<int>((p[i] >> (8 * c)) & 0xFF) * w[i];
            out[4 * x + c] =
                static_cast<std::int16_t>((sum + (1 << (ACROSS_SHIFT - 1))) >> ACROSS_SHIFT);
        }
    }
}

void DownPlain(const std::int16_t* const* rows, const FixedAxis& axis, int o, int count,
               std::uint32_t* out) {
    const std::int16_t* w = &axis.weights[static_cast<std::size_t>(o) * axis.taps];
    for (int x = 0; x < count; ++x) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int i = 0; i < axis.taps; ++i) sum += rows[i][4 * x + c] * w[i];
            const int level = std::clamp((sum + (1 << (DOWN_SHIFT - 1))) >> DOWN_SHIFT, 0, 255);
            pixel |= static_cast<std::uint32_t>(level) << (8 * c);
        }
        out[x] = pixel;
    }
}

#if defined(__SSE2__)
// One output pixel across: four 32-bit channel sums.
template <int TAPS>
inline __m128i AcrossPixel(const std::uint32_t* p, const std::int32_t* pairs, int taps) {
    const __m128i zero = _mm_setzero_si128();
    const int n = TAPS > 0 ? TAPS : taps;
    __m128i sum = zero;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        // Two neighbours' channels interleaved: b0 b1 g0 g1 r0 r1 x0 x1.
        const __m128i two =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)), zero);
        const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(mixed, _mm_set1_epi32(pairs[i / 2])));
    }
    if (i < n) {
        std::int32_t last;
        std::memcpy(&last, p + i, 4);
        const __m128i one =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero), zero);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(one, _mm_set1_epi32(pairs[i / 2])));
    }
    return sum;
}

template <int TAPS>
void AcrossSse2(const std::uint32_t* in, const FixedAxis& axis, std::int16_t* out) {
    const __m128i round = _mm_set1_epi32(1 << (ACROSS_SHIFT - 1));
    const int taps = axis.taps;
    const std::size_t halves = static_cast<std::size_t>(taps + 1) / 2;
    for (int x = 0; x < axis.padded; x += 2) {
        const std::size_t a = static_cast<std::size_t>(x), b = a + 1;
        const __m128i s0 = AcrossPixel<TAPS>(in + axis.first[a], &axis.pairs[a * halves], taps);
        const __m128i s1 = AcrossPixel<TAPS>(in + axis.first[b], &axis.pairs[b * halves], taps);
        const __m128i packed =
            _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(s0, round), ACROSS_SHIFT),
                            _mm_srai_epi32(_mm_add_epi32(s1, round), ACROSS_SHIFT));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), packed);
    }
}

// Two pixels down (eight 16-bit channels of each row at at) into eight
// 16-bit levels.
template <int TAPS>
inline __m128i DownTwo(const std::int16_t* const* rows, const std::int32_t* pairs, int taps,
                       std::size_t at) {
    const __m128i zero = _mm_setzero_si128();
    const int n = TAPS > 0 ? TAPS : taps;
    __m128i lo = zero, hi = zero;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i w = _mm_set1_epi32(pairs[i / 2]);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i + 1] + at));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
    if (i < n) {
        const __m128i w = _mm_set1_epi32(pairs[i / 2]);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + at));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), w));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), w));
    }
    const __m128i round = _mm_set1_epi32(1 << (DOWN_SHIFT - 1));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), DOWN_SHIFT),
                           _mm_srai_epi32(_mm_add_epi32(hi, round), DOWN_SHIFT));
}

// Four pixels down from column x; the last group of a row through a copy.
template <int TAPS>
inline void DownFour(const std::int16_t* const* rows, const std::int32_t* pairs, int taps, int x,
                     int count, std::uint32_t* out) {
    const std::size_t at = static_cast<std::size_t>(x) * 4;
    const __m128i four =
        _mm_and_si128(_mm_packus_epi16(DownTwo<TAPS>(rows, pairs, taps, at),
                                       DownTwo<TAPS>(rows, pairs, taps, at + 8)),
                      _mm_set1_epi32(0x00FFFFFF));
    if (x + 4 <= count) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), four);
    } else {
        std::uint32_t last[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), four);
        std::memcpy(out + x, last, static_cast<std::size_t>(count - x) * sizeof *out);
    }
}

template <int TAPS>
void DownSse2(const std::int16_t* const* rows, const FixedAxis& axis, int o, int count,
              std::uint32_t* out) {
    const std::int32_t* pairs = &axis.pairs[static_cast<std::size_t>(o) * ((axis.taps + 1) / 2)];
    for (int x = 0; x < count; x += 4) DownFour<TAPS>(rows, pairs, axis.taps, x, count, out);
}
#endif

#if defined(__x86_64__) && defined(__SSE2__)
#define VK_RESAMPLE_AVX2 1
// AVX2: four outputs across at a time for two and three taps, eight pixels
// down for every number of taps; the same sums as above.

// Eight bytes of two pixels to their channels interleaved as 16 bits
// (b0 b1 g0 g1 r0 r1 x0 x1), from the low or the high half of each lane.
__attribute__((target("avx2"))) inline __m256i Interleave(__m256i v, bool high) {
    const int o = high ? 8 : 0;
    const __m256i order = _mm256_setr_epi8(
        static_cast<char>(o), -1, static_cast<char>(o + 4), -1, static_cast<char>(o + 1), -1,
        static_cast<char>(o + 5), -1, static_cast<char>(o + 2), -1, static_cast<char>(o + 6), -1,
        static_cast<char>(o + 3), -1, static_cast<char>(o + 7), -1, static_cast<char>(o), -1,
        static_cast<char>(o + 4), -1, static_cast<char>(o + 1), -1, static_cast<char>(o + 5), -1,
        static_cast<char>(o + 2), -1, static_cast<char>(o + 6), -1, static_cast<char>(o + 3), -1,
        static_cast<char>(o + 7), -1);
    return _mm256_shuffle_epi8(v, order);
}

// Eight bytes at a, b, c and d: a and b in the low lane, c and d in the high.
__attribute__((target("avx2"))) inline __m256i Four(const void* a, const void* b, const void* c,
                                                   const void* d) {
    const __m128i low = _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(_mm_loadl_epi64(static_cast<const __m128i*>(a))),
        static_cast<const double*>(b)));
    const __m128i high = _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(_mm_loadl_epi64(static_cast<const __m128i*>(c))),
        static_cast<const double*>(d)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The pixels at a and b, each beside a zero one, in the low lane; c and d
// in the high.
__attribute__((target("avx2"))) inline __m256i FourSingle(const std::uint32_t* a,
                                                         const std::uint32_t* b,
                                                         const std::uint32_t* c,
                                                         const std::uint32_t* d) {
    auto One = [](const std::uint32_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i low = _mm_unpacklo_epi64(One(a), One(b));
    const __m128i high = _mm_unpacklo_epi64(One(c), One(d));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The weights of outputs 4g to 4g + 3 as AcrossAvx2 takes them, eight
// 32-bit lanes a vector: for each pair of taps, outputs 4g and 4g + 2 (the
// low halves of the lanes Interleave gives), then 4g + 1 and 4g + 3.
std::vector<std::int32_t> Spread(const FixedAxis& axis) {
    const std::size_t halves = static_cast<std::size_t>(axis.taps + 1) / 2;
    std::vector<std::int32_t> spread;
    spread.reserve(static_cast<std::size_t>(axis.padded) * halves * 4);
    for (std::size_t x = 0; x < static_cast<std::size_t>(axis.padded); x += 4) {
        for (std::size_t j = 0; j < halves; ++j) {
            for (std::size_t k : {0, 2, 1, 3}) {
                const std::int32_t w = axis.pairs[(x + k) * halves + j];
                spread.insert(spread.end(), 4, w);
            }
        }
    }
    return spread;
}

template <int TAPS>
__attribute__((target("avx2"))) void AcrossAvx2(const std::uint32_t* in, const FixedAxis& axis,
                                                std::int16_t* out) {
    static_assert(TAPS == 2 || TAPS == 3);
    constexpr int HALVES = (TAPS + 1) / 2;
    const __m256i round = _mm256_set1_epi32(1 << (ACROSS_SHIFT - 1));
    const auto* w = reinterpret_cast<const __m256i*>(axis.spread.data());
    const int* first = axis.first.data();
    for (int x = 0; x < axis.padded; x += 4, w += 2 * HALVES) {
        const std::uint32_t* p0 = in + first[x];
        const std::uint32_t* p1 = in + first[x + 1];
        const std::uint32_t* p2 = in + first[x + 2];
        const std::uint32_t* p3 = in + first[x + 3];
        const __m256i v = Four(p0, p1, p2, p3);
        __m256i low = _mm256_madd_epi16(Interleave(v, false), _mm256_loadu_si256(w));
        __m256i high = _mm256_madd_epi16(Interleave(v, true), _mm256_loadu_si256(w + 1));
        if constexpr (TAPS == 3) {
            const __m256i t = FourSingle(p0 + 2, p1 + 2, p2 + 2, p3 + 2);
            low = _mm256_add_epi32(low,
                                   _mm256_madd_epi16(Interleave(t, false), _mm256_loadu_si256(w + 2)));
            high = _mm256_add_epi32(high,
                                    _mm256_madd_epi16(Interleave(t, true), _mm256_loadu_si256(w + 3)));
        }
        const __m256i packed =
            _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, round), ACROSS_SHIFT),
                               _mm256_srai_epi32(_mm256_add_epi32(high, round), ACROSS_SHIFT));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), packed);
    }
}

// Four pixels down (sixteen 16-bit channels of each row at at) into
// sixteen 16-bit levels, pixels 0 and 1 in the low lane.
template <int TAPS>
__attribute__((target("avx2"))) inline __m256i DownFourAvx2(const std::int16_t* const* rows,
                                                           const __m256i* pairs, int taps,
                                                           std::size_t at) {
    const int n = TAPS > 0 ? TAPS : taps;
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = _mm256_set1_epi32(1 << (DOWN_SHIFT - 1)), hi = lo;
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[i] + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[i + 1] + at));
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pairs[i / 2]));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pairs[i / 2]));
    }
    if (i < n) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[i] + at));
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, zero), pairs[i / 2]));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, zero), pairs[i / 2]));
    }
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, DOWN_SHIFT), _mm256_srai_epi32(hi, DOWN_SHIFT));
}

template <int TAPS>
__attribute__((target("avx2"))) void DownAvx2(const std::int16_t* const* rows,
                                              const FixedAxis& axis, int o, int count,
                                              std::uint32_t* out) {
    const int taps = axis.taps;
    const std::int32_t* pairs = &axis.pairs[static_cast<std::size_t>(o) * ((taps + 1) / 2)];
    // The weights broadcast once a row (a few of them: a row of many taps
    // goes through the SSE2 path).
    __m256i w[4];
    for (int i = 0; i < (taps + 1) / 2; ++i) w[i] = _mm256_set1_epi32(pairs[i]);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const std::size_t at = static_cast<std::size_t>(x) * 4;
        // Lanes: pixels 0 1 4 5 | 2 3 6 7, put in order.
        const __m256i eight = _mm256_packus_epi16(DownFourAvx2<TAPS>(rows, w, taps, at),
                                                  DownFourAvx2<TAPS>(rows, w, taps, at + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_and_si256(_mm256_permute4x64_epi64(eight, 0xD8), colour));
    }
    for (; x < count; x += 4) DownFour<0>(rows, pairs, taps, x, count, out);
}

#endif

// The axis last made for each direction (pictures of a set mostly share a
// width): made again only for another pair of sizes. Drawing runs on one
// thread.
const FixedAxis& CachedAxis(int from, int to, int direction) {
    struct Kept {
        int from = 0, to = 0;
        FixedAxis axis;
    };
    static Kept kept[2];
    Kept& k = kept[direction];
    if (k.from != from || k.to != to) {
        k.axis = FixedAxisOf(from, to);
#if defined(VK_RESAMPLE_AVX2)
        if (direction == 0 && (k.axis.taps == 2 || k.axis.taps == 3) && CpuHasAvx2())
            k.axis.spread = Spread(k.axis);
#endif
        k.from = from;
        k.to = to;
    }
    return k.axis;
}

// The two passes, a few rows across kept in a ring while the rows down
// that need them are made.
void ResampleFixed(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh,
                   bool plain, RowSink sink) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const FixedAxis& x = CachedAxis(sw, dw, 0);
    const FixedAxis& y = CachedAxis(sh, dh, 1);
    AcrossFn across = AcrossPlain;
    DownFn down = DownPlain;
#if defined(__SSE2__)
    if (!plain) {
        across = x.taps == 2 ? AcrossSse2<2> : x.taps == 3 ? AcrossSse2<3> : AcrossSse2<0>;
        down = y.taps == 2 ? DownSse2<2> : y.taps == 3 ? DownSse2<3> : DownSse2<0>;
#if defined(VK_RESAMPLE_AVX2)
        if (CpuHasAvx2()) {
            if (x.taps == 2) across = AcrossAvx2<2>;
            if (x.taps == 3) across = AcrossAvx2<3>;
            if (y.taps <= 8)
                down = y.taps == 2 ? DownAvx2<2> : y.taps == 3 ? DownAvx2<3> : DownAvx2<0>;
        }
#endif
    }
#else
    (void)plain;
#endif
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
        std::uint32_t* made = dst + static_cast<std::size_t>(o) * dw;
        down(use.data(), y, o, dw, made);
        if (sink.row) sink.row(sink.context, o, made);
    }
}

}  // namespace

void ResampleExact(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
    ResampleFloat(src, sw, sh, dst, dw, dh);
}

void ResampleFastPlain(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw,
                       int dh) {
    ResampleFixed(src, sw, sh, dst, dw, dh, true, RowSink{});
}

void ResampleFast(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh,
                  RowSink sink) {
    ResampleFixed(src, sw, sh, dst, dw, dh, false, sink);
}

}  // namespace hh::gdi
