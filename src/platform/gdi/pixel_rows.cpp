// Runs of pixels filled, copied and compared a vector at a time: 32 bytes
// a step where the processor has AVX2 (chosen once), else 16 with SSE2,
// else one pixel at a time.

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VK_ROWS_AVX2 1
#endif

#include "platform/gdi/internal.h"

namespace hh::gdi {
namespace {

void FillPlain(std::uint32_t* p, std::size_t n, std::uint32_t pixel) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four pixels a store: the compiler leaves this loop scalar at -O2.
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
#endif
    for (; i < n; ++i) p[i] = pixel;
}

void StreamFillPlain(std::uint32_t* p, std::size_t n, std::uint32_t pixel) {
    std::size_t i = 0;
#if defined(__SSE2__)
    while (i < n && (reinterpret_cast<std::uintptr_t>(p + i) & 15) != 0) p[i++] = pixel;
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    for (; i + 4 <= n; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(p + i), four);
#endif
    for (; i < n; ++i) p[i] = pixel;
}

void StreamPlain(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = src[i];
        ++i;
    }
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#endif
    for (; i < n; ++i) dst[i] = src[i];
}

void KeyedPlain(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, std::uint32_t key) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    for (; i + 4 <= n; i += 4) {
        const __m128i p =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), colour);
        const __m128i left = _mm_cmpeq_epi32(p, keys);
        const int which = _mm_movemask_epi8(left);
        if (which == 0xFFFF) continue;
        __m128i* to = reinterpret_cast<__m128i*>(dst + i);
        if (which != 0)
            _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(left, _mm_loadu_si128(to)),
                                              _mm_andnot_si128(left, p)));
        else
            _mm_storeu_si128(to, p);
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t p = src[i] & 0xFFFFFFu;
        if (p != key) dst[i] = p;
    }
}

#if defined(__SSE2__)
// Bit 4k to 4k + 3 set where pixel k of the four is the same in both.
inline unsigned SameMask(const std::uint32_t* a, const std::uint32_t* b) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)))));
}
#endif

std::size_t FirstPlain(const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const unsigned low = SameMask(a + i, b + i), high = SameMask(a + i + 4, b + i + 4);
        if ((low & high) == 0xFFFF) continue;
        const unsigned both = low | (high << 16);
        return i + static_cast<std::size_t>(__builtin_ctz(~both)) / 4;
    }
#endif
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

std::size_t EndPlain(const std::uint32_t* a, const std::uint32_t* b, std::size_t from,
                     std::size_t n) {
    std::size_t r = n;
#if defined(__SSE2__)
    for (; r >= from + 8; r -= 8) {
        const unsigned low = SameMask(a + r - 8, b + r - 8), high = SameMask(a + r - 4, b + r - 4);
        if ((low & high) == 0xFFFF) continue;
        const unsigned both = low | (high << 16);
        return r - static_cast<std::size_t>(__builtin_clz(~both)) / 4;
    }
#endif
    while (r > from && a[r - 1] == b[r - 1]) --r;
    return r;
}

#if defined(VK_ROWS_AVX2)
__attribute__((target("avx2"))) void FillAvx2(std::uint32_t* p, std::size_t n,
                                              std::uint32_t pixel) {
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(pixel));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), eight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 8), eight);
    }
    if (i + 8 <= n) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), eight);
        i += 8;
    }
    for (; i < n; ++i) p[i] = pixel;
}

__attribute__((target("avx2"))) void StreamFillAvx2(std::uint32_t* p, std::size_t n,
                                                    std::uint32_t pixel) {
    std::size_t i = 0;
    while (i < n && (reinterpret_cast<std::uintptr_t>(p + i) & 31) != 0) p[i++] = pixel;
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(pixel));
    for (; i + 8 <= n; i += 8) _mm256_stream_si256(reinterpret_cast<__m256i*>(p + i), eight);
    for (; i < n; ++i) p[i] = pixel;
}

__attribute__((target("avx2"))) void StreamAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                                std::size_t n) {
    std::size_t i = 0;
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 31) != 0) {
        dst[i] = src[i];
        ++i;
    }
    for (; i + 8 <= n; i += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    for (; i < n; ++i) dst[i] = src[i];
}

