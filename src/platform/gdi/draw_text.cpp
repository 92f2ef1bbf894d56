// Drawing text: the glyphs of each line blended in the text colour, lines
// aligned as DrawTextW's format asks, everything clipped.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/gdi/font.h"
#include "platform/system.h"

namespace hh::gdi {
namespace {

inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, std::uint32_t a) {
    if (a == 255) return src;
    const std::uint32_t na = 255 - a;
    // Red and blue together, then green; each channel as (s*a + d*(255-a)) / 255.
    std::uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * na + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    std::uint32_t g = (src & 0x00FF00) * a + (dst & 0x00FF00) * na + 0x008000;
    g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
    return rb | g;
}

// One row of coverage blended onto n pixels, without a branch per pixel:
// no coverage keeps the pixel, full coverage takes the colour, anything in
// between is Blend's (the fourth byte cleared, as Blend clears it). Where
// tint is given, pixels that still hold back take tint's precomputed blend.
#if defined(__x86_64__) && defined(__SSE2__)
// (s * a + d * (255 - a)) / 255 on sixteen 16-bit channels, rounded as
// Blend rounds.
__attribute__((target("avx2"))) inline __m256i HalfBlend(__m256i s16, __m256i d16, __m256i a16) {
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s16, a16),
                                 _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a16)));
    t = _mm256_add_epi16(t, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// The blend of eight pixels at dst (coverage at alpha, tint's at tint when
// given), as Blend makes them.
struct BlendConstants {
    __m256i zero, ones, low3, src32, src16, back32, spread;
};

__attribute__((target("avx2"))) inline __m256i BlendEight(const std::uint32_t* dst,
                                                         std::uint64_t eight,
                                                         const std::uint32_t* tint,
                                                         const BlendConstants& k) {
    // Each pixel's coverage in its four bytes.
    const __m256i a = _mm256_mullo_epi32(
        _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight))), k.spread);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    if (tint && _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, k.back32)) == -1)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tint));
    const __m256i lo =
        HalfBlend(k.src16, _mm256_unpacklo_epi8(d, k.zero), _mm256_unpacklo_epi8(a, k.zero));
    const __m256i hi =
        HalfBlend(k.src16, _mm256_unpackhi_epi8(d, k.zero), _mm256_unpackhi_epi8(a, k.zero));
    __m256i r = _mm256_and_si256(_mm256_packus_epi16(lo, hi), k.low3);
    const __m256i none = _mm256_cmpeq_epi32(a, k.zero);
    const __m256i full = _mm256_cmpeq_epi32(a, k.ones);
    r = _mm256_or_si256(_mm256_andnot_si256(none, r), _mm256_and_si256(none, d));
    return _mm256_or_si256(_mm256_andnot_si256(full, r), _mm256_and_si256(full, k.src32));
}

// Eight pixels a step, the same arithmetic, n at least eight. The last
// eight are blended first, from the pixels as they were, and stored last:
// where they overlap the steps before, they hold the same values.
__attribute__((target("avx2"))) void BlendAvx2(std::uint32_t* dst, const std::uint8_t* alpha,
                                               int n, std::uint32_t color,
                                               const std::uint32_t* tint, std::uint32_t back) {
    BlendConstants k;
    k.zero = _mm256_setzero_si256();
    k.ones = _mm256_set1_epi32(-1);
    k.low3 = _mm256_set1_epi32(0x00FFFFFF);
    k.src32 = _mm256_set1_epi32(static_cast<int>(color));
    k.src16 = _mm256_unpacklo_epi8(k.src32, k.zero);
    k.back32 = _mm256_set1_epi32(static_cast<int>(back));
    k.spread = _mm256_set1_epi32(0x01010101);
    const int last = n - 8;
    std::uint64_t lastEight;
    std::memcpy(&lastEight, alpha + last, 8);
    const bool tail = n % 8 != 0 && lastEight != 0;
    const __m256i tailPixels =
        tail ? BlendEight(dst + last, lastEight, tint ? tint + last : nullptr, k) : k.zero;
    for (int i = 0; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, alpha + i, 8);
        if (eight == 0) continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            BlendEight(dst + i, eight, tint ? tint + i : nullptr, k));
    }
    if (tail) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + last), tailPixels);
}
#endif

