// Text conversion (code page 1251 and UTF-8), decimal conversion and
// formatted printing of UTF-16 text.
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VK_TEXT_AVX2 1
#endif

#include "platform/sys/text.h"
#include "platform/system.h"

namespace hh {
namespace {

// Code page 1251, bytes 0x80 to 0xFF. 0x98 has no character of its own and
// maps to the C1 control of the same number.
constexpr char16_t CP1251_HIGH[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// All 256 bytes, so that a conversion is one load per byte with no branch
// (Russian text mixes both halves, which defeats branch prediction).
struct Cp1251Table {
    char16_t wide[256];
    constexpr Cp1251Table() : wide() {
        for (int b = 0; b < 256; ++b) {
            wide[b] = b < 0x80 ? static_cast<char16_t>(b) : CP1251_HIGH[b - 0x80];
        }
    }
};
constexpr Cp1251Table CP1251_TO_WIDE;

char16_t Cp1251ToWide(unsigned char byte) { return CP1251_TO_WIDE.wide[byte]; }

// Code page 1251 into UTF-16, sixteen bytes a step (eight for a text of 8
// to 15 bytes) where the processor has SSE2, while the table is plain
// arithmetic: ASCII (below 0x80) stays, the Cyrillic letters 0xC0..0xFF are
// U+0410..U+044F (low byte the byte plus 0x50, high byte 0x04); the bytes of
// 0x80..0xBF in a step (punctuation, Ё and ё, other letters) are taken from
// the table. A last step that would run past the text ends with it instead,
// over bytes already converted (each character depends on its byte alone).
#if defined(VK_TEXT_AVX2)
// Where the processor has AVX2, for texts of 16 bytes or more: a step of
// sixteen bytes widens them to characters at once and adds 0x350 to the
// letters; it returns two mask bits a character for the bytes of
// 0x80..0xBF, which it leaves to the caller.
__attribute__((target("avx2"))) inline std::uint32_t Cp1251StepAvx2(const unsigned char* bytes,
                                                                    WCHAR* out) {
    const __m256i w =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    const __m256i letter = _mm256_cmpgt_epi16(w, _mm256_set1_epi16(0xBF));  // 0xC0..0xFF
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi16(w, _mm256_and_si256(letter, _mm256_set1_epi16(0x350))));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(
        _mm256_and_si256(w, _mm256_set1_epi16(0xC0)), _mm256_set1_epi16(0x80))));
}

__attribute__((target("avx2"))) void Cp1251ToWideRunAvx2(const unsigned char* bytes, int length,
                                                         WCHAR* out) {
    // The characters of the bytes of 0x80..0xBF, from the table.
    auto fixUp = [bytes, out](int at, std::uint64_t m) {
        while (m != 0) {
            const int bit = __builtin_ctzll(m);
            m &= ~(std::uint64_t{3} << bit);
            out[at + bit / 2] = Cp1251ToWide(bytes[at + bit / 2]);
        }
    };
    // Thirty-two bytes a step while they last, with one test of both
    // halves' masks: whether a step holds bytes of 0x80..0xBF follows the
    // text, which the processor cannot foresee, so the fewer tests the
    // better. The rest goes sixteen a step.
    int i = 0;
    for (; i + 32 <= length; i += 32) {
        fixUp(i, Cp1251StepAvx2(bytes + i, out + i) |
                     std::uint64_t{Cp1251StepAvx2(bytes + i + 16, out + i + 16)} << 32);
    }
    while (i < length) {
        if (i + 16 > length) i = length - 16;
        fixUp(i, Cp1251StepAvx2(bytes + i, out + i));
        i += 16;
    }
}

const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