__attribute__((target("avx2"))) void KeyedAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                               std::size_t n, std::uint32_t key) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), colour);
        const __m256i left = _mm256_cmpeq_epi32(p, keys);
        const int which = _mm256_movemask_epi8(left);
        if (which == -1) continue;
        __m256i* to = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(to, which != 0 ? _mm256_blendv_epi8(p, _mm256_loadu_si256(to), left)
                                           : p);
    }
    // The compiler leaves the upper halves of the vector registers in use
    // across this tail call; clearing them spares the plain code after it
    // (and every SSE routine until the next clear) the mixed-state penalty.
    _mm256_zeroupper();
    KeyedPlain(dst + i, src + i, n - i, key);
}

// Bit k set where pixel k of the eight is the same in both.
__attribute__((target("avx2"))) inline unsigned SameMask8(const std::uint32_t* a,
                                                         const std::uint32_t* b) {
    const __m256i same =
        _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
}

__attribute__((target("avx2"))) std::size_t FirstAvx2(const std::uint32_t* a,
                                                      const std::uint32_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const unsigned both = SameMask8(a + i, b + i) | (SameMask8(a + i + 8, b + i + 8) << 8);
        if (both != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~both));
    }
    for (; i + 8 <= n; i += 8) {
        const unsigned same = SameMask8(a + i, b + i);
        if (same != 0xFF) return i + static_cast<std::size_t>(__builtin_ctz(~same));
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

__attribute__((target("avx2"))) std::size_t EndAvx2(const std::uint32_t* a,
                                                    const std::uint32_t* b, std::size_t from,
                                                    std::size_t n) {
    std::size_t r = n;
    for (; r >= from + 16; r -= 16) {
        const unsigned both =
            SameMask8(a + r - 16, b + r - 16) | (SameMask8(a + r - 8, b + r - 8) << 8);
        if (both != 0xFFFF) return r - static_cast<std::size_t>(__builtin_clz(~both << 16));
    }
    for (; r >= from + 8; r -= 8) {
        const unsigned same = SameMask8(a + r - 8, b + r - 8);
        if (same != 0xFF) return r - static_cast<std::size_t>(__builtin_clz(~same << 24));
    }
    while (r > from && a[r - 1] == b[r - 1]) --r;
    return r;
}
#endif

struct Rows {
    void (*fill)(std::uint32_t*, std::size_t, std::uint32_t) = FillPlain;
    void (*stream)(std::uint32_t*, const std::uint32_t*, std::size_t) = StreamPlain;
    void (*streamFill)(std::uint32_t*, std::size_t, std::uint32_t) = StreamFillPlain;
    void (*keyed)(std::uint32_t*, const std::uint32_t*, std::size_t, std::uint32_t) = KeyedPlain;
    std::size_t (*first)(const std::uint32_t*, const std::uint32_t*, std::size_t) = FirstPlain;
    std::size_t (*end)(const std::uint32_t*, const std::uint32_t*, std::size_t,
                       std::size_t) = EndPlain;
};

const Rows& Chosen() {
    static const Rows rows = [] {
        Rows r;
#if defined(VK_ROWS_AVX2)
        if (CpuHasAvx2()) {
            r.fill = FillAvx2;
            r.stream = StreamAvx2;
            r.streamFill = StreamFillAvx2;
            r.keyed = KeyedAvx2;
            r.first = FirstAvx2;
            r.end = EndAvx2;
        }
#endif
        return r;
    }();
    return rows;
}

}  // namespace

bool CpuHasAvx2() {
#if defined(__x86_64__) && defined(__SSE2__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t pixel) {
    Chosen().fill(p, n, pixel);
}

void StreamPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    Chosen().stream(dst, src, n);
}

void StreamFill(std::uint32_t* p, std::size_t n, std::uint32_t pixel) {
    Chosen().streamFill(p, n, pixel);
}

void CopyKeyed(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, std::uint32_t key) {
    Chosen().keyed(dst, src, n, key);
}

void EndStreaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

std::size_t FirstDifference(const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
    return Chosen().first(a, b, n);
}

std::size_t EndOfDifferences(const std::uint32_t* a, const std::uint32_t* b, std::size_t from,
                             std::size_t n) {
    return Chosen().end(a, b, from, n);
}

}  // namespace hh::gdi