void BlendRow(std::uint32_t* dst, const std::uint8_t* alpha, int n, std::uint32_t color,
              const std::uint32_t* tint, std::uint32_t back) {
    int i = 0;
#if defined(__x86_64__) && defined(__SSE2__)
    static const bool avx2 = CpuHasAvx2();
    if (n >= 8 && avx2) {
        BlendAvx2(dst, alpha, n, color, tint, back);
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i low3 = _mm_set1_epi32(0x00FFFFFF);
    const __m128i src32 = _mm_set1_epi32(static_cast<int>(color));
    const __m128i src16 = _mm_unpacklo_epi8(src32, zero);
    const __m128i all = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i back32 = _mm_set1_epi32(static_cast<int>(back));
    for (; i + 4 <= n; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, alpha + i, 4);
        if (four == 0) continue;
        __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);  // each pixel's coverage in its four bytes
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (tint && _mm_movemask_epi8(_mm_cmpeq_epi32(d, back32)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(tint + i)));
            continue;
        }
        auto half_blend = [&](__m128i d16, __m128i a16) {
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(src16, a16),
                                      _mm_mullo_epi16(d16, _mm_sub_epi16(all, a16)));
            t = _mm_add_epi16(t, half);
            return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        };
        const __m128i lo = half_blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero));
        const __m128i hi = half_blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero));
        __m128i r = _mm_and_si128(_mm_packus_epi16(lo, hi), low3);
        const __m128i none = _mm_cmpeq_epi32(a, zero);
        const __m128i full = _mm_cmpeq_epi32(a, ones);
        r = _mm_or_si128(_mm_andnot_si128(none, r), _mm_and_si128(none, d));
        r = _mm_or_si128(_mm_andnot_si128(full, r), _mm_and_si128(full, src32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
    }
#endif
    for (; i < n; ++i) {
        if (alpha[i]) dst[i] = tint && dst[i] == back ? tint[i] : Blend(dst[i], color, alpha[i]);
    }
}

// The glyph blended onto back in color, kept in one of the glyph's two
// slots (text mostly comes in a couple of colour pairs).
const std::uint32_t* Tint(const Glyph& glyph, std::uint32_t color, std::uint32_t back) {
    for (Glyph::Tint& slot : glyph.tints) {
        if (!slot.pixels.empty() && slot.color == color && slot.back == back)
            return slot.pixels.data();
    }
    Glyph::Tint& slot = glyph.tints[glyph.nextTint];
    glyph.nextTint = (glyph.nextTint + 1) % 2;
    slot.color = color;
    slot.back = back;
    slot.pixels.resize(glyph.alpha.size());
    for (std::size_t i = 0; i < glyph.alpha.size(); ++i) {
        slot.pixels[i] = glyph.alpha[i] ? Blend(back, color, glyph.alpha[i]) : back;
    }
    return slot.pixels.data();
}

#if defined(__x86_64__) && defined(__SSE2__)
// The rows of a glyph at most sixteen pixels wide: a row whose pixels all
// hold back takes the tint's row as it is (what BlendRow makes of it, with
// no blending), eight pixels a masked step; any other row goes to BlendRow.
__attribute__((target("avx2"))) void DrawNarrowRows(std::uint32_t* dst, std::size_t pitch,
                                                    const std::uint8_t* alpha,
                                                    const std::uint32_t* tint, std::size_t step,
                                                    int n, int rows, std::uint32_t color,
                                                    std::uint32_t back) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i first = _mm256_cmpgt_epi32(_mm256_set1_epi32(std::min(n, 8)), lanes);
    const __m256i second = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - 8), lanes);
    const __m256i back32 = _mm256_set1_epi32(static_cast<int>(back));
    const bool wide = n > 8;
    for (int row = 0; row < rows; ++row, dst += pitch, alpha += step, tint += step) {
        auto* d = reinterpret_cast<int*>(dst);
        const auto* k = reinterpret_cast<const int*>(tint);
        const __m256i a = _mm256_maskload_epi32(d, first);
        // Lanes outside the row compare as back: their mask reads them as zero.
        const __m256i outside = _mm256_andnot_si256(first, back32);
        bool plain =
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_or_si256(a, outside), back32)) == -1;
        __m256i b = _mm256_setzero_si256();
        if (plain && wide) {
            b = _mm256_maskload_epi32(d + 8, second);
            const __m256i beyond = _mm256_andnot_si256(second, back32);
            plain =
                _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_or_si256(b, beyond), back32)) == -1;
        }
        if (!plain) {
            BlendRow(dst, alpha, n, color, tint, back);
            continue;
        }
        _mm256_maskstore_epi32(d, first, _mm256_maskload_epi32(k, first));
        if (wide) _mm256_maskstore_epi32(d + 8, second, _mm256_maskload_epi32(k + 8, second));
    }
}
#endif