void Cp1251ToWideRun(const unsigned char* bytes, int length, WCHAR* out) {
#if defined(VK_TEXT_AVX2)
    if (length >= 16 && HAS_AVX2) {
        Cp1251ToWideRunAvx2(bytes, length, out);
        return;
    }
#endif
    int i = 0;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i lowShift = _mm_set1_epi8(0x50);
    const __m128i letterHigh = _mm_set1_epi8(0x04);
    auto fixUp = [&](__m128i kind, int at, unsigned lanes) {
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(kind, high))) &
                          lanes;
             m != 0; m &= m - 1) {
            const int k = __builtin_ctz(m);
            out[at + k] = Cp1251ToWide(bytes[at + k]);
        }
    };
    if (length >= 16) {
        for (;;) {
            if (i + 16 > length) i = length - 16;
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i kind = _mm_and_si128(b, top);
            const __m128i letter = _mm_cmpeq_epi8(kind, top);  // 0xC0..0xFF
            const __m128i low = _mm_add_epi8(b, _mm_and_si128(letter, lowShift));
            const __m128i hi = _mm_and_si128(letter, letterHigh);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(low, hi));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(low, hi));
            fixUp(kind, i, 0xFFFFu);
            i += 16;
            if (i >= length) break;
        }
    } else if (length >= 8) {
        for (;;) {
            if (i + 8 > length) i = length - 8;
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i kind = _mm_and_si128(b, top);
            const __m128i letter = _mm_cmpeq_epi8(kind, top);
            const __m128i low = _mm_add_epi8(b, _mm_and_si128(letter, lowShift));
            const __m128i hi = _mm_and_si128(letter, letterHigh);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(low, hi));
            fixUp(kind, i, 0xFFu);
            i += 8;
            if (i >= length) break;
        }
    }
#endif
    for (; i < length; ++i) out[i] = Cp1251ToWide(bytes[i]);
}

int WideToCp1251(char16_t c) {
    if (c < 0x80) return c;
    if (c >= 0x0410 && c <= 0x044F) return 0xC0 + (c - 0x0410);
    for (int i = 0; i < 64; ++i) {
        if (CP1251_HIGH[i] == c) return 0x80 + i;
    }
    return -1;
}