void DrawGlyph(const Target& t, const Rect& clip, const Glyph& glyph, int x, int y,
               std::uint32_t color, std::uint32_t back) {
    const int x0 = std::max(x, clip.left);
    const int x1 = std::min(x + glyph.width, clip.right);
    const int y0 = std::max(y, clip.top);
    const int y1 = std::min(y + glyph.height, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t* tint = Tint(glyph, color, back);
    if (t.surface->lent) {
        // Lent pixels were last written past the cache: every row's fetch
        // is started before the first is blended, and those of as much
        // again to the right, where the next glyph mostly lies.
        const int ahead = std::min(t.clip.right, x1 + (x1 - x0));
        for (int row = y0; row < y1; ++row) {
            const std::uint32_t* p = t.surface->Row(row);
            for (int x = x0; x < ahead; x += 16) __builtin_prefetch(p + x, 1);
            __builtin_prefetch(p + ahead - 1, 1);
        }
    }
    const std::size_t at0 = static_cast<std::size_t>(y0 - y) * glyph.width + (x0 - x);
#if defined(__x86_64__) && defined(__SSE2__)
    if (x1 - x0 <= 16 && CpuHasAvx2()) {
        // The rows a pitch apart (lent ones included), each made first.
        DrawNarrowRows(t.surface->Rows(y0, y1) + x0, t.surface->Pitch(), glyph.alpha.data() + at0,
                       tint + at0, static_cast<std::size_t>(glyph.width), x1 - x0, y1 - y0,
                       color, back);
        t.surface->Damage(x0, y0, x1, y1);
        return;
    }
#endif
    for (int row = y0; row < y1; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - y) * glyph.width + (x0 - x);
        const std::uint8_t* src = glyph.alpha.data() + at;
        std::uint32_t* dst = t.surface->Row(row);
        BlendRow(dst + x0, src, x1 - x0, color, tint + at, back);
    }
    t.surface->Damage(x0, y0, x1, y1);
}

// The lines of a text as DrawTextW lays them out. A page measures its
// texts and then draws the same ones, so the last few layouts are kept,
// each found by the text itself (not where it lies) and everything its
// layout depends on.
struct LaidOut {
    std::u16string text;
    const FontFace* face = nullptr;
    int lineHeight = 0;
    bool bold = false;
    bool single = false;
    bool wrap = false;
    int width = 0;  // the wrapping width; 0 without wrapping, where it plays no part
    std::vector<char32_t> chars;
    std::vector<Line> lines;
};

const LaidOut& LayOutText(FontFace* face, const WCHAR* text, int length, bool single, bool wrap,
                          int width) {
    constexpr std::size_t kKept = 8;
    thread_local LaidOut kept[kKept];
    thread_local std::size_t next = 0;
    const std::size_t n =
        !text ? 0 : length < 0 ? WideLength(text) : static_cast<std::size_t>(length);
    const std::u16string_view key(text ? text : u"", n);
    if (!wrap) width = 0;
    for (const LaidOut& k : kept) {
        if (k.face == face && k.lineHeight == face->lineHeight && k.bold == face->bold &&
            k.single == single && k.wrap == wrap && k.width == width && k.text == key)
            return k;
    }
    LaidOut& slot = kept[next];
    next = (next + 1) % kKept;
    slot.face = nullptr;  // unusable until whole
    slot.text.assign(key);
    slot.chars = Decode(text, length);
    // Carriage returns are ignored; on a single line, line feeds too.
    std::erase_if(slot.chars,
                  [single](char32_t c) { return c == u'\r' || (single && c == u'\n'); });
    slot.lines = LayOut(face, slot.chars, wrap, width);
    slot.lineHeight = face->lineHeight;
    slot.bold = face->bold;
    slot.single = single;
    slot.wrap = wrap;
    slot.width = width;
    slot.face = face;
    return slot;
}

}  // namespace

}  // namespace hh::gdi

namespace hh {

HFONT CreatePlatformFont(int pixelHeight, bool bold) {
    if (pixelHeight < 0 || pixelHeight > gdi::MAX_LINE_HEIGHT) return nullptr;
    if (pixelHeight == 0) pixelHeight = gdi::DEFAULT_LINE_HEIGHT;
    GdiObject* font = gdi::NewObject(GdiObject::Kind::Font);
    font->face = gdi::FaceFor(pixelHeight, bold);
    return static_cast<HFONT>(font);
}

int DrawTextW(HDC handle, const WCHAR* text, int length, Rect* rect, UINT format) {
    Dc* dc = gdi::CheckDc(handle);
    if (!dc || !rect) return 0;
    gdi::FontFace* face = gdi::DcFace(dc);
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = !single && (format & DT_WORDBREAK) != 0;
    const gdi::LaidOut& laid =
        gdi::LayOutText(face, text, length, single, wrap, rect->right - rect->left);
    const std::vector<char32_t>& chars = laid.chars;
    const std::vector<gdi::Line>& lines = laid.lines;
    const int lineHeight = face->lineHeight;
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;

    if (format & DT_CALCRECT) {
        if (!wrap) {
            int widest = 0;
            for (const gdi::Line& line : lines) widest = std::max(widest, line.width);
            rect->right = rect->left + widest;
        }
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    gdi::Target t;
    if (!gdi::ResolveTarget(dc, &t)) return textHeight;
    // Layout stays in device pixels; a scaled surface gets the same lines
    // drawn from a face of scale times the line height, each word starting
    // where the device's layout puts it.
    const int s = t.scale;
    std::shared_ptr<gdi::FontFace> scaledFace;
    gdi::FontFace* drawFace = face;
    if (s > 1) {
        scaledFace = gdi::FaceFor(face->lineHeight * s, face->bold);
        drawFace = scaledFace.get();
    }
    Rect clip = t.clip;
    if (!(format & DT_NOCLIP)) {
        clip = gdi::Intersect(clip, Rect{(rect->left + t.ox) * s, (rect->top + t.oy) * s,
                                         (rect->right + t.ox) * s, (rect->bottom + t.oy) * s});
    }
    if (clip.left >= clip.right || clip.top >= clip.bottom) return textHeight;

    // Vertical placement: only a single line can be centred or put at the
    // bottom; several lines always start at the top.
    int y = rect->top;
    if (single && (format & DT_VCENTER)) {
        y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        y = rect->bottom - lineHeight;
    }
    const std::uint32_t color = gdi::ToPixel(dc->state.textColor);
    const bool opaque = dc->state.bkMode == OPAQUE;
    const std::uint32_t background = gdi::ToPixel(dc->state.bkColor);
    // The background the text most likely lies on: its own when opaque,
    // otherwise what the box's first visible pixel holds.
    const std::uint32_t back =
        opaque ? background
               : t.surface->Row(std::clamp((rect->top + t.oy) * s, clip.top, clip.bottom - 1))
                     [std::clamp((rect->left + t.ox) * s, clip.left, clip.right - 1)];
    const int scaledLine = lineHeight * s;
    for (const gdi::Line& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (rect->right - rect->left - line.width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - line.width;
        }
        const int sx = (x + t.ox) * s;
        const int sy = (y + t.oy) * s;
        if (sy < clip.bottom && sy + scaledLine > clip.top) {
            if (opaque) {
                gdi::Target box = t;
                box.clip = clip;
                gdi::FillBox(box, sx, sy, sx + line.width * s, sy + scaledLine, background);
            }
            int pen = sx;
            const int baseline = sy + drawFace->Baseline();
            // Above scale 1 each word keeps the place and width the device's
            // layout gives it: its glyphs at their own advances, spread in
            // proportion to fill that width.
            int devicePen = x + t.ox;
            int wordEnd = static_cast<int>(line.start);
            int wordStartPen = 0, wordDevice = 0, wordOwn = 0, ownPen = 0;
            for (std::size_t i = line.start; i < line.end; ++i) {
                const char32_t c = chars[i];
                if (s > 1 && static_cast<int>(i) >= wordEnd) {
                    wordStartPen = devicePen * s;
                    wordDevice = 0;
                    wordOwn = 0;
                    ownPen = 0;
                    std::size_t j = i;
                    do {
                        wordDevice += face->Advance(chars[j]);
                        wordOwn += drawFace->Advance(chars[j]);
                    } while (chars[j++] != u' ' && j < line.end);
                    wordEnd = static_cast<int>(j);
                }
                if (s > 1)
                    pen = wordStartPen + (wordOwn > 0
                                              ? static_cast<int>(static_cast<std::int64_t>(ownPen) *
                                                                 wordDevice * s / wordOwn)
                                              : 0);
                const gdi::Glyph& glyph = drawFace->Get(c);
                if (!glyph.alpha.empty()) {
                    gdi::DrawGlyph(t, clip, glyph, pen + glyph.left, baseline - glyph.top, color,
                                   back);
                }
                pen += glyph.advance;
                if (s > 1) {
                    ownPen += glyph.advance;
                    devicePen += face->Advance(c);
                }
                if (pen >= clip.right + 4 * s) break;  // the rest lies right of the clip
            }
        }
        y += lineHeight;
    }
    return textHeight;
}

}  // namespace hh