// Decodes UTF-8 into code points; malformed sequences give U+FFFD each.
template <typename Sink>
void DecodeUtf8(const unsigned char* s, int n, Sink sink) {
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t cp = 0;
        int extra = 0;
        char32_t min = 0;
        if (b < 0x80) {
            sink(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F, extra = 1, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F, extra = 2, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07, extra = 3, min = 0x10000;
        } else {
            sink(0xFFFD);
            ++i;
            continue;
        }
        int k = 1;
        for (; k <= extra && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) {
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (k <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            sink(0xFFFD);
            i += k;  // skip the lead byte and the continuation bytes seen
            continue;
        }
        sink(cp);
        i += k;
    }
}

// The end of both conversions: capacity 0 asks for the length; otherwise the
// result is copied when it fits (no terminator is added beyond the input's).
template <typename String, typename Char>
int CopyConverted(const String& result, Char* out, int capacity) {
    const int needed = static_cast<int>(result.size());
    if (capacity == 0) return needed;
    if (!out || capacity < needed) return 0;
    result.copy(out, result.size());
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int length, WCHAR* out,
                        int capacity) {
    if (!text || (codePage != CP_1251 && codePage != CP_UTF8)) return 0;
    if (length < 0) length = static_cast<int>(std::char_traits<char>::length(text)) + 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (codePage == CP_1251 && capacity != 0) {
        // One character per byte, straight into the caller's buffer.
        if (!out || capacity < length) return 0;
        Cp1251ToWideRun(bytes, length, out);
        return length;
    }
    std::u16string result;
    if (codePage == CP_1251) {
        result.reserve(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) result.push_back(Cp1251ToWide(bytes[i]));
    } else {
        DecodeUtf8(bytes, length, [&result](char32_t cp) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                result.push_back(static_cast<char16_t>(cp));
            }
        });
    }
    return CopyConverted(result, out, capacity);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* text, int length, char* out,
                        int capacity) {
    if (!text || (codePage != CP_1251 && codePage != CP_UTF8)) return 0;
    if (length < 0) length = static_cast<int>(WideLength(text)) + 1;
    std::string result;
    if (codePage == CP_1251) {
        for (int i = 0; i < length; ++i) {
            const int b = WideToCp1251(text[i]);
            result.push_back(b < 0 ? '?' : static_cast<char>(b));
        }
    } else {
        const auto n = static_cast<std::size_t>(length);
        for (std::size_t i = 0; i < n;) {
            const char32_t cp = sys::NextCodePoint(text, n, &i);
            if (cp < 0x80) {
                result.push_back(static_cast<char>(cp));
            } else if (cp < 0x800) {
                result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else {
                result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
        }
    }
    return CopyConverted(result, out, capacity);
}

int WideToInt(const WCHAR* text) {
    if (!text) return 0;
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
    long long value = 0;
    while (*text >= u'0' && *text <= u'9') {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*text - u'0');
        ++text;
    }
    if (negative) value = -value;
    // Out-of-range values saturate rather than wrap.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::size_t WideLength(const WCHAR* text) {
    if (!text) return 0;
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

int FormatW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...) {
    if (!buffer || capacity == 0) return 0;
    std::size_t used = 0;
    auto put = [&](WCHAR c) {
        if (used + 1 < capacity) buffer[used++] = c;
    };
    va_list args;
    va_start(args, format);
    const WCHAR* p = format ? format : u"";
    while (*p) {
        if (*p != u'%') {
            put(*p++);
            continue;
        }
        const WCHAR* directive = p++;
        if (*p == u'%') {
            put(u'%');
            ++p;
            continue;
        }
        bool left = false, zero = false;
        for (;; ++p) {
            if (*p == u'-') left = true;
            else if (*p == u'0') zero = true;
            else break;
        }
        int width = 0;
        while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
        while (*p == u'l' || *p == u'h') ++p;  // size prefixes: the argument is an int anyway
        std::u16string piece;
        bool numeric = true;
        switch (*p) {
            case u's': {
                const WCHAR* s = va_arg(args, const WCHAR*);
                piece = s ? s : u"(null)";
                numeric = false;
                break;
            }
            case u'd':
            case u'i': {
                const long long v = va_arg(args, int);
                const unsigned long long magnitude = v < 0 ? static_cast<unsigned long long>(-v)
                                                           : static_cast<unsigned long long>(v);
                for (const char c : std::to_string(magnitude))
                    piece.push_back(static_cast<WCHAR>(c));
                if (v < 0) piece.insert(piece.begin(), u'-');
                break;
            }
            case u'u': {
                const unsigned v = va_arg(args, unsigned);
                for (const char c : std::to_string(v)) piece.push_back(static_cast<WCHAR>(c));
                break;
            }
            case u'c': {
                piece.push_back(static_cast<WCHAR>(va_arg(args, int)));
                numeric = false;
                break;
            }
            default:
                // Not a directive we know: copy it as it stands.
                for (const WCHAR* d = directive; d < p; ++d) put(*d);
                if (*p) put(*p++);
                continue;
        }
        ++p;
        const std::size_t length = piece.size();
        if (width > 0 && length < static_cast<std::size_t>(width)) {
            const std::size_t pad = static_cast<std::size_t>(width) - length;
            if (left) {
                piece.append(pad, u' ');
            } else if (zero && numeric) {
                const std::size_t at = !piece.empty() && piece[0] == u'-' ? 1 : 0;
                piece.insert(at, pad, u'0');
            } else {
                piece.insert(0, pad, u' ');
            }
        }
        for (const WCHAR c : piece) put(c);
    }
    va_end(args);
    buffer[used] = 0;
    return static_cast<int>(used);
}

namespace sys {

std::string Utf8Of(std::u16string_view text) {
    // Encoded here in one pass rather than through WideCharToMultiByte's
    // measure-then-convert pair: paths are converted on every file call.
    // Unpaired surrogates become U+FFFD, as the code-page conversion does.
    const std::size_t n = text.size();
    std::string out;
    if (n == 0) return out;
    out.resize(n * 3);
    char* o = out.data();
    const WCHAR* p = text.data();
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            *o++ = static_cast<char>(p[i++]);
            continue;
        }
        const char32_t c = NextCodePoint(p, n, &i);
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::u16string WideOfUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int n = static_cast<int>(text.size());
    std::u16string out(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), n, nullptr, 0)),
        u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), n, out.data(), static_cast<int>(out.size()));
    return out;
}

}  // namespace sys
}  // namespace hh
